#pragma once
// Shell link files for tests: made by the shell (IShellLinkW) or byte by byte
// for the combinations the shell never writes.
#include "base/Windows.h"
#include <objidl.h>
#include <string>
#include <vector>

class LinkBytes {
public:
    std::vector<BYTE> bytes;

    LinkBytes& Dword(DWORD v) { return Raw(&v, sizeof v); }
    LinkBytes& Word(WORD v) { return Raw(&v, sizeof v); }
    LinkBytes& Raw(const void* p, size_t n);
    LinkBytes& Ansi(const std::string& s, bool terminate = true);
    LinkBytes& Unicode(const std::wstring& s, bool terminate = true);
    LinkBytes& Append(const LinkBytes& other) { return Raw(other.bytes.data(), other.bytes.size()); }
    LinkBytes& Zeros(size_t n);
    size_t Size() const noexcept { return bytes.size(); }
    void PatchDword(size_t at, DWORD v);
};

// The 76-byte header with these link flags (everything else zero).
LinkBytes LinkHeader(DWORD flags);
// The item id list of a path (which need not exist), with its size before it.
LinkBytes IdListOf(const std::wstring& path);

// A LinkInfo structure with a volume and a local base path.
struct LinkInfoFields {
    DWORD driveType = DRIVE_FIXED;
    DWORD serial = 0;
    std::string label;           // ANSI label (when unicodeLabel is empty)
    std::wstring unicodeLabel;   // written as Unicode when not empty
    std::string localPath;       // ANSI local base path
    std::wstring unicodePath;    // with the long header when not empty
    std::wstring unicodeSuffix;  // Unicode common path suffix (long header)
    std::string suffix;          // ANSI common path suffix
};
LinkBytes LinkInfo(const LinkInfoFields& fields);

// A counted string of the StringData section.
LinkBytes CountedString(const std::wstring& text, bool unicode);
// The environment variable block (788 bytes) and the terminal block.
LinkBytes EnvironmentBlock(const std::string& ansi, const std::wstring& unicode);
LinkBytes TerminalBlock();

// Writes bytes to a file; returns its path.
std::wstring WriteLinkFile(const std::wstring& path, const LinkBytes& link);
// A shortcut made by the shell to target (which need not exist).
void CreateShellLink(const std::wstring& linkPath, const std::wstring& target, const std::wstring& arguments = {});
// A memory stream over the bytes, positioned at the start.
IStream* MemoryStream(const LinkBytes& link);
// The serial number of a drive's volume ("C:\").
DWORD VolumeSerial(const wchar_t* root);
