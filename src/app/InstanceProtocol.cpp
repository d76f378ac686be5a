/*
 * Keeps one interactive instance per brand. The first run creates the named mutex owned. A later
 * run finds the first run's main window by its class, preferring the window whose process runs the
 * same program file, and keeps looking while that window is still being made. It then picks one
 * request from its options and posts it there. The receiving window filters what arrives with
 * IsAcceptedInstanceRequest.
 */
#include "app/InstanceProtocol.h"
#include "app/AppCommandLine.h"
#include "base/Text.h"
#include "base/LoggingExceptions.h"

namespace {

std::wstring ProcessImagePath(DWORD processId)
{
    UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process)
        return {};
    std::wstring path(32768, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    // size goes in as the buffer length and comes back as the number of characters written, which
    // the resize keeps.
    if (!::QueryFullProcessImageNameW(process.get(), 0, path.data(), &size))
        return {};
    path.resize(size);
    return path;
}

struct WindowSearch {
    const std::wstring* programFile;
    HWND first = nullptr;
    HWND same = nullptr;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM param) noexcept
{
    auto* search = reinterpret_cast<WindowSearch*>(param);
    wchar_t className[64];
    // Windows of other classes are skipped. A class name longer than the buffer is cut short and
    // so does not match.
    if (::GetClassNameW(window, className, 64) == 0 || std::wstring_view(className) != kMainWindowClass)
        return TRUE;
    if (!search->first)
        search->first = window;
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    try {
        // A process that cannot be opened or queried gives an empty path. That path matches no
        // program file, so its window can only count as the first one found.
        if (EqualsNoCase(ProcessImagePath(processId), *search->programFile)) {
            search->same = window;
            // Returning FALSE stops EnumWindows at the first window that runs this program file.
            return FALSE;
        }
    } catch (...) {
        // Out of memory for the path: keep the first window found.
    }
    return TRUE;
}

} // namespace

std::wstring InstanceMutexName(const std::wstring& brand)
{
    return L"VX_" + brand + L"_KVREG";
}

InstanceMutex CreateInstanceMutex(const std::wstring& name)
{
    InstanceMutex mutex;
    mutex.handle.reset(::CreateMutexW(nullptr, TRUE, name.c_str()));
    // Read straight after CreateMutexW. With a valid handle, ERROR_ALREADY_EXISTS tells that
    // another run made the mutex, and this run then does not own it.
    const DWORD error = ::GetLastError();
    if (!mutex.handle)
        throw CErrorCodeException(error, ERRKIND_WIN32, L"The single-instance mutex could not be created");
    mutex.existed = error == ERROR_ALREADY_EXISTS;
    return mutex;
}

HWND FindRunningMainWindow(const std::wstring& programFile)
{
    WindowSearch search{&programFile};
    ::EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&search));
    return search.same ? search.same : search.first;
}

HWND WaitForRunningMainWindow(const std::wstring& programFile, const std::function<void(DWORD)>& sleep,
                              const std::function<HWND(const std::wstring&)>& find)
{
    // With 250 ms steps and 5000 ms patience, find runs at 0, 250, … 5000 ms: that is 21 looks and
    // 20 sleeps before null is returned.
    for (DWORD waited = 0;; waited += kFindWindowRetryMs) {
        if (HWND window = find(programFile))
            return window;
        if (waited >= kFindWindowPatienceMs)
            return nullptr;
        sleep(kFindWindowRetryMs);
    }
}

std::optional<InstanceRequest> SelectInstanceRequest(bool userStartScan, bool scanOption, int startPage,
                                                     bool updateOption)
{
    if (userStartScan || scanOption)
        return InstanceRequest{UM_START_SCAN, 0};
    if (startPage != kPageOverview)
        return InstanceRequest{UM_SHOW_PAGE, static_cast<WPARAM>(startPage)};
    if (updateOption)
        return InstanceRequest{UM_CHECK_UPDATES, 0};
    return std::nullopt;
}

bool HandOverRequest(HWND window, const std::optional<InstanceRequest>& request)
{
    if (::IsIconic(window))
        ::ShowWindow(window, SW_RESTORE);
    ::SetForegroundWindow(window);
    if (!request)
        return true;
    return ::PostMessageW(window, request->message, request->wParam, 0) != FALSE;
}

bool IsAcceptedInstanceRequest(UINT message, WPARAM wParam)
{
    switch (message) {
    case UM_START_SCAN:
    case UM_SPLASH_DONE:
    case UM_CHECK_UPDATES:
        return true;
    case UM_SHOW_PAGE:
        // wParam comes from another process, so it is bounded to 0 to 5 before IsStartPageNumber
        // sees it.
        return wParam <= 5 && IsStartPageNumber(static_cast<long long>(wParam));
    default:
        return false;
    }
}
