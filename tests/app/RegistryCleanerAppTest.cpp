/*
 * Drives CRegistryCleanerApp::Run from start to end with every outside effect replaced. AppSeams
 * supplies the rights check, launches, message boxes, sleeps, the window lookup and a trace of
 * steps; ProgramTaskOperations supplies the scheduled-task calls, and CStartupHookTable supplies
 * one hook per start-up step. All of them append to a single trace, so a test can compare the
 * exact order of steps as well as the calls, exit codes, boxes and launch requests. The settings
 * themselves are real registry values under a test brand, read from a scratch installation file.
 */
#include "app/RegistryCleanerApp.h"
#include "config/Installation.h"
#include "config/Settings.h"
#include "base/Text.h"
#include "common/Scratch.h"
#include "exclusions/ExclusionLists.h"
#include "logs/DebuggingLogReader.h"
#include "base/LoggingExceptions.h"
#include <gtest/gtest.h>
#include <shellapi.h>
#include <fstream>
#include <iterator>

namespace {

constexpr wchar_t kBrand[] = L"KelvaneAppTest";

// The brand and the program are both KelvaneAppTest, so the app's settings sit under the key that
// SettingsKey names; only the partner id varies between tests.
std::string InstallationXml(const char* partner = "1")
{
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<application id=\"KVREG\"><configuration>"
                       "<version>1.2.3</version><PartnerID>") +
           partner +
           "</PartnerID><UProductID>U</UProductID><TProductID>T</TProductID>"
           "<program>KelvaneAppTest</program><brand>KelvaneAppTest</brand></configuration></application>";
}

std::wstring SettingsKey()
{
    return std::wstring(L"SOFTWARE\\") + kBrand + L"\\KVREG";
}

// The string is written as REG_SZ with its terminating null, (size + 1) * 2 bytes. A failing
// ASSERT returns only from this helper, not from the test.
void SetSetting(HKEY root, const wchar_t* name, const std::wstring& value)
{
    HKEY key;
    ASSERT_EQ(::RegCreateKeyExW(root, SettingsKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
}

bool HasSetting(HKEY root, const wchar_t* name)
{
    return ::RegGetValueW(root, SettingsKey().c_str(), name, RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// A dummy program name goes first because CommandLineToArgvW parses the first token by different
// quoting rules. The remaining tokens show how Windows splits a relaunch's parameters, so quoting
// can be checked round trip.
std::vector<std::wstring> SplitArguments(const std::wstring& parameters)
{
    int count = 0;
    const std::wstring line = L"Kelvane.exe " + parameters;
    UniqueLocal argv(::CommandLineToArgvW(line.c_str(), &count));
    auto* args = static_cast<wchar_t**>(argv.get());
    return std::vector<std::wstring>(args + 1, args + count);
}

// Records every step, every seam call and every hook in one trace.
class AppTest : public ::testing::Test {
protected:
    // Leftovers from an earlier failed run are removed before anything is written.
    AppTest() : dir(L"RegistryCleanerApp")
    {
        Clean();
        installationFile = dir.CreateFile(L"Sanquor.cts", InstallationXml());
        logFile = dir.Path() + L"\\debug.log";
        // Not a first run: the sync task exists. Tests of it reset the value.
        SetSetting(HKEY_CURRENT_USER, L"SyncScheduled", L"1");
        for (StartupStep step : {StartupStep::BrandData, StartupStep::Splash, StartupStep::BackgroundRequests,
                                 StartupStep::ButtonDefaults, StartupStep::UpdateDialog, StartupStep::MainWindow,
                                 StartupStep::ReleaseBrandData, StartupStep::OpenBrandPage}) {
            // Every hook records "ran" with its step and any argument; the MainWindow hook also
            // calls onMainWindow, which lets a test inspect the app while it is at its main window
            // stage.
            hooks.Set(step, [this, step](CRegistryCleanerApp& app, std::wstring_view argument) {
                Record(L"ran " + std::wstring(StartupStepName(step)) +
                       (argument.empty() ? L"" : L" " + std::wstring(argument)));
                if (step == StartupStep::MainWindow && onMainWindow)
                    onMainWindow(app);
            });
        }
        tasks.setStartupTask = [this](bool enabled) { Record(enabled ? L"SetStartupTask(1)" : L"SetStartupTask(0)"); };
        tasks.createSyncTask = [this] { Record(L"CreateSyncTask"); };
        tasks.deleteProgramTasks = [this](std::wstring_view pattern) {
            Record(L"DeleteProgramTasks(" + std::wstring(pattern) + L")");
        };
        tasks.deleteLegacyTask = [this] { Record(L"DeleteLegacyTask"); };
        tasks.deleteSyncScheduledValues = [this] { Record(L"DeleteSyncScheduledValues"); };
        seams.installationFile = installationFile;
        // The seams answer from the fixture's fields (admin, launchResult, boxAnswer), so a test
        // sets those before Run. The sleep seam only records and never waits, and the window
        // lookup gives a null handle unless findWindow is set.
        seams.isAdmin = [this] {
            Record(L"IsAdmin");
            return admin;
        };
        seams.launch = [this](const LaunchRequest& request) {
            launched.push_back(request);
            Record(L"launch " + request.verb);
            return launchResult;
        };
        seams.messageBox = [this](const std::wstring& text, const std::wstring& title, UINT) {
            boxes.push_back({text, title});
            Record(L"box");
            return boxAnswer;
        };
        seams.sleep = [this](DWORD ms) { Record(L"sleep " + std::to_wstring(ms)); };
        seams.findMainWindow = [this](const std::wstring&) {
            Record(L"find window");
            return findWindow ? findWindow() : HWND{};
        };
        seams.trace = [this](std::wstring_view step) { Record(std::wstring(step)); };
    }
    // Removes the test brand's keys and data folder and sets the settings brand back to Velmark
    // for later tests.
    ~AppTest() override
    {
        Clean();
        SetSettingsBrand(L"Velmark");
    }

    static void Clean()
    {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(L"SOFTWARE\\") + kBrand).c_str());
        ::RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(L"SOFTWARE\\") + kBrand).c_str());
        DeleteTree(L"C:\\ProgramData\\KelvaneAppTest");
    }

    void Record(std::wstring entry) { trace.push_back(std::move(entry)); }

    // A new app is built on every call from the current seams, tasks and hooks, so changes made
    // between runs take effect on the next one.
    int Run(std::vector<std::wstring> args)
    {
        CRegistryCleanerApp app(seams, tasks, hooks);
        return app.Run(args);
    }

    bool Traced(std::wstring_view entry) const
    {
        return std::find(trace.begin(), trace.end(), entry) != trace.end();
    }

    // Keeps the entries that name a task operation. The match is case-sensitive, so the step names
    // "sync task" and "old tasks and failed list" are left out, while "DeleteLegacyTask" is kept.
    std::vector<std::wstring> TaskCalls() const
    {
        std::vector<std::wstring> calls;
        for (const std::wstring& entry : trace)
            if (entry.find(L"Task") != std::wstring::npos || entry.find(L"SyncScheduledValues") != std::wstring::npos)
                calls.push_back(entry);
        return calls;
    }

    ScratchDir dir;
    std::wstring installationFile;
    std::wstring logFile;
    CStartupHookTable hooks;
    ProgramTaskOperations tasks;
    AppSeams seams;
    bool admin = true;
    DWORD launchResult = ERROR_SUCCESS;
    int boxAnswer = IDOK;
    std::function<HWND()> findWindow;
    std::function<void(CRegistryCleanerApp&)> onMainWindow;
    std::vector<std::wstring> trace;
    std::vector<LaunchRequest> launched;
    struct Box {
        std::wstring text, title;
    };
    std::vector<Box> boxes;
};

} // namespace

TEST_F(AppTest, StartUpAndTearDownRunInTheirOrder)
{
    // Clearing SyncScheduled makes this run create the sync task, after which the value reads 1.
    // The DebuggingLog value asks for a log, and that request is removed by the time the main
    // window runs.
    SetSetting(HKEY_CURRENT_USER, L"SyncScheduled", L"0");
    SetSetting(HKEY_CURRENT_USER, L"DebuggingLog", logFile);
    bool mutexHeld = false;
    bool logRequestUsedUp = false;
    // While the main window runs, the app holds its instance mutex and the mutex can also be
    // opened by name; the ignore-list entry added here must reach the file before the run ends.
    onMainWindow = [&](CRegistryCleanerApp& app) {
        const std::wstring name = InstanceMutexName(kBrand);
        UniqueHandle other(::OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
        mutexHeld = app.InstanceMutex && other;
        logRequestUsedUp = !HasSetting(HKEY_CURRENT_USER, L"DebuggingLog");
        AddToIgnoreList(2, L"HKEY_CURRENT_USER\\Software\\KelvaneAppTestIgnored");
    };

    ASSERT_EQ(Run({}), kAppExitOk);

    // Setup runs forward to the main window and teardown then runs in reverse: the debugging log
    // is closed before brand data is released, then GDI+, the mutex and COM are shut down.
    const std::vector<std::wstring> expected = {
        L"platform", L"admin test", L"IsAdmin", L"COM", L"installation", L"language code", L"command line",
        L"sync task", L"CreateSyncTask", L"page and delay", L"debugging log", L"old tasks and failed list",
        L"DeleteLegacyTask", L"language file", L"elevation check", L"GDI+", L"single instance", L"BrandData",
        L"ran BrandData", L"external links", L"Splash", L"ran Splash", L"BackgroundRequests",
        L"ran BackgroundRequests", L"common controls", L"ButtonDefaults", L"ran ButtonDefaults", L"scan engine",
        L"MainWindow", L"ran MainWindow", L"ignore list and scan log", L"close debugging log", L"ReleaseBrandData",
        L"ran ReleaseBrandData", L"GDI+ shutdown", L"mutex", L"keep-alive", L"COM shutdown"};
    EXPECT_EQ(trace, expected);
    EXPECT_TRUE(mutexHeld);
    EXPECT_TRUE(logRequestUsedUp);
    EXPECT_EQ(ReadSettingInt(HKEY_CURRENT_USER, L"SyncScheduled", 0), 1);

    // The mutex went with the run.
    UniqueHandle after(::OpenMutexW(SYNCHRONIZE, FALSE, InstanceMutexName(kBrand).c_str()));
    EXPECT_FALSE(after);
    // The ignore-list change was written before the end.
    std::ifstream file(L"C:\\ProgramData\\KelvaneAppTest\\KelvaneAppTest\\ignore.wls", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::wstring text = L"KelvaneAppTestIgnored";
    const std::string wide(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    EXPECT_TRUE(bytes.find(wide) != std::string::npos || bytes.find(ToUtf8(text)) != std::string::npos);
    // The log got the start-up's lines and was closed: it reads back whole.
    const std::wstring log = FormatDebuggingLogFile(logFile);
    EXPECT_NE(log.find(L"Main window closed"), std::wstring::npos) << log;
    EXPECT_NE(log.find(L"Closing the debugging log"), std::wstring::npos) << log;
    // The absence of "reading stopped" means the reader parsed the whole file, so the log was
    // closed properly.
    EXPECT_EQ(log.find(L"reading stopped"), std::wstring::npos) << log;
}

TEST_F(AppTest, OneShotsDoTheirTaskAndEnd)
{
    struct Case {
        std::vector<std::wstring> args;
        bool admin;
        int exitCode;
        std::vector<std::wstring> calls;
    } cases[] = {
        {{L"/clean", L"/install"}, true, kAppExitOk, {L"DeleteProgramTasks()"}},
        {{L"-INSTALL"}, true, kAppExitOk, {L"SetStartupTask(1)"}},
        {{L"--uninstall"}, false, kAppExitOk, {L"SetStartupTask(0)"}},
        {{L"/syncadd"}, true, kAppExitOk, {L"CreateSyncTask"}},
        {{L"/syncadd"}, false, kAppExitFailure, {}},
        {{L"/syncremove", L"/syncadd"}, true, kAppExitOk, {L"CreateSyncTask"}},
        {{L"/syncremove"}, false, kAppExitOk, {L"DeleteProgramTasks(*-Notification)", L"DeleteSyncScheduledValues"}},
    };
    for (const Case& c : cases) {
        trace.clear();
        admin = c.admin;
        EXPECT_EQ(Run(c.args), c.exitCode) << JoinArguments(c.args);
        EXPECT_EQ(TaskCalls(), c.calls) << JoinArguments(c.args);
        // Every one-shot ends before the debugging log step.
        EXPECT_FALSE(Traced(L"debugging log")) << "a one-shot ends before the log: " << JoinArguments(c.args);
    }
}

TEST_F(AppTest, OpenSkipsTheSyncOptionsAndStartsNormally)
{
    EXPECT_EQ(Run({L"/open", L"/syncadd", L"/syncremove"}), kAppExitOk);
    // /open ignores both sync options; DeleteLegacyTask comes from the normal start-up, and
    // SyncScheduled is already 1, so no sync task is created.
    EXPECT_EQ(TaskCalls(), std::vector<std::wstring>{L"DeleteLegacyTask"});
    EXPECT_TRUE(Traced(L"ran MainWindow"));
}

TEST_F(AppTest, FaqOpensTheHelpPageThroughItsHook)
{
    EXPECT_EQ(Run({L"/faq"}), kAppExitOk);
    // /faq passes ONLINEHELP to the OpenBrandPage hook and ends without a main window.
    EXPECT_TRUE(Traced(L"ran OpenBrandPage ONLINEHELP"));
    EXPECT_FALSE(Traced(L"ran MainWindow"));
}

TEST_F(AppTest, WhatCannotBeDoneEndsAsAFailure)
{
    struct Case {
        const char* name;
        std::vector<std::wstring> args;
        std::function<void()> arrange;
    } cases[] = {
        {"faq without its hook", {L"/faq"}, [this] { hooks.Set(StartupStep::OpenBrandPage, {}); }},
        {"update without its hook", {L"/update"}, [this] { hooks.Set(StartupStep::UpdateDialog, {}); }},
        {"no main window", {}, [this] { hooks.Set(StartupStep::MainWindow, {}); }},
        {"clean without the operation", {L"/clean"}, [this] { tasks.deleteProgramTasks = {}; }},
        {"syncremove half wired", {L"/syncremove"}, [this] { tasks.deleteSyncScheduledValues = {}; }},
        {"a task operation that throws", {L"/install"},
         [this] { tasks.setStartupTask = [](bool) { throw CErrorCodeException(5, ERRKIND_WIN32); }; }},
    };
    // The full hooks and tasks are kept and restored before each case, so each case removes or
    // breaks exactly one piece; every such case ends with kAppExitFailure, including a task call
    // that throws.
    const CStartupHookTable allHooks = hooks;
    const ProgramTaskOperations allTasks = tasks;
    for (const Case& c : cases) {
        hooks = allHooks;
        tasks = allTasks;
        c.arrange();
        EXPECT_EQ(Run(c.args), kAppExitFailure) << c.name;
    }
}

TEST_F(AppTest, UpdateRunsTheUpdateDialogInsteadOfTheMainWindowAndSplash)
{
    // /update runs the update dialog hook and neither the splash step nor the main window step.
    EXPECT_EQ(Run({L"/update"}), kAppExitOk);
    EXPECT_TRUE(Traced(L"ran UpdateDialog"));
    EXPECT_FALSE(Traced(L"Splash"));
    EXPECT_FALSE(Traced(L"MainWindow"));
}

TEST_F(AppTest, AMissingHookIsSkippedWithALogLine)
{
    // Without a Splash hook the step is skipped with a log line, and the run goes on to the main
    // window.
    hooks.Set(StartupStep::Splash, {});
    SetSetting(HKEY_CURRENT_USER, L"DebuggingLog", logFile);
    EXPECT_EQ(Run({}), kAppExitOk);
    EXPECT_TRUE(Traced(L"ran MainWindow"));
    const std::wstring log = FormatDebuggingLogFile(logFile);
    EXPECT_NE(log.find(L"No start-up hook for Splash; step skipped"), std::wstring::npos) << log;
}

TEST_F(AppTest, CommandLineErrorsShowTheParserTextAndEndWithCode2)
{
    // A parse error shows the parser's message in a box with its own title, ends with
    // kAppExitCommandLine and never reaches the main window.
    EXPECT_EQ(Run({L"/page"}), kAppExitCommandLine);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Expected 1 more parameters after: /page");
    EXPECT_EQ(boxes[0].title, L"Command-line argument error");
    EXPECT_FALSE(Traced(L"ran MainWindow"));
}

TEST_F(AppTest, ACorruptInstallationShowsItsBoxAndEndsWithCode3)
{
    // The document is cut off, so the installation check fails before /clean can run any task, and
    // the run ends as a failure after the corrupt-installation box.
    seams.installationFile = dir.CreateFile(L"Broken.cts", "<application id=\"KVREG\"><configuration>");
    EXPECT_EQ(Run({L"/clean"}), kAppExitFailure);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Your installation is corrupt or damaged! Please reinstall.");
    EXPECT_TRUE(TaskCalls().empty());
}

TEST_F(AppTest, WithoutRightsOkRestartsElevatedWithTheSameRequest)
{
    admin = false;
    SetSetting(HKEY_CURRENT_USER, L"DebuggingLog", logFile);
    // The values hold a trailing backslash, quotes, an empty string, backslashes before a quote
    // and a tab. Each must come back unchanged after CommandLineToArgvW splits the relaunch's
    // parameters, and "--delay 0" is not passed on.
    const std::vector<std::wstring> awkward = {L"C:\\Program Files\\x\\", L"say \"hi\"", L"", L"a\\\\\"b", L"tab\there"};
    for (const std::wstring& value : awkward) {
        launched.clear();
        // boxAnswer is still IDOK, so every run accepts the offer and launches itself with
        // "runas".
        ASSERT_EQ(Run({L"--delay", L"0", L"/page", value, L"-t"}), kAppExitOk);
        ASSERT_EQ(launched.size(), 1u);
        EXPECT_EQ(launched[0].verb, L"runas");
        EXPECT_EQ(launched[0].file, ProgramFilePath());
        EXPECT_EQ(SplitArguments(launched[0].parameters), (std::vector<std::wstring>{L"/page", value, L"-t"}))
            << launched[0].parameters;
    }
    EXPECT_FALSE(Traced(L"ran MainWindow"));
    // The elevated run is the one that uses up the log request.
    EXPECT_TRUE(HasSetting(HKEY_CURRENT_USER, L"DebuggingLog"));
}

TEST_F(AppTest, ElevationDeclinedOrRefusedEndsQuietlyAndAFailedStartShowsWhy)
{
    admin = false;
    boxAnswer = IDCANCEL;
    // Declining the box launches nothing and ends as success after that one box.
    EXPECT_EQ(Run({}), kAppExitOk);
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(boxes.size(), 1u);

    boxAnswer = IDOK;
    boxes.clear();
    // When the launch reports ERROR_CANCELLED, only the question box is shown and the run still
    // ends as success.
    launchResult = ERROR_CANCELLED; // the user said no to the system's prompt
    EXPECT_EQ(Run({}), kAppExitOk);
    EXPECT_EQ(boxes.size(), 1u);

    boxes.clear();
    launchResult = ERROR_FILE_NOT_FOUND;
    // Any other launch error adds a second box with the system's text for that error and ends as a
    // failure.
    EXPECT_EQ(Run({}), kAppExitFailure);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, SystemErrorText(ERROR_FILE_NOT_FOUND, ERRKIND_WIN32));
}

TEST_F(AppTest, DelayIsWaitedBeforeTheLogAndTStartsAScanAtFirstShow)
{
    bool scanRequested = false;
    onMainWindow = [&](CRegistryCleanerApp& app) { scanRequested = app.StartScanRequested; };
    // A delay of 5 becomes a 5000 ms sleep after the page and delay step and before the debugging
    // log step; /t sets StartScanRequested by the time the main window runs.
    EXPECT_EQ(Run({L"--delay", L"5", L"/t"}), kAppExitOk);
    EXPECT_TRUE(scanRequested);
    auto at = [&](std::wstring_view entry) { return std::find(trace.begin(), trace.end(), entry) - trace.begin(); };
    EXPECT_LT(at(L"page and delay"), at(L"sleep 5000"));
    EXPECT_LT(at(L"sleep 5000"), at(L"debugging log"));
}

TEST_F(AppTest, LinkCountAndLayoutFollowTheBrand)
{
    struct Case {
        const char* partner;
        const wchar_t* externalLinks; // nullptr: absent
        const wchar_t* forceNewLayout;
        int links;
        int layout;
    } cases[] = {
        {"5", nullptr, nullptr, 6, 2},
        {"1", nullptr, nullptr, 3, 0},
        {"5", L"4", nullptr, 4, 1},
        {"1", L"0", L"1", 0, 1},
        {"1", L"12", nullptr, 7, 2},  // more than the largest layout's slots
        {"1", L"2", L"9", 2, 2},      // no template beyond layout 2
        {"1", L"2", L"-4", 2, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from clean keys, marks the sync task as present again and writes its
        // own partner file, so earlier cases leave nothing behind.
        Clean();
        SetSetting(HKEY_CURRENT_USER, L"SyncScheduled", L"1");
        seams.installationFile = dir.CreateFile(L"Partner.cts", InstallationXml(c.partner));
        if (c.externalLinks)
            SetSetting(HKEY_LOCAL_MACHINE, L"ExternalLinks", c.externalLinks);
        if (c.forceNewLayout)
            SetSetting(HKEY_LOCAL_MACHINE, L"ForceNewLayout", c.forceNewLayout);
        int links = -1, layout = -1;
        onMainWindow = [&](CRegistryCleanerApp& app) {
            links = app.ExternalLinkCount;
            layout = app.Layout;
        };
        EXPECT_EQ(Run({}), kAppExitOk);
        EXPECT_EQ(links, c.links) << c.partner << " " << (c.externalLinks ? ToUtf8(c.externalLinks) : "absent");
        EXPECT_EQ(layout, c.layout) << c.partner << " " << (c.externalLinks ? ToUtf8(c.externalLinks) : "absent");
    }
}

namespace {

// A window of the test's own that stands in for the running instance's.
class FakeMainWindow {
public:
    // A message-only window (HWND_MESSAGE) is never shown but can still receive posted messages.
    FakeMainWindow()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KelvaneAppTestWindow";
        ::RegisterClassW(&wc);
        m_hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                                   wc.hInstance, nullptr);
    }
    ~FakeMainWindow() { ::DestroyWindow(m_hwnd); }
    HWND Get() const { return m_hwnd; }
    // The protocol messages that arrived.
    std::vector<std::pair<UINT, WPARAM>> Received() const
    {
        std::vector<std::pair<UINT, WPARAM>> got;
        MSG msg;
        while (::PeekMessageW(&msg, m_hwnd, WM_USER, 0x7FFF, PM_REMOVE))
            got.emplace_back(msg.message, msg.wParam);
        return got;
    }

private:
    HWND m_hwnd;
};

} // namespace

TEST_F(AppTest, ASecondStartHandsItsRequestOverAndLeavesTheLogRequest)
{
    FakeMainWindow window;
    ASSERT_TRUE(window.Get());
    // Holding the named mutex makes each Run see another instance already running.
    UniqueHandle first(::CreateMutexW(nullptr, TRUE, InstanceMutexName(kBrand).c_str()));
    SetSetting(HKEY_CURRENT_USER, L"DebuggingLog", logFile);

    struct Case {
        std::vector<std::wstring> args;
        const wchar_t* userStartScan;
        std::vector<std::pair<UINT, WPARAM>> posted;
    } cases[] = {
        {{L"/page", L"restore"}, nullptr, {{UM_SHOW_PAGE, 2}}},
        {{L"/page", L"restore", L"-t", L"/update"}, nullptr, {{UM_START_SCAN, 0}}},
        {{L"/page", L"settings", L"/update"}, L"1", {{UM_START_SCAN, 0}}},
        {{L"/update"}, nullptr, {{UM_CHECK_UPDATES, 0}}},
        {{L"/page", L"4"}, nullptr, {}},
        {{}, nullptr, {}},
    };
    int finds = 0;
    // The window is found only on every third lookup, so each run sleeps 250 ms twice before it
    // hands over.
    findWindow = [&]() -> HWND { return ++finds % 3 == 0 ? window.Get() : nullptr; }; // still starting up
    for (const Case& c : cases) {
        trace.clear();
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, SettingsKey().c_str(), L"StartScan");
        if (c.userStartScan)
            SetSetting(HKEY_CURRENT_USER, L"StartScan", c.userStartScan);
        EXPECT_EQ(Run(c.args), kAppExitOk) << JoinArguments(c.args);
        EXPECT_EQ(window.Received(), c.posted) << JoinArguments(c.args);
        EXPECT_EQ(std::count(trace.begin(), trace.end(), L"sleep 250"), 2) << JoinArguments(c.args);
        // A second instance never reaches BrandData, and it leaves the log request for the running
        // instance.
        EXPECT_FALSE(Traced(L"BrandData"));
    }
    EXPECT_TRUE(HasSetting(HKEY_CURRENT_USER, L"DebuggingLog"));

    // No window within five seconds: a request is lost, and that is a failure.
    findWindow = nullptr;
    trace.clear();
    // With no window at all the run gives up after 20 sleeps of 250 ms (five seconds); the -t
    // request is lost and the run fails, while an empty request still ends as success.
    EXPECT_EQ(Run({L"-t"}), kAppExitFailure);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), L"sleep 250"), 20);
    EXPECT_EQ(Run({}), kAppExitOk);
}

TEST_F(AppTest, OptionSStartsTheUpdaterOnlyBesideARunningWindow)
{
    // Without a running window, -s launches nothing.
    EXPECT_EQ(Run({L"-s"}), kAppExitOk);
    EXPECT_TRUE(launched.empty());

    FakeMainWindow window;
    findWindow = [&] { return window.Get(); };
    EXPECT_EQ(Run({L"-s"}), kAppExitOk);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].verb, L"open");
    // With a window, -s opens UpDates.exe from the program folder, passing the brand's program
    // name after -appname and using the program folder as the working directory.
    EXPECT_EQ(launched[0].file, Installation().ProgramFolder + L"\\UpDates.exe");
    EXPECT_EQ(launched[0].parameters, L"-appname \"KelvaneAppTest\"");
    EXPECT_EQ(launched[0].directory, Installation().ProgramFolder);

    launchResult = ERROR_FILE_NOT_FOUND; // nothing ships UpDates.exe yet
    // A failed launch shows the system's text for the error and ends as a failure without a main
    // window.
    EXPECT_EQ(Run({L"-s"}), kAppExitFailure);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, SystemErrorText(ERROR_FILE_NOT_FOUND, ERRKIND_WIN32));
    EXPECT_FALSE(Traced(L"ran MainWindow"));
}

TEST_F(AppTest, RestartWritesTheIgnoreListReleasesTheMutexAndStartsAgain)
{
    bool restarted = false;
    bool mutexFree = false;
    onMainWindow = [&](CRegistryCleanerApp& app) {
        AddToIgnoreList(2, L"HKEY_CURRENT_USER\\Software\\KelvaneAppTestRestart");
        // Restart writes the changed ignore list first, so nothing is left pending, then releases
        // the mutex, so the new CreateMutexW does not find it already there.
        restarted = app.Restart();
        EXPECT_FALSE(UserIgnoreListChanged());
        UniqueHandle mutex(::CreateMutexW(nullptr, TRUE, InstanceMutexName(kBrand).c_str()));
        mutexFree = ::GetLastError() != ERROR_ALREADY_EXISTS;
    };
    EXPECT_EQ(Run({L"-t"}), kAppExitOk);
    EXPECT_TRUE(restarted);
    EXPECT_TRUE(mutexFree);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].verb, L"open");
    // The restart opens the program with no parameters, so the -t given to this run is not passed
    // on.
    EXPECT_EQ(launched[0].parameters, L"");
    EXPECT_EQ(launched[0].directory, Installation().ProgramFolder);
}
