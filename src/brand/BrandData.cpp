/*
 * Finds the sources for a named brand resource and opens or decodes them. Candidates builds an
 * ordered list, each entry with a deferred opener: a packaged resource that LoadPacketFile stored,
 * then the files in the brand folder matching the name's table pattern, then the built-in images
 * in an order set by the window's scale. ForEachSource opens the entries in turn until a callback
 * accepts one. OpenResource takes the first stream that opens, while OpenImage takes the first one
 * that DecodeImage accepts. Problems with brand files go through LogOnce, which shares this
 * instance's set of texts already logged and its log batch.
 */
#include "brand/BrandData.h"
#include "brand/BrandResourceTable.h"
#include "resources/FileStream.h"
#include "resources/StreamAdapters.h"
#include "base/LoggingExceptions.h"
#include "base/Unique.h"
#include <shlwapi.h>
#include <algorithm>
#include <cwchar>

namespace {

// The program's own images are built in at three scales.
struct BuiltInVariant {
    // The percent this resource type is drawn for; Candidates compares it with the window's scale.
    UINT scale;
    const wchar_t* type;
};
// Listed from the smallest scale to the largest. Candidates relies on this, walking forward for
// the larger scales and backward for the smaller ones.
constexpr BuiltInVariant kBuiltInVariants[] = {{100, L"IMAGE"}, {150, L"IMAGE150"}, {200, L"IMAGE200"}};

// Returns null when the resource is missing or cannot be loaded or locked, so ForEachSource passes
// over this candidate.
TRefPtr<IStream> OpenBuiltIn(HMODULE module, WORD id, const wchar_t* type)
{
    HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!info)
        return {};
    HGLOBAL loaded = ::LoadResource(module, info);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data)
        return {};
    return CStreamOnFixedBuffer::Create(data, ::SizeofResource(module, info));
}

// Adds a backslash only when the folder does not already end in a separator. "C:\brand" and
// "logo.png" give "C:\brand\logo.png", and "C:\brand\" gives the same. An empty folder gives
// "logo.png" alone.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name)
{
    if (folder.empty() || folder.back() == L'\\' || folder.back() == L'/')
        return folder + name;
    return folder + L'\\' + name;
}

// The files of a folder that match a pattern, sorted by name so that the
// choice among several matches does not depend on the file system.
std::vector<std::wstring> FolderMatches(const std::wstring& folder, const wchar_t* pattern)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    UniqueFind find(::FindFirstFileW(JoinPath(folder, pattern).c_str(), &found));
    if (!find)
        return names;
    do {
        // Directories that match the pattern are left out, so only files become candidates.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    } while (::FindNextFileW(find.get(), &found));
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        // The comparison is ordinal and ignores case, so "B.png" and "a.png" sort as "a.png",
        // "B.png" whatever the locale.
        return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
    });
    return names;
}

// Upper-case hexadecimal for the log texts: 4096 gives "0x1000".
std::wstring Hex(uint64_t value)
{
    wchar_t text[24];
    std::swprintf(text, 24, L"0x%llX", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

void CBrandData::CPackagedResource::Exchange(CDataExchanger::Mode mode, CDataExchangeAgent& agent)
{
    ExchangeString(agent, mode, L"Name", Name);
    ExchangeBinary(agent, mode, L"Data", Data);
}

CBrandData& CBrandData::Instance()
{
    static CBrandData instance;
    return instance;
}

void CBrandData::LogOnce(const std::wstring& text)
{
    // The insert fails for a text already in the set, so each text is written once until Release
    // clears the set.
    if (!m_logged.insert(text).second)
        return;
    // The batch is created only when the first problem is logged.
    if (!m_batch)
        m_batch = CreateLogBatch(nullptr, L"Brand data");
    LogFailure(m_batch.get(), text);
}

bool CBrandData::LoadPacketFile(const std::wstring& path)
{
    TRefPtr<IStream> stream;
    try {
        stream = CFileStream::Open(path, CFileStream::ReadOnly);
    } catch (const CException& e) {
        LogOnce(path + L": cannot be opened (" + ExceptionText(e) + L"); ignored");
        return false;
    }
    STATSTG stat{};
    // A Stat failure is refused the same way as an oversized file.
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart > kMaxPacketFileSize) {
        LogOnce(path + L": larger than 256 MB; ignored");
        return false;
    }
    uint32_t magic = 0;
    ULONG got = 0;
    LARGE_INTEGER start{};
    // Only the first four bytes are checked here. The seek back to the start lets OpenRead read
    // the header itself.
    if (FAILED(stream->Read(&magic, sizeof magic, &got)) || got != sizeof magic || magic != CPacketFile::kHeaderId ||
        FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) {
        LogOnce(path + L": no packet file header; ignored");
        return false;
    }

    CPacketFile file;
    // Records of this class are built as CPackagedResource. Records of other classes still count
    // for the result but are skipped below.
    file.RegisterCreator<CPackagedResource>(CPackagedResource::kClassName);
    file.OpenRead(stream.get());
    bool any = false;
    for (;;) {
        TRefPtr<CPacket> packet;
        try {
            packet = file.ReadPacket();
        } catch (const CErrorCodeException& e) {
            LogOnce(path + L": read error at offset " + Hex(file.RecordOffset()) + L" (" + ExceptionText(e) +
                    L"); reading stopped");
            // After a read error no later record is tried.
            break;
        } catch (const CException&) {
            // The record was read whole; only its contents are unusable.
            LogOnce(path + L": record at offset " + Hex(file.RecordOffset()) + L" does not fit its class description; skipped");
            continue;
        }
        // A null packet ends the reading. Stop tells a clean end from a cut-short record or
        // mismatched length fields, and only those last two are logged.
        if (!packet) {
            if (file.Stop() == CPacketFile::StopCutShort)
                LogOnce(path + L": file ends inside the record at offset " + Hex(file.RecordOffset()) +
                        L"; reading stopped");
            else if (file.Stop() == CPacketFile::StopLengthMismatch)
                LogOnce(path + L": length fields of the record at offset " + Hex(file.RecordOffset()) +
                        L" differ; reading stopped");
            break;
        }
        // Set for any packet read, of this class or not, so the result can be true even when no
        // resource was added.
        any = true;
        auto* resource = dynamic_cast<CPackagedResource*>(packet.get());
        if (!resource)
            continue;
        if (resource->Name.empty()) {
            LogOnce(path + L": resource without a name at offset " + Hex(file.RecordOffset()) + L"; skipped");
            continue;
        }
        // Storing by name lets a later record with the same name replace an earlier one.
        m_packaged[resource->Name] = PackagedResourcePtr(resource);
    }
    return any;
}

void CBrandData::SetBrandFolder(std::wstring path)
{
    m_folder = std::move(path);
}

void CBrandData::SetBuiltInModule(HMODULE module)
{
    m_builtIn = module;
}

// Afterwards Candidates finds no packaged resource and searches no folder. Texts logged before may
// be logged again, into a new batch.
void CBrandData::Release()
{
    m_folder.clear();
    m_packaged.clear();
    m_logged.clear();
    m_batch.reset();
}

// Builds the ordered list without opening anything; ForEachSource calls each entry's open later. A
// name absent from the brand resource table can still have a packaged resource, but it gets no
// folder or built-in candidates.
std::vector<CBrandData::Candidate> CBrandData::Candidates(std::wstring_view name, UINT windowScale) const
{
    std::vector<Candidate> out;
    if (auto it = m_packaged.find(name); it != m_packaged.end()) {
        PackagedResourcePtr resource = it->second;
        out.push_back({L"packaged resource " + resource->Name, 100, [resource]() {
                           // A copy: the stream may outlive the brand data's map.
                           IStream* s = ::SHCreateMemStream(resource->Data.data(),
                                                            static_cast<UINT>(resource->Data.size()));
                           return TRefPtr<IStream>::Adopt(s);
                       }});
    }
    const BrandResourceRow* row = FindBrandResource(name);
    if (!row)
        return out;
    if (!m_folder.empty()) {
        for (const std::wstring& file : FolderMatches(m_folder, row->pattern)) {
            std::wstring path = JoinPath(m_folder, file);
            out.push_back({path, 100, [path]() {
                               try {
                                   return CFileStream::Open(path, CFileStream::ReadOnly);
                               } catch (const CException&) {
                                   return TRefPtr<IStream>();
                               }
                           }});
        }
    }
    // An id of 0 means the name has no built-in image.
    if (row->id != 0) {
        // The smallest scale at or above the window's, then the larger
        // ones, then the smaller ones from the largest down.
        std::vector<BuiltInVariant> order;
        // For a window scale of 125 the order is 150, 200, then 100. For 100 it is 100, 150, 200.
        // For 250 no scale is at or above it, so the order is 200, 150, 100.
        for (const BuiltInVariant& v : kBuiltInVariants)
            if (v.scale >= windowScale)
                order.push_back(v);
        for (auto it = std::rbegin(kBuiltInVariants); it != std::rend(kBuiltInVariants); ++it)
            if (it->scale < windowScale)
                order.push_back(*it);
        for (const BuiltInVariant& v : order) {
            WORD id = row->id;
            const wchar_t* type = v.type;
            // With no module set, the handle of the program's own executable is used.
            HMODULE module = m_builtIn ? m_builtIn : ::GetModuleHandleW(nullptr);
            out.push_back({L"built-in image " + std::to_wstring(id) + L" (" + type + L")", v.scale,
                           [module, id, type]() { return OpenBuiltIn(module, id, type); }});
        }
    }
    return out;
}

bool CBrandData::ForEachSource(std::wstring_view name, UINT windowScale, const SourceAcceptor& accept)
{
    // A candidate whose open yields null is passed over without logging. The first stream that is
    // accepted ends the walk.
    for (const Candidate& candidate : Candidates(name, windowScale))
        if (TRefPtr<IStream> stream = candidate.open())
            if (accept(*stream, candidate.label, candidate.scale))
                return true;
    return false;
}

TRefPtr<IStream> CBrandData::OpenResource(std::wstring_view name)
{
    TRefPtr<IStream> found;
    // Scale 100 puts the 100 percent image first among the built-in images. The first stream that
    // opens is taken without being decoded.
    ForEachSource(name, 100, [&](IStream& stream, const std::wstring&, UINT) {
        found = &stream;
        return true;
    });
    return found;
}

std::unique_ptr<Gdiplus::Bitmap> CBrandData::DecodeImage(IStream* stream, std::wstring& reason)
{
    STATSTG stat{};
    // When Stat fails, the size check is skipped and decoding decides.
    if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart == 0) {
        reason = L"empty";
        return {};
    }
    LARGE_INTEGER start{};
    // The stream may have been read before, so it is rewound before GDI+ reads it.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    std::unique_ptr<Gdiplus::Bitmap> image(Gdiplus::Bitmap::FromStream(stream));
    if (!image || image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0 || image->GetHeight() == 0) {
        reason = L"does not decode";
        return {};
    }
    const UINT width = image->GetWidth(), height = image->GetHeight();
    // The pixel limit is strict. 8192 x 4096 is exactly 33,554,432 pixels and passes, while 8192 x
    // 8192 passes the side check but fails this one.
    if (width > kMaxImageSide || height > kMaxImageSide || uint64_t(width) * height > kMaxImagePixels) {
        reason = L"too large (" + std::to_wstring(width) + L" x " + std::to_wstring(height) + L")";
        return {};
    }
    // Decode every pixel now: a file whose header is sound but whose data is
    // cut would otherwise fail only when drawn, half-way through a window.
    Gdiplus::Rect all(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    Gdiplus::BitmapData bits{};
    if (image->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &bits) != Gdiplus::Ok) {
        reason = L"does not decode";
        return {};
    }
    // The locked copy only probes the decoding and is released at once.
    image->UnlockBits(&bits);
    return image;
}

CBrandImage CBrandData::OpenImage(std::wstring_view name, UINT windowDpi)
{
    // Turns the DPI into a percent of 96: 120 DPI gives 125, and 0 is treated as 96, which gives
    // 100.
    const UINT windowScale = static_cast<UINT>(::MulDiv(windowDpi ? windowDpi : 96, 100, 96));
    CBrandImage result;
    ForEachSource(name, windowScale, [&](IStream& stream, const std::wstring& label, UINT scale) {
        std::wstring reason;
        std::unique_ptr<Gdiplus::Bitmap> image = DecodeImage(&stream, reason);
        if (!image) {
            // Returning false makes ForEachSource try the next candidate.
            LogOnce(label + L": image " + reason + L"; next candidate used");
            return false;
        }
        // The stream is kept in the result together with the image.
        result.Source = &stream;
        result.Image = std::move(image);
        result.Scale = scale;
        return true;
    });
    return result;
}
