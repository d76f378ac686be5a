#pragma once
// Reader of shell link (".lnk") files: only what is needed to tell where a
// shortcut points and what it starts. The format is the published Shell Link Binary File Format.
#include "base/Windows.h"
#include <objidl.h>
#include <string>

// LinkFlags bits the reader and the shortcut scanner look at.
namespace ShellLinkFlags {
constexpr DWORD HasLinkTargetIDList = 0x00000001;
constexpr DWORD HasLinkInfo = 0x00000002;
constexpr DWORD HasName = 0x00000004;
constexpr DWORD HasRelativePath = 0x00000008;
constexpr DWORD HasWorkingDir = 0x00000010;
constexpr DWORD HasArguments = 0x00000020;
constexpr DWORD HasIconLocation = 0x00000040;
constexpr DWORD IsUnicode = 0x00000080;
constexpr DWORD HasExpString = 0x00000200;
constexpr DWORD DisableLinkPathTracking = 0x00100000;
constexpr DWORD PreferEnvironmentPath = 0x02000000;
} // namespace ShellLinkFlags

struct CShellLinkInfo {
    DWORD linkFlags = 0;
    // The target as the item id list names it (empty when it has no file
    // system path); replaced by the environment target when the link prefers it.
    std::wstring idListPath;
    // Local base path + common path suffix from the link information.
    std::wstring linkInfoPath;
    // The environment-variable target, expanded.
    std::wstring environmentTarget;
    DWORD driveType = DRIVE_UNKNOWN;
    DWORD driveSerialNumber = 0;
    std::wstring volumeLabel;
    // The command-line arguments the shortcut passes to its target.
    std::wstring arguments;

    // The path the shortcut is judged by: id list, else link information,
    // else environment target.
    const std::wstring& Target() const noexcept;
};

// Reads a link from the stream's current position. Throws CMessageException
// with "header sanity check failed", "invalid structure size", "failed to
// read expected block", "data block sanity check failed" or "couldn't expand
// environment string", and CErrorCodeException (HRESULT) when the stream
// cannot tell or change its position.
void ReadShellLink(IStream* stream, CShellLinkInfo& info);
