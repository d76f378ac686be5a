#pragma once
// The running program's main window as these tests wait for it.
#include "base/Windows.h"
#include <string>
#include <string_view>

// Scans started by the tests look at one small category only, so that the
// window is soon idle again.
inline void ScanSharedFoldersOnly(const std::wstring& settingsKey)
{
    const wchar_t* categories[] = {L"Com/ActiveX Entries", L"Uninstall Entries", L"Font Entries", L"Shared DLLS",
                                   L"Application Paths", L"Help Files Information", L"Windows Startup Items",
                                   L"File/Path References", L"Program Shortcuts", L"Empty Registry Keys",
                                   L"File Associations", L"Shared Folders", L"Invalid Class Keys",
                                   L"Sound & App Events", L"CLSID/TypeLib/Interface Entries"};
    for (const wchar_t* name : categories) {
        const wchar_t* value = std::wstring_view(name) == L"Shared Folders" ? L"1" : L"0";
        ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, settingsKey.c_str(), name, REG_SZ, value, 2 * sizeof(wchar_t));
    }
}

// Forgets the last scan's count, so that WaitScanRecorded sees the next scan end.
inline void ForgetLastScan(const std::wstring& settingsKey)
{
    ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, settingsKey.c_str(), L"errs");
}

// Waits until a scan has ended and recorded what it found.
inline bool WaitScanRecorded(const std::wstring& settingsKey, DWORD patienceMs)
{
    for (DWORD waited = 0; waited < patienceMs; waited += 100) {
        if (::RegGetValueW(HKEY_LOCAL_MACHINE, settingsKey.c_str(), L"errs", RRF_RT_REG_SZ, nullptr, nullptr,
                           nullptr) == ERROR_SUCCESS)
            return true;
        ::Sleep(100);
    }
    return false;
}

// A scan makes the window busy, and a busy window refuses to close: its
// navigation (the overview button) is disabled while a scan runs. A scan
// asked for starts from a timer, so the window counts as idle once its
// navigation has stayed enabled for a while.
inline bool WaitIdle(HWND window, DWORD patienceMs)
{
    constexpr DWORD kSettledMs = 1500;
    DWORD idleFor = 0;
    for (DWORD waited = 0; waited < patienceMs; waited += 50) {
        idleFor = ::IsWindowEnabled(::GetDlgItem(window, 258)) ? idleFor + 50 : 0;
        if (idleFor >= kSettledMs)
            return true;
        ::Sleep(50);
    }
    return false;
}

// Closes the windows the program shows over its main window (the update
// dialog and its boxes), the way a user would with the close box.
inline bool CloseWindowsOver(HWND mainWindow, DWORD patienceMs)
{
    struct Search {
        HWND main;
        DWORD process;
        HWND found;
    };
    for (DWORD waited = 0; waited < patienceMs; waited += 100) {
        Search search{mainWindow, 0, nullptr};
        ::GetWindowThreadProcessId(mainWindow, &search.process);
        ::EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto& s = *reinterpret_cast<Search*>(data);
                DWORD process = 0;
                ::GetWindowThreadProcessId(window, &process);
                if (process == s.process && window != s.main && ::IsWindowVisible(window)) {
                    s.found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (!search.found)
            return true;
        ::PostMessageW(search.found, WM_CLOSE, 0, 0);
        ::Sleep(100);
    }
    return false;
}
