/*
 * Carries out an instance's update calls against the service named in the settings. Each public
 * call first gets the service through ConfiguredService, which refuses before any traffic when the
 * stored key does not decode, then reads the settings afresh. FetchManifest downloads the manifest
 * and its signature, verifies them with the key and only then parses the entries. Check remembers
 * the matching update entry for a later Download; Sync looks up a listed file and downloads it
 * unless the local copy already matches. Failures inside these steps leave as CSuiteError through
 * Fail, while bad arguments return a code directly.
 */
#include "suite/UpdateInstance.h"
#include "suite/ManifestSignature.h"
#include "suite/SuiteConfig.h"
#include "suite/SuiteError.h"

namespace {

class CStringSink : public IBodySink {
public:
    void Write(const void* data, DWORD size) override { bytes.append(static_cast<const char*>(data), size); }
    std::string bytes;
};

// Downloads one named file from the service address into memory. Both the size cap and the
// deadline come from maxBytes, and going over the cap reports SQ_E_MANIFEST_SIZE; any nonzero code
// from HttpGet is thrown.
std::string FetchSmallFile(const CServiceUrl& url, DWORD stallTimeoutMs, const char* name, uint64_t maxBytes)
{
    CStringSink sink;
    TransferLimits limits;
    limits.maxBytes = maxBytes;
    limits.overLimitCode = SQ_E_MANIFEST_SIZE;
    limits.stallTimeoutMs = stallTimeoutMs;
    limits.deadlineTick = TransferDeadline(stallTimeoutMs, maxBytes);
    uint64_t received = 0;
    if (DWORD code = HttpGet(url, url.PathOf(name), limits, sink, {}, 0, received))
        Fail(code);
    return std::move(sink.bytes);
}

} // namespace

CUpdateInstance::Service CUpdateInstance::ConfiguredService() const
{
    // Without a key nothing could be trusted: no traffic at all.
    unsigned char xy[64];
    if (!DecodeP256PublicKey(m_key, xy))
        Fail(SQ_E_NO_KEY);
    const SuiteConfig config = ReadSuiteConfig();
    return Service{CServiceUrl::Parse(config.baseUrl), config.stallTimeoutMs};
}

std::vector<ManifestEntry> CUpdateInstance::FetchManifest(const Service& service) const
{
    const std::string manifest = FetchSmallFile(service.url, service.stallTimeoutMs, "manifest", kManifestMaxBytes);
    const std::string signature =
        FetchSmallFile(service.url, service.stallTimeoutMs, "manifest.sig", kSignatureMaxBytes);
    if (DWORD code = VerifyManifestSignature(manifest, signature, m_key))
        Fail(code);
    return ParseManifest(manifest);
}

DWORD CUpdateInstance::Check(const wchar_t* product)
{
    // The previous result is dropped first, so a check that fails or finds nothing leaves
    // AvailableVersion empty and makes Download refuse with SQ_E_NO_UPDATE.
    m_available.clear();
    m_update.reset();
    std::string productCode;
    if (!ToAscii(product, productCode) || !IsProductCode(productCode))
        return SQ_E_UNSAFE_NAME;
    const Service service = ConfiguredService();
    const std::vector<ManifestEntry> entries = FetchManifest(service);
    if (const ManifestEntry* entry = FindEntry(entries, ManifestEntry::Update, productCode)) {
        m_update = *entry;
        m_available.assign(entry->name.begin(), entry->name.end());
    }
    return SQ_OK;
}

DWORD CUpdateInstance::Download(const wchar_t* target, const TransferProgress& progress)
{
    if (!target)
        return SQ_E_INVALID_ARGUMENT;
    if (!m_update)
        return SQ_E_NO_UPDATE;
    const Service service = ConfiguredService();
    return DownloadListedFile(service.url, service.stallTimeoutMs, *m_update, target, progress);
}

DWORD CUpdateInstance::Sync(const wchar_t* localPath, const wchar_t* product, const wchar_t* remoteName,
                            const TransferProgress& progress)
{
    std::string productCode, name;
    if (!localPath || !ToAscii(product, productCode) || !IsProductCode(productCode) || !ToAscii(remoteName, name) ||
        !IsFileName(name) || !IsSafeLocalPath(localPath))
        return SQ_E_UNSAFE_NAME;
    const Service service = ConfiguredService();
    const std::vector<ManifestEntry> entries = FetchManifest(service);
    const ManifestEntry* entry = FindEntry(entries, ManifestEntry::File, productCode, name);
    if (!entry)
        return SQ_E_NOT_LISTED;
    if (LocalFileMatches(localPath, *entry))
        return SQ_OK;
    return DownloadListedFile(service.url, service.stallTimeoutMs, *entry, localPath, progress);
}
