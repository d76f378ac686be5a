/*
 * Builds binary images for shortcut tests by appending blocks to a LinkBytes buffer, whose
 * chaining methods return the buffer itself. Each free function returns one block, and callers
 * append the blocks in the order the image needs. Offsets inside a block are worked out while it
 * is built; sizes known only at the end are written back with PatchDword. A finished image is
 * written to a file or copied into a memory stream. CreateShellLink instead makes a shortcut
 * through the shell's own COM object, and VolumeSerial reads a real drive serial to put into the
 * location data.
 */
#include "LinkBuilder.h"
#include "base/Unique.h"
#include <shlobj.h>
#include <shlwapi.h>
#include <cstring>
#include <stdexcept>

LinkBytes& LinkBytes::Raw(const void* p, size_t n)
{
    const BYTE* b = static_cast<const BYTE*>(p);
    bytes.insert(bytes.end(), b, b + n);
    return *this;
}

LinkBytes& LinkBytes::Ansi(const std::string& s, bool terminate)
{
    Raw(s.data(), s.size());
    if (terminate)
        bytes.push_back(0);
    return *this;
}

LinkBytes& LinkBytes::Unicode(const std::wstring& s, bool terminate)
{
    // Appends the characters' raw bytes, two per wchar_t on Windows; the terminator is a zero word
    // of the same width.
    Raw(s.data(), s.size() * sizeof(wchar_t));
    if (terminate)
        Word(0);
    return *this;
}

LinkBytes& LinkBytes::Zeros(size_t n)
{
    bytes.insert(bytes.end(), n, 0);
    return *this;
}

// Overwrites four bytes in place, so at + 4 must not exceed the current size.
void LinkBytes::PatchDword(size_t at, DWORD v)
{
    std::memcpy(bytes.data() + at, &v, sizeof v);
}

LinkBytes LinkHeader(DWORD flags)
{
    static const CLSID link = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    LinkBytes h;
    // The first dword equals the length the header is then padded to with zeros, so the header is
    // always 0x4C bytes.
    h.Dword(0x4C).Raw(&link, sizeof link).Dword(flags);
    h.Zeros(0x4C - h.Size());
    return h;
}

LinkBytes IdListOf(const std::wstring& path)
{
    PIDLIST_ABSOLUTE pidl = ::SHSimpleIDListFromPath(path.c_str());
    if (!pidl)
        throw std::runtime_error("SHSimpleIDListFromPath failed");
    UINT size = ::ILGetSize(pidl);
    LinkBytes list;
    // The word holds ILGetSize, which counts the list's terminating entry, and that many bytes are
    // copied. The shell's list is freed right after, so the returned bytes own nothing.
    list.Word(static_cast<WORD>(size)).Raw(pidl, size);
    ::CoTaskMemFree(pidl);
    return list;
}

LinkBytes LinkInfo(const LinkInfoFields& fields)
{
    const bool longHeader = !fields.unicodePath.empty() || !fields.unicodeSuffix.empty();
    // The short header has seven dwords (0x1C = 28 bytes); two Unicode offsets make nine (0x24 =
    // 36). The long form is used only when a Unicode string is given.
    const DWORD headerSize = longHeader ? 0x24 : 0x1C;
    LinkBytes volume;
    const bool unicodeLabel = !fields.unicodeLabel.empty();
    // The size field starts at 0 and is patched once the label is in. The fourth dword is 0x10
    // (16, just past four dwords) for an ANSI label; with a Unicode label a fifth dword is added
    // and the label starts at 0x14 (20).
    volume.Dword(0).Dword(fields.driveType).Dword(fields.serial).Dword(unicodeLabel ? 0x14 : 0x10);
    if (unicodeLabel)
        volume.Dword(0x14).Unicode(fields.unicodeLabel);
    else
        volume.Ansi(fields.label);
    volume.PatchDword(0, static_cast<DWORD>(volume.Size()));

    LinkBytes tail;
    // Every offset adds headerSize, so all are counted from the start of the finished block, not
    // from the start of tail.
    const DWORD volumeOffset = headerSize;
    const DWORD localOffset = volumeOffset + static_cast<DWORD>(volume.Size());
    tail.Append(volume).Ansi(fields.localPath);
    const DWORD suffixOffset = headerSize + static_cast<DWORD>(tail.Size());
    tail.Ansi(fields.suffix);
    DWORD unicodePathOffset = 0, unicodeSuffixOffset = 0;
    if (longHeader) {
        // Pads to an even offset before the Unicode strings.
        if (tail.Size() % 2)
            tail.Zeros(1);
        unicodePathOffset = headerSize + static_cast<DWORD>(tail.Size());
        tail.Unicode(fields.unicodePath);
        unicodeSuffixOffset = headerSize + static_cast<DWORD>(tail.Size());
        tail.Unicode(fields.unicodeSuffix);
    }
    LinkBytes info;
    info.Dword(headerSize + static_cast<DWORD>(tail.Size())).Dword(headerSize).Dword(1);
    info.Dword(volumeOffset).Dword(localOffset).Dword(0).Dword(suffixOffset);
    if (longHeader)
        info.Dword(fields.unicodePath.empty() ? 0 : unicodePathOffset).Dword(fields.unicodeSuffix.empty() ? 0 : unicodeSuffixOffset);
    return info.Append(tail);
}

LinkBytes CountedString(const std::wstring& text, bool unicode)
{
    LinkBytes s;
    // The count is in characters, not bytes. The ANSI form narrows each wide character to a char,
    // so only ASCII text comes through unchanged.
    s.Word(static_cast<WORD>(text.size()));
    if (unicode)
        s.Unicode(text, false);
    else
        s.Ansi(std::string(text.begin(), text.end()), false);
    return s;
}

LinkBytes EnvironmentBlock(const std::string& ansi, const std::wstring& unicode)
{
    LinkBytes b;
    // 0x314 is the block's total size: 8 header bytes + 260 ANSI bytes + 520 Unicode bytes = 788.
    b.Dword(0x314).Dword(0xA0000001);
    std::string a = ansi;
    // Both strings are padded with zeros, or truncated, to exactly 260 characters.
    a.resize(260, '\0');
    std::wstring u = unicode;
    u.resize(260, L'\0');
    return b.Raw(a.data(), 260).Raw(u.data(), 520);
}

LinkBytes TerminalBlock()
{
    return LinkBytes().Dword(0);
}

std::wstring WriteLinkFile(const std::wstring& path, const LinkBytes& link)
{
    // Creates the file or replaces an existing one; a handle that does not test true throws.
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file)
        throw std::runtime_error("CreateFileW failed");
    DWORD written = 0;
    ::WriteFile(file.get(), link.bytes.data(), static_cast<DWORD>(link.Size()), &written, nullptr);
    return path;
}

void CreateShellLink(const std::wstring& linkPath, const std::wstring& target, const std::wstring& arguments)
{
    IShellLinkW* link = nullptr;
    // CoCreateInstance fails, and this throws, unless COM is initialized on the calling thread.
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link))))
        throw std::runtime_error("CoCreateInstance(ShellLink) failed");
    link->SetPath(target.c_str());
    if (!arguments.empty())
        link->SetArguments(arguments.c_str());
    link->SetDescription(L"Kelvane test shortcut");
    IPersistFile* file = nullptr;
    HRESULT hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(hr)) {
        // hr holds the result of QueryInterface or of Save, whichever ran last, and both
        // interfaces are released before the throw.
        hr = file->Save(linkPath.c_str(), TRUE);
        file->Release();
    }
    link->Release();
    if (FAILED(hr))
        throw std::runtime_error("saving the shortcut failed");
}

IStream* MemoryStream(const LinkBytes& link)
{
    // SHCreateMemStream copies the bytes, so the buffer may go afterwards; the caller owns the
    // returned reference, which is null on failure.
    return ::SHCreateMemStream(link.bytes.data(), static_cast<UINT>(link.Size()));
}

DWORD VolumeSerial(const wchar_t* root)
{
    // Stays 0 when GetVolumeInformationW fails.
    DWORD serial = 0;
    ::GetVolumeInformationW(root, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0);
    return serial;
}
