// KelvaneCmd schedule in process: reading WHEN, and what a failing scheduler
// leaves behind and reports.
#include "TaskTestSupport.h"
#include "app/TriggerText.h"
#include "base/Clock.h"
#include "base/Text.h"
#include "cli/CliCommands.h"
#include "cli/ScheduleCommand.h"
#include "common/FixedClock.h"
#include <tuple>

namespace {

// Holds what one in-process command run gives back, the exit code and the text written to each
// output stream, so a test can check the code and the message together.
struct Result {
    int exitCode;
    std::string out;
    std::string err;
};

// The program name KvTasksCmd gives this fixture its own tasks and settings, which the TaskTest
// base removes before and after each test.
class ScheduleCommandTest : public TaskTest {
protected:
    // The base constructor runs first and already points Installation() at the test program, so
    // `user` gets that program's context. Unlike the base's `context`, its user name is not
    // overridden.
    ScheduleCommandTest() : TaskTest(L"KvTasksCmd"), user(CurrentProgramTaskContext()) {}

    // The arguments are taken by value, so prepending "schedule" does not change the caller's
    // vector. The command then parses a complete "schedule ..." line, and out and err capture
    // everything it writes.
    Result Run(std::vector<std::wstring> args)
    {
        CStringOutput out, err;
        CliIo io{out, err};
        args.insert(args.begin(), L"schedule");
        const int code = RunScheduleCommand(ParseCliArguments(args), io);
        return Result{code, out.Text(), err.Text()};
    }

    // Counts the schedule lines of the real user's scheduled-scan task. Several `add` calls add
    // lines to this one task rather than creating separate tasks.
    size_t Schedules() { return ScheduledScanLines(user).size(); }

    ProgramTaskContext user; // the real user: the command's own context
};

} // namespace

// Each input either yields the trigger type, start time and type-specific data in its row, or is
// refused with a non-empty reason.
TEST(ScheduleWhen, ReadsEveryFormAndRefusesTheRest)
{
    // Every form except "once" is expected to begin on the clock's day, 2013-03-05, so the clock
    // is fixed to make that day predictable.
    SetClockForTesting(FixedClock);
    struct Case {
        const wchar_t* when;
        bool ok;
        TASK_TRIGGER_TYPE type;
        WORD hour, minute;
        // Weekly data packs the interval above bit 16. For example, "weekly mon,fri" with the
        // default interval 1 gives (1 << 16) | TASK_MONDAY | TASK_FRIDAY. Monthly day n maps to
        // bit n-1, so "1,15" is 1 | (1 << 14).
        DWORD data; // days interval, week mask | weeks << 16, month-day mask
    } cases[] = {
        {L"logon", true, TASK_EVENT_TRIGGER_AT_LOGON, 0, 0, 0},
        {L"  LOGON ", true, TASK_EVENT_TRIGGER_AT_LOGON, 0, 0, 0},
        {L"once 2014-02-28 07:05", true, TASK_TIME_TRIGGER_ONCE, 7, 5, 0},
        {L"daily 18:30", true, TASK_TIME_TRIGGER_DAILY, 18, 30, 1},
        {L"daily 8:00 every 3", true, TASK_TIME_TRIGGER_DAILY, 8, 0, 3},
        {L"weekly mon,fri 18:30", true, TASK_TIME_TRIGGER_WEEKLY, 18, 30, (1u << 16) | TASK_MONDAY | TASK_FRIDAY},
        {L"weekly Sun 00:00 every 2", true, TASK_TIME_TRIGGER_WEEKLY, 0, 0, (2u << 16) | TASK_SUNDAY},
        {L"monthly 1,15 09:00", true, TASK_TIME_TRIGGER_MONTHLYDATE, 9, 0, 1u | (1u << 14)},
        {L"", false},
        {L"hourly 10:00", false},
        {L"logon now", false},
        {L"once 2014-02-30 07:05", false}, // no such day
        {L"once 2014-2-3 07:05", false},
        {L"once 2014-02-28", false},
        {L"daily 24:00", false},
        {L"daily 7:5", false},
        {L"daily 18h30", false},
        {L"daily 18:30 every 0", false},
        {L"daily 18:30 each 2", false},
        {L"daily 18:30 every", false},
        {L"weekly 18:30", false},
        {L"weekly mon,funday 18:30", false},
        {L"weekly mon,,fri 18:30", false},
        {L"monthly 0 09:00", false},
        {L"monthly 32 09:00", false},
        {L"monthly 1,15 09:00 every 2", false},
    };
    for (const Case& c : cases) {
        TASK_TRIGGER t{};
        std::wstring reason;
        // This stops at the first accept/refuse mismatch and prints the input together with the
        // parser's reason.
        ASSERT_EQ(ParseScheduleWhen(c.when, t, reason), c.ok) << ToUtf8(c.when) << ": " << ToUtf8(reason);
        if (!c.ok) {
            // A refusal must explain itself; that reason is what the user sees.
            EXPECT_FALSE(reason.empty()) << ToUtf8(c.when);
            continue;
        }
        EXPECT_EQ(t.TriggerType, c.type) << ToUtf8(c.when);
        EXPECT_EQ(t.wStartHour, c.hour) << ToUtf8(c.when);
        EXPECT_EQ(t.wStartMinute, c.minute) << ToUtf8(c.when);
        // Only the data field that belongs to the trigger's type is compared. Logon and once rows
        // carry 0 there, and it is never read.
        if (c.type == TASK_TIME_TRIGGER_DAILY) {
            EXPECT_EQ(t.Type.Daily.DaysInterval, c.data) << ToUtf8(c.when);
        }
        if (c.type == TASK_TIME_TRIGGER_WEEKLY) {
            // Packing the interval and the day mask the same way as `data` lets one comparison
            // cover both fields.
            EXPECT_EQ((DWORD(t.Type.Weekly.WeeksInterval) << 16) | t.Type.Weekly.rgfDaysOfTheWeek, c.data);
        }
        if (c.type == TASK_TIME_TRIGGER_MONTHLYDATE) {
            EXPECT_EQ(t.Type.MonthlyDate.rgfDays, c.data);
            // The monthly form names no months, so all twelve month bits (0xFFF) must be set,
            // meaning every month.
            EXPECT_EQ(t.Type.MonthlyDate.rgfMonths, 0xFFF);
        }
        // A "once" trigger begins on its typed date. Every other form, logon included, begins on
        // the fixed clock's day.
        const auto begin = std::make_tuple(int(t.wBeginYear), int(t.wBeginMonth), int(t.wBeginDay));
        EXPECT_EQ(begin, c.type == TASK_TIME_TRIGGER_ONCE ? std::make_tuple(2014, 2, 28) : std::make_tuple(2013, 3, 5))
            << ToUtf8(c.when);
    }
    // Restores the real clock so later tests do not see the fixed day.
    SetClockForTesting(nullptr);
}

TEST_F(ScheduleCommandTest, UnreadableWhenIsAUsageErrorThatShowsTheGrammar)
{
    // The three inputs fail in different ways: an hour out of range, an unknown keyword, and
    // weekly without days. Each must still be a usage error that prints the full WHEN grammar.
    for (const wchar_t* when : {L"daily 25:00", L"fortnightly 10:00", L"weekly 10:00"}) {
        Result r = Run({L"add", when});
        EXPECT_EQ(r.exitCode, kExitUsage) << ToUtf8(when);
        EXPECT_NE(r.err.find("weekly mon,thu HH:MM [every N]"), std::string::npos) << r.err;
    }
    // "x" is not a schedule number, "maybe" is neither on nor off, `list` takes no --all, and
    // "frobnicate" is not a subcommand. All of these are usage errors, not failures.
    EXPECT_EQ(Run({L"remove", L"x"}).exitCode, kExitUsage);
    EXPECT_EQ(Run({L"startup", L"maybe"}).exitCode, kExitUsage);
    EXPECT_EQ(Run({L"list", L"--all"}).exitCode, kExitUsage);
    EXPECT_EQ(Run({L"frobnicate"}).exitCode, kExitUsage);
    // None of the refused commands may have created the scan task.
    EXPECT_FALSE(TaskExists(ScheduledScanTaskName(user)));
}

TEST_F(ScheduleCommandTest, AddRemoveAndStartup)
{
    // The command must join separate words back into one WHEN text.
    Result added = Run({L"add", L"daily", L"18:30"}); // WHEN typed without quotes
    ASSERT_EQ(added.exitCode, kExitSuccess) << added.err;
    EXPECT_EQ(Run({L"add", L"logon"}).exitCode, kExitSuccess);
    ASSERT_EQ(Schedules(), 2u);

    // A well-formed number with no matching line is an ordinary failure (kExitFailure), not a
    // usage error. Lines are numbered from 1.
    Result missing = Run({L"remove", L"3"});
    EXPECT_EQ(missing.exitCode, kExitFailure);
    EXPECT_NE(missing.err.find("There is no schedule 3"), std::string::npos) << missing.err;

    Result removed = Run({L"remove", L"1"});
    EXPECT_EQ(removed.exitCode, kExitSuccess) << removed.err;
    std::vector<ScheduleLine> lines = ScheduledScanLines(user);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].trigger.TriggerType, TASK_EVENT_TRIGGER_AT_LOGON);
    // Removing every line deletes the task itself.
    Result all = Run({L"remove", L"--all"});
    EXPECT_EQ(all.exitCode, kExitSuccess) << all.err;
    EXPECT_FALSE(TaskExists(ScheduledScanTaskName(user)));
    // Removing when nothing is scheduled still succeeds and says so on standard output.
    Result none = Run({L"remove", L"--all"});
    EXPECT_EQ(none.exitCode, kExitSuccess);
    EXPECT_EQ(none.out, "There is no scheduled scan.\n");

    // Startup is a separate task. The command also records the choice as RunOnStartup in the
    // machine-wide settings; "OFF" shows the word is read case-insensitively.
    EXPECT_EQ(Run({L"startup", L"on"}).exitCode, kExitSuccess);
    EXPECT_TRUE(TaskExists(StartupTaskName(user)));
    EXPECT_EQ(ReadSettingString(nullptr, HKEY_LOCAL_MACHINE, L"RunOnStartup", L""), L"1");
    EXPECT_EQ(Run({L"startup", L"OFF"}).exitCode, kExitSuccess);
    EXPECT_FALSE(TaskExists(StartupTaskName(user)));
    // Turning startup off writes "0" rather than deleting the setting.
    EXPECT_EQ(ReadSettingString(nullptr, HKEY_LOCAL_MACHINE, L"RunOnStartup", L""), L"0");
}

TEST_F(ScheduleCommandTest, SchedulerFailuresExitWithThreeAndTheSystemsText)
{
    // The error text must carry the injected HRESULT in the same hex form Hex32 gives.
    const std::string code = ToUtf8(Hex32(static_cast<DWORD>(kInjectedFailure)));
    auto failed = [&](const Result& r) {
        EXPECT_EQ(r.exitCode, kExitFailure) << r.out << r.err;
        EXPECT_NE(r.err.find(code), std::string::npos) << r.err;
    };
    {
        // Starts from the real write calls and replaces one. ScopedTaskWrites puts the previous
        // table back when the block ends.
        TaskSchedulerWrites failing = RealTaskSchedulerWrites();
        // A failing save must fail both a scan schedule and the startup task.
        failing.save = [](IPersistFile*) { return kInjectedFailure; };
        ScopedTaskWrites hook(failing);
        failed(Run({L"add", L"weekly mon,fri 18:30"}));
        failed(Run({L"startup", L"on"}));
    }
    {
        TaskSchedulerWrites failing = RealTaskSchedulerWrites();
        // Setting the trigger happens before saving, so the task file must never be written.
        failing.setTrigger = [](ITaskTrigger*, const TASK_TRIGGER&) { return kInjectedFailure; };
        ScopedTaskWrites hook(failing);
        failed(Run({L"add", L"logon"}));
    }
    // Neither failed write may leave a task behind.
    EXPECT_FALSE(TaskExists(ScheduledScanTaskName(user)));
    EXPECT_FALSE(TaskExists(StartupTaskName(user)));
    // The task failed, so the setting was not changed either.
    EXPECT_EQ(ReadSettingString(nullptr, HKEY_LOCAL_MACHINE, L"RunOnStartup", L"(absent)"), L"(absent)");

    // A real schedule is needed for the delete failures to act on.
    ASSERT_EQ(Run({L"add", L"logon"}).exitCode, kExitSuccess);
    {
        TaskSchedulerWrites failing = RealTaskSchedulerWrites();
        failing.deleteTask = [](ITaskScheduler*, const wchar_t*) { return kInjectedFailure; };
        ScopedTaskWrites hook(failing);
        // Removing the only line deletes the task, so this command also goes through deleteTask.
        failed(Run({L"remove", L"1"}));
        failed(Run({L"remove", L"--all"}));
    }
    // After both failed removals the schedule is still there.
    EXPECT_EQ(Schedules(), 1u);
}
