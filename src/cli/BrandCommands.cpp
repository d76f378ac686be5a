// brand pack FOLDER FILE | list FILE | unpack FILE FOLDER: the tools brand
// makers build and check their packet files with.
#include "base/Text.h"
#include "base/Unique.h"
#include "cli/CliCommands.h"
#include "base/LoggingExceptions.h"
#include "brand/BrandData.h"
#include "brand/BrandDataXMLParser.h"
#include "brand/BrandResourceTable.h"
#include "resources/FileStream.h"
#include "base/GdiplusSession.h"
#include <shlwapi.h>
#include <algorithm>
#include <map>

namespace {

// The packet name of the theme resource. Pack and List check this resource by parsing it as theme
// XML, and every other resource by decoding it as an image.
constexpr wchar_t kThemeName[] = L"THEME_XML";

// A backslash is added only when the folder is non-empty and does not already end with one. For
// example, Join(L"C:\\x", L"a.png") gives "C:\\x\\a.png", and Join(L"", L"a.png") gives "a.png".
std::wstring Join(const std::wstring& folder, const std::wstring& name)
{
    return folder.empty() || folder.back() == L'\\' ? folder + name : folder + L'\\' + name;
}

std::vector<uint8_t> ReadFileBytes(const std::wstring& path)
{
    TRefPtr<IStream> stream = CFileStream::Open(path, CFileStream::ReadOnly);
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    ULONG got = 0;
    // Reads in 64 KiB chunks until a read fails or returns no bytes. A failing read ends the loop
    // without an error, so the bytes read up to that point are returned.
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    return bytes;
}

TRefPtr<IStream> MemoryStream(const std::vector<uint8_t>& bytes)
{
    // Adopt takes over the reference that SHCreateMemStream returns. The result is null when no
    // stream could be made, and both callers check for that.
    return TRefPtr<IStream>::Adopt(::SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
}

// Pixel size of an image that decodes, or the reason it does not.
bool Decodes(const std::vector<uint8_t>& bytes, std::wstring& sizeOrReason)
{
    TRefPtr<IStream> stream = MemoryStream(bytes);
    // The reason stays "empty" only when no memory stream could be made. Otherwise DecodeImage is
    // given the chance to replace it.
    std::wstring reason = L"empty";
    std::unique_ptr<Gdiplus::Bitmap> image = stream ? CBrandData::DecodeImage(stream.get(), reason) : nullptr;
    if (!image) {
        sizeOrReason = reason;
        return false;
    }
    // Reports the decoded size as width x height, for example "32x32".
    sizeOrReason = std::to_wstring(image->GetWidth()) + L"x" + std::to_wstring(image->GetHeight());
    return true;
}

bool ThemeParses(const std::vector<uint8_t>& bytes, std::wstring& reason)
{
    TRefPtr<IStream> stream = MemoryStream(bytes);
    CBrandDataXMLParser theme;
    // A missing stream is reported as E_OUTOFMEMORY, so the reason still carries an HRESULT code.
    HRESULT hr = stream ? theme.ParseTheme(stream.get()) : E_OUTOFMEMORY;
    if (SUCCEEDED(hr))
        return true;
    // The code is printed as eight hex digits, for example "theme does not parse (0x80004005)".
    reason = FormatText(L"theme does not parse (0x%08lX)", static_cast<unsigned long>(hr));
    return false;
}

// The file name a resource is unpacked to: its pattern, with an extension
// taken from the data where the pattern leaves it open.
std::wstring FileNameFor(const BrandResourceRow& row, const std::vector<uint8_t>& data)
{
    std::wstring name = row.pattern;
    // Only patterns ending in ".*" get an extension from the data. Any other pattern is used as
    // the file name as it stands.
    if (name.size() < 2 || name.compare(name.size() - 2, 2, L".*") != 0)
        return name;
    // Compares the leading bytes with a file signature. Each char is cast to uint8_t so that
    // '\x89' compares equal to the byte 0x89 rather than to a negative value.
    auto startsWith = [&](std::string_view magic) {
        return data.size() >= magic.size() && std::equal(magic.begin(), magic.end(), data.begin(),
                                                         [](char a, uint8_t b) { return uint8_t(a) == b; });
    };
    const wchar_t* ext = L"bin";
    // The checks run in the order PNG, GIF, BMP, JPEG, ICO, and the first match wins. The ICO
    // signature needs an explicit length of 4, because a plain literal would end the string_view
    // at its first NUL.
    if (startsWith("\x89PNG"))
        ext = L"png";
    else if (startsWith("GIF8"))
        ext = L"gif";
    else if (startsWith("BM"))
        ext = L"bmp";
    else if (startsWith("\xFF\xD8"))
        ext = L"jpg";
    else if (startsWith(std::string_view("\0\0\1\0", 4)))
        ext = L"ico";
    // Drops only the "*" and keeps the dot. "Logo.*" with PNG data gives "Logo.png", and data
    // matching no signature gives "Logo.bin".
    return name.substr(0, name.size() - 1) + ext;
}

// Collects every problem before anything is written. The output file is created only when each
// file claims exactly one resource, no resource is claimed twice, and every claimed resource
// validates.
int Pack(const std::wstring& folder, const std::wstring& file, CliIo& io)
{
    // Resource (by table order) -> files that claim it.
    std::map<size_t, std::vector<std::wstring>> claims;
    std::vector<std::wstring> problems;
    const auto table = BrandResourceTable();
    WIN32_FIND_DATAW found;
    // The "*" spec lists the folder's entries. If FindFirstFileW fails, the command ends with exit
    // 3 before anything else happens.
    UniqueFind find(::FindFirstFileW(Join(folder, L"*").c_str(), &found));
    if (!find) {
        io.err.Line(L"Cannot read the folder " + folder + L".");
        return kExitFailure;
    }
    do {
        // Directories are skipped, including "." and "..", and subfolders are never searched.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        std::vector<size_t> rows;
        for (size_t i = 0; i < table.size(); ++i)
            if (::PathMatchSpecW(found.cFileName, table[i].pattern))
                rows.push_back(i);
        // A file must match exactly one row. With zero or several matches it is recorded as a
        // problem and not packed.
        if (rows.size() != 1)
            problems.push_back(std::wstring(found.cFileName) + L": " +
                               (rows.empty() ? L"no brand resource has this name" : L"matches several resources"));
        else
            claims[rows[0]].push_back(found.cFileName);
    } while (::FindNextFileW(find.get(), &found));

    CPacketFile packet;
    std::vector<TRefPtr<CBrandData::CPackagedResource>> resources;
    // The map is keyed by row index, so resources are validated and later written in table order.
    for (auto& [row, files] : claims) {
        // Sorting gives the duplicate message a fixed order of file names.
        std::sort(files.begin(), files.end());
        // When two or more files claim one row, they are reported together in one problem, and
        // none of them is read.
        if (files.size() > 1) {
            std::wstring list;
            for (const std::wstring& f : files)
                list += (list.empty() ? L"" : L", ") + f;
            problems.push_back(list + L": the same resource " + table[row].name + L" more than once");
            continue;
        }
        auto resource = MakeRef<CBrandData::CPackagedResource>();
        resource->Name = table[row].name;
        resource->Data = ReadFileBytes(Join(folder, files[0]));
        std::wstring reason;
        // A failing image reason gets the prefix "image ", for example "image empty". Theme
        // reasons already begin with "theme".
        const bool ok = resource->Name == kThemeName ? ThemeParses(resource->Data, reason)
                                                     : Decodes(resource->Data, reason);
        if (!ok && resource->Name != kThemeName)
            reason = L"image " + reason;
        if (!ok)
            problems.push_back(files[0] + L": " + reason);
        else
            resources.push_back(resource);
    }
    // Any problem aborts before the output file is opened, so an existing packet file is left as
    // it was.
    if (!problems.empty()) {
        for (const std::wstring& problem : problems)
            io.err.Line(problem);
        io.err.Line(L"Nothing was written.");
        return kExitFailure;
    }
    TRefPtr<IStream> out = CFileStream::Open(file, CFileStream::CreateWrite);
    // The packet header carries a single property, ContentType "Brand data".
    packet.OpenWrite(out.get(), {{L"ContentType", L"Brand data"}});
    for (const auto& resource : resources)
        packet.WritePacket(*resource);
    packet.Close();
    io.out.Line(FormatText(L"%u resources written to %s.", static_cast<unsigned>(resources.size()), file.c_str()));
    return kExitSuccess;
}

// Prints one line per packaged resource with its size and check result. A resource that fails its
// check is still listed, and the exit code stays success.
int List(const std::wstring& file, CliIo& io)
{
    CBrandData brand;
    if (!brand.LoadPacketFile(file)) {
        io.err.Line(L"No resources could be read from " + file + L".");
        return kExitFailure;
    }
    for (const auto& [name, resource] : brand.Packaged()) {
        std::wstring detail;
        // An image line reads like "NAME  1234 bytes  32x32 decodes". For the theme, a failed
        // parse leaves detail holding the reason that ThemeParses wrote into it.
        if (name == kThemeName)
            detail = ThemeParses(resource->Data, detail) ? L"theme parses" : detail;
        else
            detail = Decodes(resource->Data, detail) ? detail + L" decodes" : L"image " + detail;
        io.out.Line(name + L"  " + std::to_wstring(resource->Data.size()) + L" bytes  " + detail);
    }
    return kExitSuccess;
}

int Unpack(const std::wstring& file, const std::wstring& folder, CliIo& io)
{
    CBrandData brand;
    if (!brand.LoadPacketFile(file)) {
        io.err.Line(L"No resources could be read from " + file + L".");
        return kExitFailure;
    }
    ::CreateDirectoryW(folder.c_str(), nullptr);
    int result = kExitSuccess;
    for (const auto& [name, resource] : brand.Packaged()) {
        // A resource whose name has no table row is skipped and turns the exit code to 3. The
        // remaining resources are still written.
        const BrandResourceRow* row = FindBrandResource(name);
        if (!row) {
            io.err.Line(name + L": no brand resource has this name; not unpacked");
            result = kExitFailure;
            continue;
        }
        // The file name comes from the row's pattern, completed by FileNameFor when the pattern
        // ends in ".*".
        const std::wstring path = Join(folder, FileNameFor(*row, resource->Data));
        TRefPtr<IStream> out = CFileStream::Open(path, CFileStream::CreateWrite);
        ULONG written = 0;
        // A short write counts as a failure, just like a failed HRESULT.
        if (FAILED(out->Write(resource->Data.data(), static_cast<ULONG>(resource->Data.size()), &written)) ||
            written != resource->Data.size()) {
            io.err.Line(path + L": could not be written");
            result = kExitFailure;
        }
    }
    return result;
}

} // namespace

int RunBrandCommand(std::span<const std::wstring> args, CliIo& io)
{
    // The counts include the sub-command word: pack and unpack need exactly two more arguments,
    // list needs one. The sub-command word is matched ignoring case.
    const bool pack = args.size() == 3 && EqualsNoCase(args[0], L"pack");
    const bool list = args.size() == 2 && EqualsNoCase(args[0], L"list");
    const bool unpack = args.size() == 3 && EqualsNoCase(args[0], L"unpack");
    if (!pack && !list && !unpack) {
        io.err.Line(L"Usage: KelvaneCmd brand pack FOLDER FILE | brand list FILE | brand unpack FILE FOLDER");
        return kExitUsage;
    }
    try {
        // GDI+ is started before any sub-command runs and is held until the try block is left,
        // because Pack and List decode images through it.
        UniqueGdiplus gdiplus = StartGdiplus();
        if (pack)
            return Pack(args[1], args[2], io);
        if (list)
            return List(args[1], io);
        return Unpack(args[1], args[2], io);
    } catch (const CException& e) {
        io.err.Line(ExceptionText(e));
        return kExitFailure;
    }
}
