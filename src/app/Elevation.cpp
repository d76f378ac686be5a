/*
 * Tests membership of the Administrators group and builds the launch requests for the program's
 * restarts and its updater. ShellLaunch carries a request out through ShellExecuteExW. Each
 * request builder uses the installation's program folder as the working folder.
 */
#include "app/Elevation.h"
#include "config/Installation.h"
#include "base/Text.h"
#include <shellapi.h>

bool IsAdmin()
{
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    // Builds the Administrators group SID (the built-in domain with the admins alias); if it
    // cannot be built, the answer is false.
    if (!::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                    &administrators))
        return false;
    BOOL member = FALSE;
    // A null token tests the thread's effective token: a filtered token of a
    // user in the group counts as no member until it is elevated.
    if (!::CheckTokenMembership(nullptr, administrators, &member))
        member = FALSE;
    ::FreeSid(administrators);
    return member != FALSE;
}

DWORD ShellLaunch(const LaunchRequest& request)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOASYNC makes the call finish the launch before it returns, and FLAG_NO_UI keeps the shell
    // from showing its own error box, so the returned code is all the caller gets.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = request.verb.c_str();
    info.lpFile = request.file.c_str();
    info.lpParameters = request.parameters.empty() ? nullptr : request.parameters.c_str();
    info.lpDirectory = request.directory.empty() ? nullptr : request.directory.c_str();
    info.nShow = request.show;
    if (::ShellExecuteExW(&info))
        return ERROR_SUCCESS;
    // A failure that leaves no last error still reports ERROR_GEN_FAILURE, so a failed launch
    // never reads as success.
    const DWORD error = ::GetLastError();
    return error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error;
}

LaunchRequest ElevatedRestartRequest(const std::vector<std::wstring>& args)
{
    return {L"runas", ProgramFilePath(), JoinArguments(args), Installation().ProgramFolder, SW_SHOWNORMAL};
}

LaunchRequest PlainRestartRequest()
{
    return {L"open", ProgramFilePath(), L"", Installation().ProgramFolder, SW_SHOWNORMAL};
}

LaunchRequest UpdaterRequest(const std::wstring& programName)
{
    const std::wstring& folder = Installation().ProgramFolder;
    return {L"open", folder + L"\\UpDates.exe", L"-appname \"" + programName + L"\"", folder, SW_SHOWNORMAL};
}
