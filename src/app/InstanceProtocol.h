#pragma once
// One interactive instance per brand: the first run holds a named mutex and
// shows a main window of a known class; a later run hands its request to
// that window and ends.
#include "app/AppMessages.h"
#include "base/Unique.h"
#include <functional>
#include <optional>
#include <string>

// The main window's class: a copy of the dialog class under this name, so
// that other processes can find it.
inline constexpr wchar_t kMainWindowClass[] = L"VX_KVREG_DLG";

// "VX_<brand>_KVREG"
std::wstring InstanceMutexName(const std::wstring& brand);

struct InstanceMutex {
    UniqueHandle handle; // owned when this run is the first
    bool existed = false;
};
// Creates the mutex owned. Throws CErrorCodeException when it cannot be made.
InstanceMutex CreateInstanceMutex(const std::wstring& name);

// A main window of the class; among several, the one whose process runs
// programFile (another installation may run beside this one). Null when none.
HWND FindRunningMainWindow(const std::wstring& programFile);

// While the first instance starts up, its mutex exists before its window:
// look again for up to this long.
constexpr DWORD kFindWindowPatienceMs = 5000;
constexpr DWORD kFindWindowRetryMs = 250;
HWND WaitForRunningMainWindow(const std::wstring& programFile, const std::function<void(DWORD)>& sleep,
                              const std::function<HWND(const std::wstring&)>& find = FindRunningMainWindow);

struct InstanceRequest {
    UINT message;
    WPARAM wParam;
};
// The first request that applies: a scan (user setting StartScan or option
// t), then a page, then an update check; none for a plain start.
std::optional<InstanceRequest> SelectInstanceRequest(bool userStartScan, bool scanOption, int startPage,
                                                     bool updateOption);

// Restores the window, brings it forward and posts the request. False when
// the post failed.
bool HandOverRequest(HWND window, const std::optional<InstanceRequest>& request);

// What the main window accepts from other processes: only the protocol's
// messages, and for UM_SHOW_PAGE only a page that exists.
bool IsAcceptedInstanceRequest(UINT message, WPARAM wParam);
