// Kelvane.exe as separate processes: a running instance and later starts
// that hand their requests to it.
#include "CliProcess.h"
#include "ProgramWindow.h"
#include "app/AppMessages.h"
#include "app/InstanceProtocol.h"
#include "base/GdiplusSession.h"
#include "base/Text.h"
#include "common/Scratch.h"
#include "logs/DebuggingLogReader.h"
#include <gtest/gtest.h>
#include <objidl.h>
#include <gdiplus.h>

namespace {

// Upper bound for waiting on a window, for an idle window and for a process to exit; scan waits
// use five times this, 300000 ms.
constexpr DWORD kPatienceMs = 60000; // only guards against a hang
// The same key path is used under HKEY_CURRENT_USER for the DebuggingLog value and, through the
// helpers in ProgramWindow.h, under HKEY_LOCAL_MACHINE for scan categories and the "errs" value.
const std::wstring kSettingsKey = L"SOFTWARE\\Velmark\\KVREG";

// Full path of the installed executable; it is also what FindRunningMainWindow is given to find
// that program's window.
std::wstring Program()
{
    return InstalledFolder() + L"\\Kelvane.exe";
}

// Stores the path as REG_SZ with its terminating null counted, so a 10-character path is written
// as (10 + 1) * 2 = 22 bytes; the tests set it before starting the instance whose log they read.
void RequestDebuggingLog(const std::wstring& path)
{
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey.c_str(), L"DebuggingLog", REG_SZ, path.c_str(),
                      static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
}

// The lines of a debugging log from the first that holds one of the markers.
std::vector<std::wstring> LogLines(const std::wstring& path, std::initializer_list<const wchar_t*> markers)
{
    // Each line is trimmed and cut down to start at a marker, so any prefix before the marker is
    // dropped: "xyz Request: start scan" with marker "Request:" gives "Request: start scan". The
    // first marker in list order that occurs wins, not the one earliest in the line, and lines
    // holding no marker are dropped; an empty log gives an empty vector.
    const std::wstring text = FormatDebuggingLogFile(path);
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        // A last line without '\n' ends at the end of the text, and start then passes text.size()
        // so the loop stops.
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring line = Trim(text.substr(start, end - start));
        for (const wchar_t* marker : markers) {
            size_t at = line.find(marker);
            if (at != std::wstring::npos) {
                lines.push_back(line.substr(at));
                break;
            }
        }
        start = end + 1;
    }
    return lines;
}

// A started Kelvane.exe that shows its main window.
class RunningKelvane {
public:
    // CreateProcessW may write into the command line, hence the mutable buffer from line.data().
    // If the start fails, m_window stays null and m_startMs stays 0.
    explicit RunningKelvane(const std::vector<std::wstring>& args)
    {
        std::wstring line = QuoteArgument(Program());
        for (const std::wstring& arg : args)
            line += L" " + QuoteArgument(arg);
        // Only cb is set; every other startup field is zero.
        STARTUPINFOW startup{sizeof startup};
        PROCESS_INFORMATION info{};
        const DWORD started = ::GetTickCount();
        if (!::CreateProcessW(Program().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              InstalledFolder().c_str(), &startup, &info)) {
            ADD_FAILURE() << "cannot start Kelvane.exe: " << ::GetLastError();
            return;
        }
        // The process handle is owned for waiting and termination; the thread handle is never used
        // and is closed at once.
        m_process.reset(info.hProcess);
        ::CloseHandle(info.hThread);
        // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap. The loop
        // polls every 50 ms and stops early if the process exits without a window.
        while (::GetTickCount() - started < kPatienceMs && !m_window) {
            HWND window = FindRunningMainWindow(Program());
            DWORD processId = 0;
            // The window must belong to this very process and be visible, so a window from another
            // instance of the program is not taken for this one.
            if (window && ::GetWindowThreadProcessId(window, &processId) && processId == info.dwProcessId &&
                ::IsWindowVisible(window))
                m_window = window;
            else if (::WaitForSingleObject(m_process.get(), 50) == WAIT_OBJECT_0)
                break;
        }
        m_startMs = ::GetTickCount() - started;
        EXPECT_TRUE(m_window) << "no main window";
    }
    // Only a process still running is terminated, with code 99, so a failed test leaves no
    // instance behind that a later start would hand its request to.
    ~RunningKelvane()
    {
        if (m_process && ::WaitForSingleObject(m_process.get(), 0) == WAIT_TIMEOUT)
            ::TerminateProcess(m_process.get(), 99);
    }

    HWND Window() const { return m_window; }
    DWORD MillisecondsToWindow() const { return m_startMs; }

    // Returns ~0ul (0xFFFFFFFF) when the process does not end within kPatienceMs, or when its exit
    // code cannot be read; otherwise the program's own exit code.
    DWORD Close()
    {
        // A busy window refuses to close.
        EXPECT_TRUE(WaitIdle(m_window, kPatienceMs));
        ::PostMessageW(m_window, WM_CLOSE, 0, 0);
        if (::WaitForSingleObject(m_process.get(), kPatienceMs) != WAIT_OBJECT_0)
            return ~0ul;
        DWORD code = ~0ul;
        ::GetExitCodeProcess(m_process.get(), &code);
        return code;
    }

private:
    UniqueHandle m_process;
    HWND m_window = nullptr;
    DWORD m_startMs = 0;
};

// Checks every 50 ms for up to 5000 ms, which is 100 checks, then once more, so a condition that
// turns true during the last sleep still counts. This limit does not depend on kPatienceMs.
bool WaitFor(const std::function<bool()>& condition)
{
    for (DWORD waited = 0; waited < 5000; waited += 50) {
        if (condition())
            return true;
        ::Sleep(50);
    }
    return condition();
}

// The window as it is on the screen (PrintWindow draws no children under Wine).
void SaveScreenshot(HWND window, const std::wstring& path)
{
    // Copies screen pixels inside the window's rectangle, so anything lying over the window is
    // captured too; callers bring the window to the foreground first.
    RECT r{};
    ::GetWindowRect(window, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    // The bitmap is selected out again before GDI+ wraps it, because GDI+ needs an HBITMAP that is
    // not selected into a device context.
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    ::SelectObject(memory, old);
    {
        // The image is declared after the session, so it is destroyed before GDI+ shuts down at
        // the end of this block.
        UniqueGdiplus gdiplus = StartGdiplus();
        Gdiplus::Bitmap image(bitmap, nullptr);
        const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
        EXPECT_EQ(image.Save(path.c_str(), &png, nullptr), Gdiplus::Ok);
    }
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
}

class KelvaneProcess : public ::testing::Test {
protected:
    // Every test starts with no debugging log requested, scans limited to one category, and no
    // recorded scan count, so WaitScanRecorded only succeeds once a new scan has ended.
    KelvaneProcess() : dir(L"KelvaneProcess")
    {
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey.c_str(), L"DebuggingLog");
        ScanSharedFoldersOnly(kSettingsKey);
        ForgetLastScan(kSettingsKey);
    }
    // Removes the log request again so later tests and runs start without one.
    ~KelvaneProcess() override { ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey.c_str(), L"DebuggingLog"); }
    ScratchDir dir;
};

} // namespace

// One instance runs throughout; each later start is made while its window is minimized, so the
// window coming back shows that the request reached it.
TEST_F(KelvaneProcess, LaterStartsHandTheirRequestToTheRunningWindowAndEnd)
{
    const std::wstring log = dir.Path() + L"\\first.log";
    RequestDebuggingLog(log);
    RunningKelvane first({});
    ASSERT_TRUE(first.Window());
    ::SetForegroundWindow(first.Window());
    ::Sleep(300);
    SaveScreenshot(first.Window(), BuildTreePath(KV_TEST_DIR_HOST) + L"\\MainWindow.png");

    const std::vector<std::vector<std::wstring>> starts = {
        {L"/page", L"restore"}, {L"-t"}, {L"/update"}, {}, {L"/page", L"4"}};
    for (const auto& args : starts) {
        ::ShowWindow(first.Window(), SW_MINIMIZE);
        ASSERT_TRUE(WaitFor([&] { return ::IsIconic(first.Window()) != FALSE; }));
        const CliRun run = RunProgram(Program(), args);
        EXPECT_EQ(run.exitCode, 0u) << JoinArguments(args);
        // A restore is expected for every start, including the one with no arguments and "/page
        // 4", which the log check below expects to leave no Request line.
        EXPECT_TRUE(WaitFor([&] { return !::IsIconic(first.Window()); })) << "not restored: " << JoinArguments(args);
        // While busy the window takes no further requests: a requested scan ends first.
        if (args == std::vector<std::wstring>{L"-t"})
            EXPECT_TRUE(WaitScanRecorded(kSettingsKey, 5 * kPatienceMs));
        if (args == std::vector<std::wstring>{L"/update"}) {
            ::Sleep(1000); // the update dialog and what it says
            EXPECT_TRUE(CloseWindowsOver(first.Window(), kPatienceMs));
        }
        // The next start is made only once the window is idle, so no request arrives while it is
        // busy.
        EXPECT_TRUE(WaitIdle(first.Window(), kPatienceMs)) << JoinArguments(args);
    }
    // Any process can post; a page that does not exist is refused.
    ::PostMessageW(first.Window(), UM_SHOW_PAGE, 7, 0);
    // The first instance still holds its mutex: every later start let go of it.
    UniqueHandle mutex(::OpenMutexW(SYNCHRONIZE, FALSE, InstanceMutexName(L"Velmark").c_str()));
    // The mutex must exist; a zero timeout returning WAIT_TIMEOUT shows that another process still
    // owns it.
    ASSERT_TRUE(mutex);
    EXPECT_EQ(::WaitForSingleObject(mutex.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // Enter and Escape arrive as IDOK and IDCANCEL: they never close the window.
    ::PostMessageW(first.Window(), WM_COMMAND, IDOK, 0);
    ::PostMessageW(first.Window(), WM_COMMAND, IDCANCEL, 0);
    ::Sleep(300); // also the start-scan timer
    // The window must still exist after the posted IDOK and IDCANCEL commands.
    EXPECT_TRUE(::IsWindow(first.Window()));
    EXPECT_EQ(first.Close(), 0u);

    // Request lines are expected in the order of the starts above, then the refused page 7 last;
    // the start with no arguments and "/page 4" add none.
    EXPECT_EQ(LogLines(log, {L"Request:", L"Refused"}),
              (std::vector<std::wstring>{L"Request: show page 2", L"Request: start scan", L"Request: check updates",
                                         L"Refused request 1593 with wParam 7"}));
    // The shutdown steps must appear in this order. The marker "Writing pending ignore-list
    // changes" keeps the rest of its line, so the full text is compared.
    EXPECT_EQ(LogLines(log, {L"Starting a scan", L"Closing the main window", L"Main window closed",
                             L"Writing pending ignore-list changes", L"Closing the debugging log"}),
              (std::vector<std::wstring>{L"Starting a scan", L"Closing the main window", L"Main window closed",
                                         L"Writing pending ignore-list changes and stopping the scan log writer",
                                         L"Closing the debugging log"}));
}

// "--delay 1" is expected to hold the window back for at least 1000 ms, and "/t" to start a scan
// without any later start handing in a request.
TEST_F(KelvaneProcess, DelayedStartWaitsThenStartsTheRequestedScan)
{
    const std::wstring log = dir.Path() + L"\\delay.log";
    RequestDebuggingLog(log);
    RunningKelvane first({L"--delay", L"1", L"/t"});
    ASSERT_TRUE(first.Window());
    EXPECT_GE(first.MillisecondsToWindow(), 1000u);
    ::Sleep(300);
    EXPECT_TRUE(WaitScanRecorded(kSettingsKey, 5 * kPatienceMs));
    EXPECT_EQ(first.Close(), 0u);
    // No "Request:" line is expected, because the scan came from the command line at start and not
    // from a later start.
    EXPECT_EQ(LogLines(log, {L"Scan requested at start", L"Starting a scan", L"Request:"}),
              (std::vector<std::wstring>{L"Scan requested at start", L"Starting a scan"}));
}

namespace {

// The running window's page heading: the label answers WM_GETTEXT itself,
// which the system carries across processes.
std::wstring HeadingOf(HWND window)
{
    // SMTO_BLOCK with a 5000 ms limit keeps a hung window from blocking the test. The result is
    // "(none)" when the control is missing or the call fails, and a heading of 128 characters or
    // more is cut short.
    HWND heading = ::GetDlgItem(window, 1282);
    wchar_t text[128]{};
    DWORD_PTR copied = 0;
    if (!heading || !::SendMessageTimeoutW(heading, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(text), SMTO_BLOCK,
                                           5000, &copied))
        return L"(none)";
    return text;
}

} // namespace

// The test expects "/page settings" to switch pages while "/page Settings", "/page 4" and a start
// with no arguments leave the Restore page as it is.
TEST_F(KelvaneProcess, SecondStartSwitchesThePageAndPageFourChangesNothing)
{
    RunningKelvane first({});
    ASSERT_TRUE(first.Window());
    EXPECT_TRUE(WaitFor([&] { return HeadingOf(first.Window()) == L"Overview"; })) << HeadingOf(first.Window());

    EXPECT_EQ(RunProgram(Program(), {L"/page", L"restore"}).exitCode, 0u);
    EXPECT_TRUE(WaitFor([&] { return HeadingOf(first.Window()) == L"Restore"; })) << HeadingOf(first.Window());
    for (const std::vector<std::wstring>& args :
         std::vector<std::vector<std::wstring>>{{L"/page", L"4"}, {L"/page", L"Settings"}, {}}) {
        EXPECT_EQ(RunProgram(Program(), args).exitCode, 0u) << JoinArguments(args);
        ::Sleep(300);
        EXPECT_EQ(HeadingOf(first.Window()), L"Restore") << JoinArguments(args);
    }
    EXPECT_EQ(RunProgram(Program(), {L"/page", L"settings"}).exitCode, 0u);
    EXPECT_TRUE(WaitFor([&] { return HeadingOf(first.Window()) == L"General Settings"; }))
        << HeadingOf(first.Window());
    // A start with "/t" is expected to bring up the Registry Scan page.
    EXPECT_EQ(RunProgram(Program(), {L"/t"}).exitCode, 0u);
    EXPECT_TRUE(WaitFor([&] { return HeadingOf(first.Window()) == L"Registry Scan"; })) << HeadingOf(first.Window());
    ::SetForegroundWindow(first.Window());
    ::Sleep(1500); // the pictures are decoded on first use
    SaveScreenshot(first.Window(), BuildTreePath(KV_TEST_DIR_HOST) + L"\\MainWindowScanRequested.png");
    // The scan must end before Close, which would otherwise time out waiting for the window to be
    // idle.
    EXPECT_TRUE(WaitScanRecorded(kSettingsKey, 5 * kPatienceMs));
    EXPECT_EQ(first.Close(), 0u);
}
