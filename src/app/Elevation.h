#pragma once
// Administrative rights and the program's own restarts: elevated ("runas")
// when started without rights, plainly ("open") after a language change, and
// the updater "UpDates.exe" for option s. Every start goes through one
// launcher so that tests can see what would have been started.
#include "base/Windows.h"
#include <functional>
#include <string>
#include <vector>

// The calling process's effective token is a member of the local
// Administrators group. Any failure of the test counts as false.
bool IsAdmin();

struct LaunchRequest {
    std::wstring verb;       // "runas", "open"
    std::wstring file;
    std::wstring parameters; // already quoted
    std::wstring directory;  // empty: the caller's
    int show = SW_SHOWNORMAL;
};

// Starts a request; returns ERROR_SUCCESS or the Win32 error of the failure
// (ERROR_CANCELLED when the user declined the elevation prompt).
using Launcher = std::function<DWORD(const LaunchRequest&)>;
// The real launcher, over ShellExecuteExW.
DWORD ShellLaunch(const LaunchRequest& request);

// The program again with administrative rights, with the given arguments.
LaunchRequest ElevatedRestartRequest(const std::vector<std::wstring>& args);
// The program again as a normal start from its folder.
LaunchRequest PlainRestartRequest();
// "UpDates.exe" beside the program, told the program's name.
LaunchRequest UpdaterRequest(const std::wstring& programName);
