/*
 * Builds and queries the whitelist. Exclusion texts with category masks go into one shared
 * CWhiteListKeyTree from registered source handlers, whitelist XML files and a resource, and an
 * item under a key already present merges by OR-ing its mask. CParser hands each "item" element to
 * a fresh CXmlReceiver, which gathers its text and scan masks and adds the item when the element
 * ends. The data file is read through a stream that complements every byte. Each query compiles
 * the tree, then feeds a CWhiteListMatcher the subject piece by piece and stops at the first
 * match.
 */
#include "exclusions/WhiteList.h"
#include "config/Installation.h"
#include "logs/DebuggingLog.h"
#include "base/LoggingExceptions.h"
#include "resource_ids.h"
#include "resources/DataResource.h"
#include "base/Text.h"
#include <algorithm>
#include <array>

// ---- item receiver ----

class CWhiteListItem::CXmlReceiver : public CBaseXmlEntityReceiver {
public:
    // Whitelist XML allows no attribute but "scan", and a scan value must
    // name a category: anything else ends the reading of the file.
    static constexpr HRESULT kBadAttribute = E_INVALIDARG;

    // Starts each item with no text and no mask, so nothing carries over into the next item.
    HRESULT STDMETHODCALLTYPE OnElementStart(CXMLParseContext&, std::wstring_view) override
    {
        m_text.clear();
        m_mask = 0;
        return S_OK;
    }
    // Several scan attributes OR their masks together. An attribute of another name, or a value
    // that ParseWhiteListScan maps to 0, returns an error that ends the parse.
    HRESULT STDMETHODCALLTYPE OnAttribute(CXMLParseContext&, std::wstring_view name, std::wstring_view value) override
    {
        if (!EqualsNoCase(name, L"scan"))
            return kBadAttribute;
        DWORD mask = ParseWhiteListScan(value);
        if (!mask)
            return kBadAttribute;
        m_mask |= mask;
        return S_OK;
    }
    // Text may arrive in several pieces, which are joined in order.
    HRESULT STDMETHODCALLTYPE OnText(CXMLParseContext&, std::wstring_view text) override
    {
        m_text.append(text);
        return S_OK;
    }
    // Adds the item to the sifter passed as caller to Parse. An item without a scan attribute gets
    // every category, and AddItem drops a text that is empty after trimming.
    HRESULT STDMETHODCALLTYPE OnElementEnd(CXMLParseContext& context) override
    {
        context.CallerAs<CWhiteListSifter>()->AddItem(m_text, m_mask ? m_mask : kWhiteListAllCategories);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFlags(DWORD* flags) override
    {
        *flags = XMLRF_ATTRIBUTES | XMLRF_TEXT | XMLRF_START_END | XMLRF_WHITESPACE;
        return S_OK;
    }

private:
    std::wstring m_text;
    DWORD m_mask = 0;
};

XMLReceiverPtr CWhiteListSifter::CParser::GetElementReceiver(std::wstring_view name)
{
    // A receiver per element, so that nested items never share a text.
    if (name == L"item")
        return XMLReceiverPtr(new CUnknownFoundation<CWhiteListItem::CXmlReceiver>());
    return CXMLParser::GetElementReceiver(name);
}

// ---- obfuscated stream ----

class CWhiteListSifter::CObfuscatedStream : public IStream {
public:
    explicit CObfuscatedStream(IStream* inner) : m_inner(inner) {}

    // Complements only the bytes inner actually read and returns inner's status as it is, so an
    // end of stream or a failure reaches the caller unchanged.
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override
    {
        ULONG got = 0;
        HRESULT hr = m_inner->Read(buffer, size, &got);
        auto* bytes = static_cast<uint8_t*>(buffer);
        for (ULONG i = 0; i < got; ++i)
            bytes[i] = static_cast<uint8_t>(~bytes[i]);
        if (read)
            *read = got;
        return hr;
    }
    // Complements through a 4096-byte chunk, leaving the caller's buffer unmodified. Complementing
    // is its own inverse, so bytes stored by Write come back unchanged through Read.
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG size, ULONG* written) override
    {
        if (written)
            *written = 0;
        if (!buffer && size)
            return STG_E_INVALIDPOINTER;
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        uint8_t chunk[4096];
        ULONG done = 0;
        while (done < size) {
            ULONG n = std::min<ULONG>(size - done, sizeof(chunk));
            for (ULONG i = 0; i < n; ++i)
                chunk[i] = static_cast<uint8_t>(~bytes[done + i]);
            ULONG put = 0;
            HRESULT hr = m_inner->Write(chunk, n, &put);
            // written reports the bytes inner has accepted so far, also when a failure follows.
            done += put;
            if (written)
                *written = done;
            if (FAILED(hr))
                return hr;
            // A short write without a failure status ends the call with STG_E_MEDIUMFULL; done has
            // already counted what inner took.
            if (put < n)
                return STG_E_MEDIUMFULL;
        }
        return S_OK;
    }
    // Calls that do not depend on byte values go straight to inner; each byte maps to exactly one
    // byte, so positions and sizes stay the same.
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
    {
        return m_inner->Seek(move, origin, position);
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override { return m_inner->SetSize(size); }
    // Copies what Read returns, so the target receives plain bytes.
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* readOut,
                                     ULARGE_INTEGER* writtenOut) override
    {
        uint8_t chunk[4096];
        ULONGLONG done = 0, put = 0;
        HRESULT hr = S_OK;
        while (done < size.QuadPart) {
            ULONG got = 0, wrote = 0;
            // Reads at most one chunk and no more than what remains of size. The loop ends at the
            // end of data, on a read failure or on a target write failure.
            hr = Read(chunk, static_cast<ULONG>(std::min<ULONGLONG>(sizeof(chunk), size.QuadPart - done)), &got);
            if (FAILED(hr) || got == 0)
                break;
            done += got;
            hr = target->Write(chunk, got, &wrote);
            put += wrote;
            if (FAILED(hr))
                break;
        }
        if (readOut)
            readOut->QuadPart = done;
        if (writtenOut)
            writtenOut->QuadPart = put;
        // Success statuses other than S_OK, such as S_FALSE from Read, are reported as S_OK.
        return FAILED(hr) ? hr : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override { return m_inner->Commit(flags); }
    HRESULT STDMETHODCALLTYPE Revert() override { return m_inner->Revert(); }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override
    {
        return m_inner->LockRegion(offset, size, type);
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override
    {
        return m_inner->UnlockRegion(offset, size, type);
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override { return m_inner->Stat(stat, flags); }
    // The clone is wrapped as well, so it also returns complemented bytes.
    HRESULT STDMETHODCALLTYPE Clone(IStream** out) override
    {
        if (!out)
            return STG_E_INVALIDPOINTER;
        *out = nullptr;
        TRefPtr<IStream> inner;
        HRESULT hr = m_inner->Clone(inner.put());
        if (FAILED(hr))
            return hr;
        *out = CreateObfuscatedStream(inner.get()).detach();
        return S_OK;
    }

protected:
    virtual ~CObfuscatedStream() = default;

private:
    TRefPtr<IStream> m_inner;
};

// The object answers queries for both IStream and ISequentialStream, so it can be passed to
// LoadXml.
TRefPtr<IStream> CWhiteListSifter::CreateObfuscatedStream(IStream* inner)
{
    using Object = CUnknownFoundation<
        CObfuscatedStream, CRefCount,
        CChainIFaceWithIID<IStream, &IID_IStream, CChainIFaceWithIID<ISequentialStream, &IID_ISequentialStream>>>;
    return TRefPtr<IStream>(new Object(inner));
}

// ---- merge ----

void CWhiteListSifter::CMergeCollision::operator()(CWhiteListItem& stored, const CWhiteListItem& added) const
{
    // Throws when the keys differ. Otherwise a stored mask of 0x1 and an added mask of 0x4 become
    // 0x5, and the stored text stays.
    if (stored.Key() != added.Key())
        throw CErrorCodeException(static_cast<DWORD>(E_INVALIDARG), ERRKIND_HRESULT,
                                  L"whitelist items with different keys collided");
    stored.SetMask(stored.Mask() | added.Mask());
}

// ---- filter ----

namespace {

// Holds the tree by shared_ptr, so the tree stays alive after the sifter that made the filter.
// m_tree is declared before m_matcher, so it is already set when the matcher gets its pointer.
class CSifterFilter : public CWhiteListFilter {
public:
    CSifterFilter(std::shared_ptr<const CWhiteListKeyTree> tree, DWORD mask)
        : m_tree(std::move(tree)), m_matcher(m_tree.get(), mask) {}

    // The copy keeps the matcher's position and answer, so a clone continues from the same point
    // in the subject.
    std::unique_ptr<CWhiteListFilter> Clone() const override { return std::make_unique<CSifterFilter>(*this); }
    void Rewind() override { m_matcher.Rewind(); }
    bool Feed(std::wstring_view text) override { return m_matcher.Feed(text); }

private:
    std::shared_ptr<const CWhiteListKeyTree> m_tree;
    CWhiteListMatcher m_matcher;
};

// One handler slot per source, empty until registered; a function-local static shared by every
// sifter.
std::array<WhiteListSourceHandler, static_cast<size_t>(WhiteListSource::Count)>& SourceHandlers()
{
    static std::array<WhiteListSourceHandler, static_cast<size_t>(WhiteListSource::Count)> handlers;
    return handlers;
}

} // namespace

void RegisterWhiteListSource(WhiteListSource source, WhiteListSourceHandler handler)
{
    // at() throws std::out_of_range for Count or any value beyond it.
    SourceHandlers().at(static_cast<size_t>(source)) = std::move(handler);
}

// ---- sifter ----

CWhiteListSifter::CWhiteListSifter()
    : m_tree(std::make_shared<CWhiteListKeyTree>()), m_mask(kWhiteListAllCategories),
      m_scan(m_tree.get(), m_mask)
{
}

// Shares master's tree, so items added through either sifter are seen by both; only the scan state
// is this sifter's own.
CWhiteListSifter::CWhiteListSifter(const CWhiteListSifter& master, DWORD queryMask)
    : m_tree(master.m_tree), m_mask(queryMask), m_scan(m_tree.get(), queryMask)
{
}

// Category 2, for example, gives query mask 0x4.
std::unique_ptr<CWhiteListSifter> CWhiteListSifter::CreateCategorySifter(int category) const
{
    return std::make_unique<CWhiteListSifter>(*this, DWORD{1} << category);
}

// Builds the item from text and mask and adds it to the tree, merging it by CMergeCollision with
// an item of the same key.
void CWhiteListSifter::AddItem(std::wstring_view text, DWORD mask)
{
    CWhiteListItem item(text, mask);
    m_tree->Add(item, CMergeCollision{});
}

HRESULT CWhiteListSifter::LoadXml(ISequentialStream* stream)
{
    CParser parser;
    return parser.Parse(stream, this);
}

// An open failure thrown as CErrorCodeException becomes the HRESULT of its Win32 code.
HRESULT CWhiteListSifter::LoadXmlFile(const std::wstring& path, bool obfuscated)
{
    TRefPtr<IStream> file;
    try {
        file = CFileStream::Open(path, CFileStream::ReadOnly);
    } catch (const CErrorCodeException& e) {
        return HRESULT_FROM_WIN32(e.Code());
    }
    if (obfuscated)
        file = CreateObfuscatedStream(file.get());
    return LoadXml(file.get());
}

// The order of the calls below sets the order in which items reach the tree. An item under a key
// already present keeps the earlier text and gains the later mask.
void CWhiteListSifter::LoadWhitelist(CLogBatch* batch)
{
    auto runSource = [this, batch](WhiteListSource source, const wchar_t* name) {
        const WhiteListSourceHandler& handler = SourceHandlers()[static_cast<size_t>(source)];
        if (!handler)
            return;
        // An exception from one handler is logged under its name, and the remaining sources still
        // run.
        try {
            handler(*this);
        } catch (...) {
            LogCaughtException(batch, name);
        }
    };
    // A missing or unopenable file is skipped quietly; a malformed one ends
    // at its fault (items before it stay).
    auto readFile = [this, batch](const wchar_t* name, bool obfuscated) {
        const std::wstring& folder = Installation().DataFolder;
        if (folder.empty())
            return;
        std::wstring path = folder + L"\\" + name;
        if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            return;
        HRESULT hr = LoadXmlFile(path, obfuscated);
        // Failures for a file that is missing, access-denied or in use are not logged; any other
        // failure, such as a parse error, is logged with its status, and items read before it
        // stay.
        if (FAILED(hr) && hr != HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) && hr != HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) &&
            hr != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION))
            Log32BitError(batch, std::wstring(L"reading ") + name + L" stopped at an error", static_cast<uint32_t>(hr));
    };

    runSource(WhiteListSource::BuiltInIgnoreEntries, L"built-in ignore entries");
    runSource(WhiteListSource::UserIgnoreList, L"user ignore list");
    runSource(WhiteListSource::FailedRepairs, L"failed-repairs list");
    runSource(WhiteListSource::ExclusionLists, L"built-in exclusion lists");
    readFile(L"whitelist.xml", false);
    runSource(WhiteListSource::DownloadWait, L"whitelist download");
    readFile(L"wxfdata.wxf", true);
    // The resource is read as plain XML, without complementing.
    if (TRefPtr<IStream> builtIn = OpenDataResource(IDR_WHITELIST)) {
        HRESULT hr = LoadXml(builtIn.get());
        if (FAILED(hr))
            Log32BitError(batch, L"reading the built-in whitelist stopped at an error", static_cast<uint32_t>(hr));
    } else {
        LogFailure(batch, L"the program carries no built-in whitelist");
    }
    // Compiles after the last item; every query compiles again, which takes in items added later.
    m_tree->Compile();
}

// Compiles before every query so that items added since the last compile take part, then sets the
// mask and returns the matcher to the start.
void CWhiteListSifter::PrepareScan(DWORD mask)
{
    m_tree->Compile();
    m_scan.SetMask(mask);
    m_scan.Rewind();
}

const CWhiteListItem* CWhiteListSifter::SiftProblem(std::wstring_view keyPath, std::wstring_view valueName,
                                                    std::wstring_view data)
{
    // Feeds the pieces in the form of ExclusionEntryText. The || chain stops feeding at the first
    // match, and Finish flushes a high surrogate left at the end.
    PrepareScan(m_mask);
    (void)(m_scan.Feed(keyPath) || m_scan.Feed(L"\\") || m_scan.Feed(valueName) || m_scan.Feed(L"|") ||
           m_scan.Feed(data) || m_scan.Finish());
    // Null when nothing matched; otherwise the item the tree holds at the first match's state for
    // this query mask.
    return m_scan.Answer();
}

bool CWhiteListSifter::SiftText(std::wstring_view text)
{
    PrepareScan(m_mask);
    return m_scan.Feed(text) || m_scan.Finish();
}

bool CWhiteListSifter::SiftTagged(std::wstring_view text, std::wstring_view tag)
{
    // Leaves the matcher's mask at all categories until the next PrepareScan, which the other
    // queries call with m_mask.
    PrepareScan(kWhiteListAllCategories);
    return m_scan.Feed(tag) || m_scan.Feed(L":") || m_scan.Feed(text) || m_scan.Finish();
}

// Compiles first so the filter starts on a complete tree. The filter has its own matcher, so
// iterators using it leave the sifter's m_scan untouched.
std::unique_ptr<CWhiteListFilter> CWhiteListSifter::CreateFilter() const
{
    m_tree->Compile();
    return std::make_unique<CSifterFilter>(m_tree, m_mask);
}
