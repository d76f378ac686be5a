// The program's tasks against the scheduler of the test prefix: every task
// is read back through a fresh scheduler object, as another process would.
#include "TaskTestSupport.h"
#include "config/LocalizationKelvane.h"
#include "app/TriggerText.h"
#include "base/Text.h"
#include "base/Clock.h"
#include "common/FixedClock.h"
#include "base/LoggingExceptions.h"
#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// The expected task names below assume the base's context has the user name user1; the destructor
// resets the clock, which some tests replace.
class ProgramTasksTest : public TaskTest {
protected:
    ProgramTasksTest() : TaskTest(L"KvTasksUnit") {}
    ~ProgramTasksTest() override { SetClockForTesting(nullptr); }

    // A fresh scheduler object each time reads what was stored, not a cached copy; a missing task
    // is recorded and then thrown, since no CTask can be returned.
    CTask Read(const std::wstring& name)
    {
        std::optional<CTask> task = CTaskScheduler().GetTask(name);
        EXPECT_TRUE(task.has_value()) << "missing task";
        if (!task)
            throw std::runtime_error("missing task");
        return std::move(*task);
    }

    // "(absent)" is the default, so a missing value is told apart from an empty one.
    std::wstring ReadUserSetting(const wchar_t* name)
    {
        return ReadSettingString(nullptr, HKEY_CURRENT_USER, name, L"(absent)");
    }

    // Both helpers build on MakeTrigger and set an interval of 1, every week or every day.
    static TASK_TRIGGER Weekly(WORD days, WORD hour, WORD minute)
    {
        TASK_TRIGGER t = MakeTrigger(TASK_TIME_TRIGGER_WEEKLY, hour, minute);
        t.Type.Weekly.WeeksInterval = 1;
        t.Type.Weekly.rgfDaysOfTheWeek = days;
        return t;
    }
    static TASK_TRIGGER Daily(WORD hour)
    {
        TASK_TRIGGER t = MakeTrigger(TASK_TIME_TRIGGER_DAILY, hour, 0);
        t.Type.Daily.DaysInterval = 1;
        return t;
    }
};

// Compares the fields these tests set, the Type union bytewise; the end date and random-minutes
// fields are not compared.
bool SameTrigger(const TASK_TRIGGER& a, const TASK_TRIGGER& b)
{
    return a.TriggerType == b.TriggerType && a.wBeginYear == b.wBeginYear && a.wBeginMonth == b.wBeginMonth &&
           a.wBeginDay == b.wBeginDay && a.wStartHour == b.wStartHour && a.wStartMinute == b.wStartMinute &&
           a.MinutesDuration == b.MinutesDuration && a.MinutesInterval == b.MinutesInterval &&
           a.rgFlags == b.rgFlags && std::memcmp(&a.Type, &b.Type, sizeof a.Type) == 0;
}

} // namespace

TEST(ProgramTaskNames, FollowProgramUserAndKind)
{
    // The fields are the program name, program folder, user name and account.
    const ProgramTaskContext c{L"Kelvane", L"C:\\Program Files\\Kelvane", L"user1", L"VM\\user1"};
    EXPECT_EQ(StartupTaskName(c), L"Kelvane-user1-Startup");
    EXPECT_EQ(ScheduledScanTaskName(c), L"Kelvane-user1-Scheduled");
    EXPECT_EQ(SyncTaskName(c), L"Kelvane-user1-Notification");
    EXPECT_EQ(ProgramFilePath(c), L"C:\\Program Files\\Kelvane\\Kelvane.exe");

    // A name counts when it equals the program name or continues it after a dash, compared
    // case-sensitively; the program name as only a prefix without a dash, or as a suffix, does not
    // count.
    struct Case {
        const wchar_t* name;
        bool program;
    } cases[] = {
        {L"Kelvane", true},          {L"Kelvane-user1-Scheduled", true}, {L"Kelvane-x", true},
        {L"KelvaneSync", false},     {L"OtherKelvane", false},           {L"kelvane-user1-Startup", false},
        {L"Kelvan", false},          {L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsProgramTaskName(c.name, L"Kelvane"), c.program) << ToUtf8(c.name);
}

TEST(ProgramTaskContextTest, AccountIsDomainAndUser)
{
    // CurrentProgramTaskContext reads the global installation, so it is saved and restored around
    // the call.
    CInstallation saved = Installation();
    Installation().ProgramName = L"KvTasksUnit";
    ProgramTaskContext c = CurrentProgramTaskContext();
    Installation() = saved;
    EXPECT_FALSE(c.userName.empty());
    // The account must be a non-empty domain, a backslash, then the user name in any case.
    const size_t slash = c.account.find(L'\\');
    ASSERT_NE(slash, std::wstring::npos) << ToUtf8(c.account);
    EXPECT_GT(slash, 0u);
    EXPECT_TRUE(EqualsNoCase(c.account.substr(slash + 1), c.userName)) << ToUtf8(c.account);
}

TEST_F(ProgramTasksTest, StartupTaskHasItsFieldsAndInstallAndUninstallAreIdempotent)
{
    // Installing twice must not fail or add a second task.
    SetStartupTask(true, context);
    SetStartupTask(true, context);
    CTask task = Read(L"KvTasksUnit-user1-Startup");
    EXPECT_EQ(task.ApplicationName(), folder.Path() + L"\\Kelvane.exe");
    EXPECT_EQ(task.Parameters(), L"/delay 180"); // StartupDelay absent
    EXPECT_EQ(task.WorkingDirectory(), folder.Path());
    EXPECT_EQ(task.Flags(), 0x2001u);
    EXPECT_EQ(task.MaxRunTime(), INFINITE);
    ASSERT_EQ(task.TriggerCount(), 1);
    EXPECT_EQ(task.GetTrigger(0).Fields().TriggerType, TASK_EVENT_TRIGGER_AT_LOGON);

    // Uninstalling when no task exists is not an error.
    SetStartupTask(false, context);
    EXPECT_FALSE(TaskExists(L"KvTasksUnit-user1-Startup"));
    SetStartupTask(false, context);
    EXPECT_FALSE(TaskExists(L"KvTasksUnit-user1-Startup"));
}

TEST_F(ProgramTasksTest, StartupDelayIsKeptWithinAnHour)
{
    struct Case {
        int setting;
        const wchar_t* parameters;
    } cases[] = {{30, L"/delay 30"}, {0, L"/delay 0"}, {3600, L"/delay 3600"}, {86400, L"/delay 3600"}, {-5, L"/delay 0"}};
    for (const Case& c : cases) {
        WriteSetting(Setting::StartupDelay, c.setting);
        SetStartupTask(true, context);
        EXPECT_EQ(Read(L"KvTasksUnit-user1-Startup").Parameters(), c.parameters) << c.setting;
        // Removed after each case so the next case reads a newly created task.
        SetStartupTask(false, context);
    }
}

TEST_F(ProgramTasksTest, SyncTaskOnlyWithSyncProgramAndFromTheClock)
{
    // With a fixed clock, the begin date and start time of the sync trigger are predictable.
    SetClockForTesting(FixedClock);
    CreateSyncTask(context);
    // Without Sync.exe in the program folder no task is created and SyncScheduled is not written.
    EXPECT_FALSE(TaskExists(L"KvTasksUnit-user1-Notification"));
    EXPECT_EQ(ReadUserSetting(L"SyncScheduled"), L"(absent)");

    folder.CreateFile(L"Sync.exe");
    CreateSyncTask(context);
    CreateSyncTask(context); // the second finds it
    EXPECT_EQ(ReadUserSetting(L"SyncScheduled"), L"1");
    CTask task = Read(L"KvTasksUnit-user1-Notification");
    EXPECT_EQ(task.ApplicationName(), folder.Path() + L"\\Sync.exe");
    EXPECT_EQ(task.Parameters(), L"");
    EXPECT_EQ(task.WorkingDirectory(), folder.Path());
    EXPECT_EQ(task.Flags(), 0x2401u);
    ASSERT_EQ(task.TriggerCount(), 1);
    const TASK_TRIGGER t = task.GetTrigger(0).Fields();
    EXPECT_EQ(t.TriggerType, TASK_TIME_TRIGGER_DAILY);
    EXPECT_EQ(t.Type.Daily.DaysInterval, 1);
    EXPECT_EQ(t.wStartHour, 14);
    EXPECT_EQ(t.wStartMinute, 7);
    EXPECT_EQ(t.wBeginYear, 2013);
    EXPECT_EQ(t.wBeginMonth, 3);
    EXPECT_EQ(t.wBeginDay, 5);
    EXPECT_EQ(t.MinutesInterval, 720u);
    EXPECT_EQ(t.MinutesDuration, 725u);
}

TEST_F(ProgramTasksTest, CleanDeletesOnlyTheProgramsTasksAndSyncRemoveOnlyNotifications)
{
    // The program's own tasks, two lookalike names, and notification tasks of two users.
    for (const wchar_t* name : {L"KvTasksUnit-user1-Scheduled", L"KvTasksUnit", L"OtherKvTasksUnit",
                                L"KvTasksUnitSync", L"KvTasksUnit-user1-Notification", L"KvTasksUnit-user2-Notification"})
        MakeTask(name);

    // The pattern removes notification tasks of every user, user2 included, and nothing else.
    DeleteProgramTasks(L"*-Notification", context);
    EXPECT_FALSE(TaskExists(L"KvTasksUnit-user1-Notification"));
    EXPECT_FALSE(TaskExists(L"KvTasksUnit-user2-Notification"));
    EXPECT_TRUE(TaskExists(L"KvTasksUnit-user1-Scheduled"));
    EXPECT_TRUE(TaskExists(L"KvTasksUnit"));

    // An empty filter removes every task IsProgramTaskName accepts; the lookalikes stay.
    DeleteProgramTasks({}, context);
    EXPECT_FALSE(TaskExists(L"KvTasksUnit-user1-Scheduled"));
    EXPECT_FALSE(TaskExists(L"KvTasksUnit"));
    EXPECT_TRUE(TaskExists(L"OtherKvTasksUnit"));
    EXPECT_TRUE(TaskExists(L"KvTasksUnitSync"));
}

TEST_F(ProgramTasksTest, LegacyTaskIsTheOneNamedAfterTheProgram)
{
    // Only the task named exactly after the program is legacy; the program's other tasks stay.
    DeleteLegacyTask(context); // none: nothing to do
    MakeTask(L"KvTasksUnit");
    MakeTask(L"KvTasksUnit-user1-Scheduled");
    DeleteLegacyTask(context);
    EXPECT_FALSE(TaskExists(L"KvTasksUnit"));
    EXPECT_TRUE(TaskExists(L"KvTasksUnit-user1-Scheduled"));
}

TEST_F(ProgramTasksTest, ListShowsEveryTaskOfTheProgramWithItsKind)
{
    SetStartupTask(true, context);
    MakeTask(L"KvTasksUnit");
    // Another user's startup task is listed as other-user, and the lookalike is not listed at all;
    // sorting makes the comparison independent of the listing's order.
    MakeTask(L"KvTasksUnit-user2-Startup");
    MakeTask(L"KvTasksUnitSync");
    AddScheduledScanTriggers(std::vector<TASK_TRIGGER>{Daily(9)}, context);

    std::vector<std::pair<std::wstring, std::wstring>> listed;
    for (const ProgramTaskInfo& task : ListProgramTasks(context))
        listed.emplace_back(task.name, ProgramTaskKindName(task.kind));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::pair<std::wstring, std::wstring>>{
                          {L"KvTasksUnit", L"legacy"},
                          {L"KvTasksUnit-user1-Scheduled", L"scheduled"},
                          {L"KvTasksUnit-user1-Startup", L"startup"},
                          {L"KvTasksUnit-user2-Startup", L"other-user"},
                      }));
}

TEST_F(ProgramTasksTest, ScheduledScanIsCreatedWithItsTriggersAndGoesWithTheLast)
{
    const TASK_TRIGGER weekly = Weekly(TASK_MONDAY | TASK_FRIDAY, 18, 30);
    // A new task is created holding exactly the triggers passed, with the localized schedule
    // comment.
    AddScheduledScanTriggers(std::vector<TASK_TRIGGER>{weekly}, context);
    CTask task = Read(L"KvTasksUnit-user1-Scheduled");
    EXPECT_EQ(task.ApplicationName(), folder.Path() + L"\\Kelvane.exe");
    EXPECT_EQ(task.Parameters(), L"-t");
    EXPECT_EQ(task.WorkingDirectory(), folder.Path());
    EXPECT_EQ(task.Flags(), 0x2001u);
    EXPECT_EQ(task.MaxRunTime(), INFINITE);
    EXPECT_EQ(task.Comment(), GetText(L"MS_SCHEDULECOMMENT"));
    ASSERT_EQ(task.TriggerCount(), 1);
    EXPECT_TRUE(SameTrigger(task.GetTrigger(0).Fields(), weekly));

    // Adding to the existing task appends, and the lines come back in stored order.
    AddScheduledScanTriggers(std::vector<TASK_TRIGGER>{Daily(9)}, context);
    std::vector<ScheduleLine> lines = ScheduledScanLines(context);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, TriggerText(weekly));
    EXPECT_EQ(lines[1].text, TriggerText(Daily(9)));

    // A line that no longer matches what is stored is not deleted.
    EXPECT_FALSE(DeleteScheduledScanTrigger(0, lines[1].text, context));
    EXPECT_FALSE(DeleteScheduledScanTrigger(5, lines[0].text, context));
    EXPECT_EQ(ScheduledScanLines(context).size(), 2u);

    EXPECT_TRUE(DeleteScheduledScanTrigger(0, lines[0].text, context));
    lines = ScheduledScanLines(context);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, TriggerText(Daily(9)));
    // Deleting the last trigger deletes the task itself, so a later DeleteScheduledScanTask finds
    // nothing and returns false.
    EXPECT_TRUE(DeleteScheduledScanTrigger(0, lines[0].text, context));
    EXPECT_FALSE(TaskExists(L"KvTasksUnit-user1-Scheduled"));
    EXPECT_TRUE(ScheduledScanLines(context).empty());
    EXPECT_FALSE(DeleteScheduledScanTask(context));
}

TEST_F(ProgramTasksTest, ImpossibleTriggerIsRefusedBeforeAnythingIsSaved)
{
    // Hour 24 is rejected while the whole list is checked, before anything is saved, so the valid
    // daily trigger is not stored either.
    TASK_TRIGGER late = Daily(24);
    EXPECT_THROW(AddScheduledScanTriggers(std::vector<TASK_TRIGGER>{Daily(9), late}, context), CMessageException);
    EXPECT_FALSE(TaskExists(L"KvTasksUnit-user1-Scheduled"));
}

// ---- failures through the seam ----

TEST_F(ProgramTasksTest, FailedSaveLeavesNoTaskAndReportsTheCode)
{
    // Starts from the real write functions and replaces only save; ScopedTaskWrites installs the
    // set for its own scope.
    TaskSchedulerWrites failing = RealTaskSchedulerWrites();
    failing.save = [](IPersistFile*) { return kInjectedFailure; };
    {
        ScopedTaskWrites hook(failing);
        try {
            SetStartupTask(true, context);
            ADD_FAILURE() << "no exception";
        } catch (const CErrorCodeException& e) {
            EXPECT_EQ(e.Code(), static_cast<DWORD>(kInjectedFailure));
            EXPECT_EQ(e.Kind(), ERRKIND_HRESULT);
        }
        // The scheduled scan fails the same way and leaves no new task either.
        EXPECT_THROW(AddScheduledScanTriggers(std::vector<TASK_TRIGGER>{Daily(9)}, context), CErrorCodeException);
    }
    EXPECT_FALSE(TaskExists(L"KvTasksUnit-user1-Startup"));
    EXPECT_FALSE(TaskExists(L"KvTasksUnit-user1-Scheduled"));

    // Adding to an existing task: the stored task keeps what it had.
    AddScheduledScanTriggers(std::vector<TASK_TRIGGER>{Daily(9)}, context);
    {
        ScopedTaskWrites hook(failing);
        EXPECT_THROW(AddScheduledScanTriggers(std::vector<TASK_TRIGGER>{Daily(10)}, context), CErrorCodeException);
    }
    EXPECT_EQ(ScheduledScanLines(context).size(), 1u);
}

TEST_F(ProgramTasksTest, FailedSaveAfterAPartialWriteStillLeavesNoTask)
{
    // The file is written, then the save reports failure.
    static bool written;
    written = false;
    TaskSchedulerWrites failing = RealTaskSchedulerWrites();
    failing.save = [](IPersistFile* file) {
        // The task really is saved and visible to a fresh scheduler before failure is reported, so
        // the code must delete what was written.
        file->Save(nullptr, TRUE);
        written = CTaskScheduler().GetTask(L"KvTasksUnit-user1-Startup").has_value();
        return kInjectedFailure;
    };
    ScopedTaskWrites hook(failing);
    EXPECT_THROW(SetStartupTask(true, context), CErrorCodeException);
    EXPECT_TRUE(written);
    EXPECT_FALSE(TaskExists(L"KvTasksUnit-user1-Startup"));
}

TEST_F(ProgramTasksTest, FailedSetTriggerLeavesNoTask)
{
    TaskSchedulerWrites failing = RealTaskSchedulerWrites();
    failing.setTrigger = [](ITaskTrigger*, const TASK_TRIGGER&) { return kInjectedFailure; };
    // Sync.exe is present so that CreateSyncTask gets as far as setting its trigger.
    folder.CreateFile(L"Sync.exe");
    {
        ScopedTaskWrites hook(failing);
        EXPECT_THROW(SetStartupTask(true, context), CErrorCodeException);
        EXPECT_THROW(CreateSyncTask(context), CErrorCodeException);
        EXPECT_THROW(AddScheduledScanTriggers(std::vector<TASK_TRIGGER>{Daily(9)}, context), CErrorCodeException);
    }
    EXPECT_FALSE(TaskExists(L"KvTasksUnit-user1-Startup"));
    EXPECT_FALSE(TaskExists(L"KvTasksUnit-user1-Notification"));
    EXPECT_FALSE(TaskExists(L"KvTasksUnit-user1-Scheduled"));
    // A failed sync task creation does not write SyncScheduled.
    EXPECT_EQ(ReadUserSetting(L"SyncScheduled"), L"(absent)");
}

TEST_F(ProgramTasksTest, FailedDeleteIsReportedAndTheOtherTasksStillGo)
{
    MakeTask(L"KvTasksUnit");
    MakeTask(L"KvTasksUnit-user1-Notification");
    AddScheduledScanTriggers(std::vector<TASK_TRIGGER>{Daily(9)}, context);
    TaskSchedulerWrites failing = RealTaskSchedulerWrites();
    // Only deleting the scheduled task fails; every other delete is forwarded to the real
    // function.
    failing.deleteTask = [](ITaskScheduler* scheduler, const wchar_t* name) {
        if (std::wstring(name) == L"KvTasksUnit-user1-Scheduled")
            return kInjectedFailure;
        return RealTaskSchedulerWrites().deleteTask(scheduler, name);
    };
    ScopedTaskWrites hook(failing);
    const std::wstring line = ScheduledScanLines(context).at(0).text;
    // Deleting the only trigger would delete the task, and that delete fails, so the trigger stays
    // stored.
    EXPECT_THROW(DeleteScheduledScanTrigger(0, line, context), CErrorCodeException);
    EXPECT_THROW(DeleteScheduledScanTask(context), CErrorCodeException);
    EXPECT_EQ(ScheduledScanLines(context).size(), 1u);

    // Deleting all tasks goes on past the failure and throws at the end, by which time the other
    // tasks are gone.
    EXPECT_THROW(DeleteProgramTasks({}, context), CErrorCodeException);
    EXPECT_TRUE(TaskExists(L"KvTasksUnit-user1-Scheduled"));
    EXPECT_FALSE(TaskExists(L"KvTasksUnit"));
    EXPECT_FALSE(TaskExists(L"KvTasksUnit-user1-Notification"));
}

// ---- SyncScheduled in every user hive ----

TEST_F(ProgramTasksTest, SyncScheduledGoesFromTheCurrentUsersHive)
{
    WriteSetting(Setting::SyncScheduled, 1);
    DeleteSyncScheduledValues();
    EXPECT_EQ(ReadUserSetting(L"SyncScheduled"), L"(absent)");
    DeleteSyncScheduledValues(); // nothing left: still no failure
}

TEST_F(ProgramTasksTest, SyncScheduledGoesFromEveryHiveButClassesAndOneFailureFailsTheRun)
{
    // A scratch key whose subkeys are named like user hives, each with the brand's settings path.
    ScratchKey users(L"TasksUsers");
    const std::wstring settings = L"\\SOFTWARE\\KvTasksUnitBrand\\KVREG";
    for (const wchar_t* hive : {L"S-1-5-21-1", L"S-1-5-21-1_Classes", L"S-1-5-21-2", L"S-1-5-21-3"})
        users.SetString(hive + settings, L"SyncScheduled", L"1");
    // A hive without the settings must be passed over without an error.
    users.CreateSubKey(L".DEFAULT"); // a hive without the program's settings

    // Refuses only in the first SID's hive; the _Classes key does not start with that SID followed
    // by a backslash, so it is not refused here.
    const RegValueDeleter refuseFirst = [](HKEY root, const wchar_t* subkey, const wchar_t* value) -> LONG {
        if (std::wstring_view(subkey).starts_with(L"S-1-5-21-1\\"))
            return ERROR_ACCESS_DENIED;
        return ::RegDeleteKeyValueW(root, subkey, value);
    };
    try {
        // The run throws the refusal code, but only after the other hives have been processed.
        DeleteSyncScheduledValues(users.Key(), refuseFirst);
        ADD_FAILURE() << "no exception";
    } catch (const CErrorCodeException& e) {
        EXPECT_EQ(e.Code(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    auto has = [&](const wchar_t* hive) {
        return ::RegGetValueW(users.Key(), (hive + settings).c_str(), L"SyncScheduled", RRF_RT_ANY, nullptr, nullptr,
                              nullptr) == ERROR_SUCCESS;
    };
    EXPECT_TRUE(has(L"S-1-5-21-1"));
    // It keeps its value because classes hives are skipped, not because deleting was refused.
    EXPECT_TRUE(has(L"S-1-5-21-1_Classes"));
    EXPECT_FALSE(has(L"S-1-5-21-2"));
    EXPECT_FALSE(has(L"S-1-5-21-3"));
}
