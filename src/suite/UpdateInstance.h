#pragma once
// What one instance handle stands for: the result of its last check and the
// calls that fetch the signed manifest and the files it lists.
#include "suite/FileDownload.h"
#include <optional>

class CUpdateInstance {
public:
    // keyBase64: the public key manifests must be signed with.
    explicit CUpdateInstance(std::string_view keyBase64) : m_key(keyBase64) {}

    DWORD Check(const wchar_t* product);
    const wchar_t* AvailableVersion() const noexcept { return m_available.c_str(); }
    DWORD Download(const wchar_t* target, const TransferProgress& progress);
    DWORD Sync(const wchar_t* localPath, const wchar_t* product, const wchar_t* remoteName,
               const TransferProgress& progress);

private:
    struct Service {
        CServiceUrl url;
        DWORD stallTimeoutMs;
    };
    // Throws CSuiteError: no key, no or a refused address.
    Service ConfiguredService() const;
    // The manifest, fetched with its signature and verified; throws CSuiteError.
    std::vector<ManifestEntry> FetchManifest(const Service& service) const;

    std::string_view m_key;
    std::wstring m_available;
    std::optional<ManifestEntry> m_update;
};
