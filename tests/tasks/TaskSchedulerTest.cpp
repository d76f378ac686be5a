// The scheduler wrapper against the test prefix's scheduler.
#include "TaskTestSupport.h"
#include "app/TriggerText.h"
#include "base/LoggingExceptions.h"
#include <algorithm>
#include <functional>

namespace {

// The prefix KvTasksWrapper scopes cleanup: every task whose file name contains it is deleted
// before and after each test.
class TaskSchedulerTest : public TaskTest {
protected:
    TaskSchedulerTest() : TaskTest(L"KvTasksWrapper") {}
};

// Runs the action and returns the HRESULT code of the CErrorCodeException it throws. If nothing is
// thrown, it records a test failure and returns 0.
DWORD FailureCode(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CErrorCodeException& e) {
        EXPECT_EQ(e.Kind(), ERRKIND_HRESULT);
        return e.Code();
    }
    ADD_FAILURE() << "no exception";
    return 0;
}

} // namespace

TEST_F(TaskSchedulerTest, TaskIsStoredOnlyBySaveAndReadBackWhole)
{
    const std::wstring name = L"KvTasksWrapper-one";
    CTaskScheduler scheduler;
    CTask task = scheduler.NewTask(name);
    task.SetApplicationName(L"C:\\windows\\notepad.exe");
    task.SetParameters(L"/a \"b c\"");
    task.SetWorkingDirectory(L"C:\\windows");
    task.SetComment(L"Kommentar \u00e4");
    task.SetFlags(TASK_FLAG_INTERACTIVE | TASK_FLAG_DISABLED);
    task.SetMaxRunTime(60000);
    task.SetAccount(context.account);
    for (TASK_TRIGGER_TYPE type : {TASK_EVENT_TRIGGER_AT_LOGON, TASK_TIME_TRIGGER_DAILY, TASK_TIME_TRIGGER_ONCE}) {
        TASK_TRIGGER fields = MakeTrigger(type, 6, 45);
        // Type is a union, so this writes into all three triggers. Only the daily trigger reads
        // the field, and it needs an interval of at least 1.
        fields.Type.Daily.DaysInterval = 1;
        task.NewTrigger().Set(fields);
    }
    EXPECT_FALSE(CTaskScheduler().GetTask(name).has_value()) << "stored before Save";
    task.Save();

    std::vector<std::wstring> names = CTaskScheduler().TaskNames();
    // TaskNames lists file names ending in ".job", while GetTask takes the bare name.
    EXPECT_NE(std::find(names.begin(), names.end(), name + L".job"), names.end());
    std::optional<CTask> read = CTaskScheduler().GetTask(name);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->ApplicationName(), L"C:\\windows\\notepad.exe");
    EXPECT_EQ(read->Parameters(), L"/a \"b c\"");
    EXPECT_EQ(read->WorkingDirectory(), L"C:\\windows");
    EXPECT_EQ(read->Comment(), L"Kommentar \u00e4");
    EXPECT_EQ(read->Flags(), static_cast<DWORD>(TASK_FLAG_INTERACTIVE | TASK_FLAG_DISABLED));
    EXPECT_EQ(read->MaxRunTime(), 60000u);
    // The triggers come back in the order they were added.
    ASSERT_EQ(read->TriggerCount(), 3);
    EXPECT_EQ(read->GetTrigger(0).Fields().TriggerType, TASK_EVENT_TRIGGER_AT_LOGON);
    EXPECT_EQ(read->GetTrigger(2).Fields().TriggerType, TASK_TIME_TRIGGER_ONCE);
    EXPECT_EQ(read->GetTrigger(2).Fields().wStartMinute, 45);

    // Deleting index 1 removes the daily trigger, so the once trigger moves from index 2 to index
    // 1.
    read->DeleteTrigger(1);
    read->Save();
    std::optional<CTask> again = CTaskScheduler().GetTask(name);
    ASSERT_TRUE(again.has_value());
    ASSERT_EQ(again->TriggerCount(), 2);
    EXPECT_EQ(again->GetTrigger(1).Fields().TriggerType, TASK_TIME_TRIGGER_ONCE);
}

TEST_F(TaskSchedulerTest, AMissingTaskIsNoneAndFailuresThrowTheirCode)
{
    CTaskScheduler scheduler;
    EXPECT_FALSE(scheduler.GetTask(L"KvTasksWrapper-missing").has_value());
    // Deleting a task that does not exist throws kTaskNotFound, while GetTask for it only returns
    // none.
    EXPECT_EQ(FailureCode([&] { scheduler.DeleteTask(L"KvTasksWrapper-missing"); }),
              static_cast<DWORD>(kTaskNotFound));
    MakeTask(L"KvTasksWrapper-two");
    std::optional<CTask> task = scheduler.GetTask(L"KvTasksWrapper-two");
    ASSERT_TRUE(task.has_value());
    // MakeTask adds no triggers, so index 7 is out of range for both calls.
    EXPECT_NE(FailureCode([&] { task->GetTrigger(7); }), 0u);
    EXPECT_NE(FailureCode([&] { task->DeleteTrigger(7); }), 0u);
}
