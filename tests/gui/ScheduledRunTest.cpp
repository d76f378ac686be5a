// The program's scheduled tasks as the scheduler would run them: tasks made
// by the installed programs start Kelvane.exe with their own parameters in
// their own folder, and Kelvane.exe's task options end with their codes.
#include "CliProcess.h"
#include "ProgramWindow.h"
#include "app/AppMessages.h"
#include "app/InstanceProtocol.h"
#include "app/TaskScheduler.h"
#include "base/Text.h"
#include "common/Scratch.h"
#include "logs/DebuggingLogReader.h"
#include <gtest/gtest.h>
#include <shellapi.h>

namespace {

// The same key path is used under HKEY_CURRENT_USER for the debugging log and under
// HKEY_LOCAL_MACHINE for scan settings.
const std::wstring kSettingsKey = L"SOFTWARE\\Velmark\\KVREG";
constexpr DWORD kPatienceMs = 60000; // only guards against a hang

// The buffer holds 257 wide characters; length goes in as the buffer size and comes back as the
// name length including the null.
std::wstring UserName()
{
    wchar_t name[257];
    DWORD length = 257;
    EXPECT_TRUE(::GetUserNameW(name, &length));
    return name;
}

// The names of the program's tasks have the form "Kelvane-<user name>-<kind>", with kind "Startup"
// or "Scheduled" in these tests.
std::wstring TaskName(const wchar_t* kind)
{
    return L"Kelvane-" + UserName() + L"-" + kind;
}

bool TaskExists(const std::wstring& name)
{
    return CTaskScheduler().GetTask(name).has_value();
}

// Starts what a task names, as the scheduler does, and returns its window.
struct StartedTask {
    UniqueHandle process;
    HWND window = nullptr;
};

// The command line is the quoted application followed by the task's parameters as they are stored,
// and the working directory is the task's own, as the scheduler would use. The window is searched
// for with the same 50 ms polling as for a directly started instance. The window stays null if the
// start fails or the process exits first.
StartedTask StartLikeTheScheduler(const CTask& task)
{
    StartedTask started;
    std::wstring line = QuoteArgument(task.ApplicationName()) + L" " + task.Parameters();
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(task.ApplicationName().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          task.WorkingDirectory().c_str(), &startup, &info)) {
        ADD_FAILURE() << "cannot start " << ::GetLastError();
        return started;
    }
    started.process.reset(info.hProcess);
    ::CloseHandle(info.hThread);
    const DWORD begin = ::GetTickCount();
    while (::GetTickCount() - begin < kPatienceMs && !started.window) {
        HWND window = FindRunningMainWindow(task.ApplicationName());
        DWORD processId = 0;
        if (window && ::GetWindowThreadProcessId(window, &processId) && processId == info.dwProcessId &&
            ::IsWindowVisible(window))
            started.window = window;
        else if (::WaitForSingleObject(started.process.get(), 50) == WAIT_OBJECT_0)
            break;
    }
    return started;
}

std::wstring LogText(const std::wstring& path)
{
    return FormatDebuggingLogFile(path);
}

// "/clean" runs before and after each test, so no task from an earlier run is already there and
// none is left behind; its exit code is not checked here.
class ScheduledRun : public ::testing::Test {
protected:
    ScheduledRun() : dir(L"ScheduledRun") { Clean(); }
    ~ScheduledRun() override
    {
        Clean();
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kSettingsKey.c_str(), L"DebuggingLog");
    }
    void Clean() { RunProgram(InstalledFolder() + L"\\Kelvane.exe", {L"/clean"}); }
    ScratchDir dir;
};

} // namespace

// Install and uninstall are each run twice to show that repeating them still ends with code 0.
// "/clean" is expected to remove both the startup task and a scheduled task added through the
// command-line tool.
TEST_F(ScheduledRun, TaskOptionsOfTheProgramEndWithTheirCodes)
{
    const std::wstring program = InstalledFolder() + L"\\Kelvane.exe";
    const std::wstring startup = TaskName(L"Startup");
    ASSERT_FALSE(TaskExists(startup));

    EXPECT_EQ(RunProgram(program, {L"/install"}).exitCode, 0u);
    ASSERT_TRUE(TaskExists(startup));
    std::optional<CTask> task = CTaskScheduler().GetTask(startup);
    EXPECT_EQ(task->ApplicationName(), program);
    EXPECT_EQ(task->Parameters(), L"/delay 180");
    EXPECT_EQ(RunProgram(program, {L"/install"}).exitCode, 0u); // already there

    EXPECT_EQ(RunProgram(program, {L"/uninstall"}).exitCode, 0u);
    EXPECT_FALSE(TaskExists(startup));
    EXPECT_EQ(RunProgram(program, {L"/uninstall"}).exitCode, 0u); // already gone

    EXPECT_EQ(RunProgram(program, {L"/install"}).exitCode, 0u);
    EXPECT_EQ(RunCli({L"schedule", L"add", L"daily 03:00"}).exitCode, 0u);
    ASSERT_TRUE(TaskExists(TaskName(L"Scheduled")));
    EXPECT_EQ(RunProgram(program, {L"/clean"}).exitCode, 0u);
    EXPECT_FALSE(TaskExists(startup));
    EXPECT_FALSE(TaskExists(TaskName(L"Scheduled")));
}

// The fixture sets no scan settings, so this test limits the scan to one category and forgets the
// last count itself, before the task starts the program.
TEST_F(ScheduledRun, ScheduledScanStartsTheProgramWhichRequestsAScan)
{
    ASSERT_EQ(RunCli({L"schedule", L"add", L"weekly mon,fri 18:30"}).exitCode, 0u);
    std::optional<CTask> task = CTaskScheduler().GetTask(TaskName(L"Scheduled"));
    ASSERT_TRUE(task);

    const std::wstring log = dir.Path() + L"\\scheduled.log";
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey.c_str(), L"DebuggingLog", REG_SZ, log.c_str(),
                      static_cast<DWORD>((log.size() + 1) * sizeof(wchar_t)));
    ScanSharedFoldersOnly(kSettingsKey);
    ForgetLastScan(kSettingsKey);
    StartedTask run = StartLikeTheScheduler(*task);
    ASSERT_TRUE(run.window);
    // A busy window refuses to close: the requested scan ends first.
    EXPECT_TRUE(WaitScanRecorded(kSettingsKey, 5 * kPatienceMs));
    // Posting WM_CLOSE while the window is busy would be refused, so the test waits for it to be
    // idle first.
    EXPECT_TRUE(WaitIdle(run.window, kPatienceMs));
    ::PostMessageW(run.window, WM_CLOSE, 0, 0);
    ASSERT_EQ(::WaitForSingleObject(run.process.get(), kPatienceMs), static_cast<DWORD>(WAIT_OBJECT_0));
    // Stays ~0ul if the exit code cannot be read, which fails the check below.
    DWORD code = ~0ul;
    ::GetExitCodeProcess(run.process.get(), &code);
    EXPECT_EQ(code, 0u);

    const std::wstring text = LogText(log);
    // The log must show that the task's own parameters asked for a scan at start and that the scan
    // began.
    EXPECT_NE(text.find(L"Scan requested at start"), std::wstring::npos);
    EXPECT_NE(text.find(L"Starting a scan"), std::wstring::npos);

    EXPECT_EQ(RunCli({L"schedule", L"remove", L"--all"}).exitCode, 0u);
    EXPECT_FALSE(TaskExists(TaskName(L"Scheduled")));
}
