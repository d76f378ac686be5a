// The schedule page and the schedule editor against the task scheduler of
// the test prefix: every schedule is read back from the stored task through
// a fresh scheduler object, as another process would.
#include "SettingsFixture.h"
#include "ui/SchedulerPage.h"
#include "ui/TriggerEditorDlg.h"
#include "app/ProgramTasks.h"
#include "app/TriggerText.h"
#include "config/LocalizationKelvane.h"
#include "base/LoggingExceptions.h"
#include "base/Text.h"
#include "dialogs/SchedulerPageIds.h"
#include "dialogs/TriggerEditorDlgIds.h"
#include <cstring>

using namespace uitest;

namespace {

// Equal when every compared field matches. The size, end date, random delay and reserved fields
// are not compared. The kind-specific union is compared byte for byte, so unused bytes must match
// too. Trigger zeroes them.
bool SameTrigger(const TASK_TRIGGER& a, const TASK_TRIGGER& b)
{
    return a.TriggerType == b.TriggerType && a.wBeginYear == b.wBeginYear && a.wBeginMonth == b.wBeginMonth &&
           a.wBeginDay == b.wBeginDay && a.wStartHour == b.wStartHour && a.wStartMinute == b.wStartMinute &&
           a.MinutesDuration == b.MinutesDuration && a.MinutesInterval == b.MinutesInterval &&
           a.rgFlags == b.rgFlags && std::memcmp(&a.Type, &b.Type, sizeof a.Type) == 0;
}

// All fields not given here stay zero, including the kind-specific ones. A daily trigger left like
// this repeats every 0 days, which the refusal test relies on.
TASK_TRIGGER Trigger(TASK_TRIGGER_TYPE type, WORD year, WORD month, WORD day, WORD hour, WORD minute)
{
    TASK_TRIGGER t{};
    t.cbTriggerSize = sizeof t;
    t.TriggerType = type;
    t.wBeginYear = year;
    t.wBeginMonth = month;
    t.wBeginDay = day;
    t.wStartHour = hour;
    t.wStartMinute = minute;
    return t;
}

CTriggerEditorDlg& Editor(HWND dialog)
{
    // Throws instead of returning null, so a drive lambda given some other window fails loudly
    // instead of dereferencing nothing.
    auto* editor = dynamic_cast<CTriggerEditorDlg*>(Dialog::FromHandle(dialog));
    if (!editor)
        throw std::runtime_error("no schedule editor");
    return *editor;
}

class SchedulerPageTest : public SettingsWindowTest {
protected:
    void Open()
    {
        ShowPage(page);
        MoveAway();
    }
    std::wstring TaskName() { return ScheduledScanTaskName(CurrentProgramTaskContext()); }
    HWND List() { return Control(page.Handle(), IDC_MS_LIST); }
    HWND DeleteButton() { return Control(page.Handle(), IDC_MS_DELETE); }
    std::vector<TASK_TRIGGER> Stored()
    {
        std::vector<TASK_TRIGGER> triggers;
        // A new scheduler object is made for each read, so what is checked is what was stored, not
        // what the page holds. With no task the result is empty.
        if (std::optional<CTask> task = CTaskScheduler().GetTask(TaskName()))
            for (WORD i = 0, n = task->TriggerCount(); i < n; ++i)
                triggers.push_back(task->GetTrigger(i).Fields());
        return triggers;
    }
    // The scheduled scan's task with these schedules, as another program would make it.
    void MakeTask(std::initializer_list<TASK_TRIGGER> triggers)
    {
        CTaskScheduler scheduler;
        // The task is built and saved outside the page, so the page finds it only when it reads on
        // showing. Open must therefore come after MakeTask.
        CTask task = NewScheduledScanTask(scheduler, CurrentProgramTaskContext());
        for (const TASK_TRIGGER& t : triggers)
            task.NewTrigger().Set(t);
        task.Save();
    }
    // Manage, with the editor driven by `drive` once it shows.
    void Manage(const std::function<void(HWND)>& drive)
    {
        // Clicks Manage, hands the editor's window to drive, then pumps messages so the page
        // updates its list before the test checks it.
        DriveModal(IDC_TE_TYPE, [&] { Click(Control(page.Handle(), IDC_MS_MANAGE)); }, drive);
        Pump(20);
    }
    std::wstring ListText(int row)
    {
        // The 512-character buffer assumes a schedule's text fits.
        wchar_t text[512] = L"";
        ::SendMessageW(List(), LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
        return text;
    }
    int ListCount() { return static_cast<int>(::SendMessageW(List(), LB_GETCOUNT, 0, 0)); }

    CSchedulerPage page;
};

TEST_F(SchedulerPageTest, ManageClosedWithoutAScheduleLeavesNoTask)
{
    Open();
    // With no task, the list holds one row saying that no schedule is set, and Delete stays
    // disabled.
    EXPECT_EQ(ListCount(), 1);
    EXPECT_EQ(ListText(0), GetText(L"MS_NOTACTIVATE"));
    EXPECT_FALSE(IsEnabled(DeleteButton()));
    ExpectShot(CaptureClient(hostWindow), L"settings", L"schedule", L"empty");

    Manage([](HWND editor) {
        ExpectShot(CaptureClient(editor), L"settings", L"editor", L"new");
        Click(Control(editor, IDCANCEL));
    });
    // Cancelling the editor for a new schedule makes no task at all.
    EXPECT_FALSE(TaskExists(TaskName()));

    // (A stored task without any schedule cannot be made here: Wine reads one
    // back from a task saved without.)
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SchedulerPageTest, EveryKindRoundTripsThroughTheStoredTask)
{
    TASK_TRIGGER once = Trigger(TASK_TIME_TRIGGER_ONCE, 2031, 5, 17, 9, 30);
    TASK_TRIGGER daily = Trigger(TASK_TIME_TRIGGER_DAILY, 2030, 1, 2, 18, 45);
    daily.Type.Daily.DaysInterval = 3;
    TASK_TRIGGER weekly = Trigger(TASK_TIME_TRIGGER_WEEKLY, 2030, 2, 3, 7, 15);
    weekly.Type.Weekly.WeeksInterval = 2;
    weekly.Type.Weekly.rgfDaysOfTheWeek = TASK_MONDAY | TASK_FRIDAY;
    TASK_TRIGGER monthly = Trigger(TASK_TIME_TRIGGER_MONTHLYDATE, 2030, 3, 4, 8, 0);
    // Bit n-1 stands for day n of the month.
    monthly.Type.MonthlyDate.rgfDays = 1u | (1u << 14) | (1u << 30); // 1, 15, 31
    monthly.Type.MonthlyDate.rgfMonths = TASK_JANUARY | TASK_JULY;
    TASK_TRIGGER logon = Trigger(TASK_EVENT_TRIGGER_AT_LOGON, 2030, 4, 5, 0, 0);
    const std::pair<const char*, TASK_TRIGGER> kinds[] = {
        {"once", once}, {"daily", daily}, {"weekly", weekly}, {"monthly", monthly}, {"logon", logon}};

    Open();
    std::vector<TASK_TRIGGER> expected;
    // No row is chosen, so each pass adds a new schedule. The stored count and the list rows grow
    // by one each time, up to five, and the newest is last in both.
    for (const auto& [kind, trigger] : kinds) {
        // A new schedule of the kind, set in the editor and stored.
        Manage([&, kind = kind, trigger = trigger](HWND dialog) {
            Editor(dialog).Show(trigger);
            // Show followed by Collect must give the trigger back unchanged before OK stores it.
            EXPECT_TRUE(SameTrigger(Editor(dialog).Collect(), trigger)) << kind;
            ExpectShot(CaptureClient(dialog), L"settings", L"editor", FromUtf8(kind));
            ExpectSoundLayout(dialog);
            Click(Control(dialog, IDOK));
        });
        expected.push_back(trigger);
        const std::vector<TASK_TRIGGER> stored = Stored();
        ASSERT_EQ(stored.size(), expected.size()) << kind;
        EXPECT_TRUE(SameTrigger(stored.back(), trigger)) << kind;
        ASSERT_EQ(ListCount(), static_cast<int>(expected.size()));
        // Each list row shows the same text that TriggerText makes for the stored schedule.
        EXPECT_EQ(ListText(ListCount() - 1), TriggerText(trigger)) << kind;
    }
    ExpectShot(CaptureClient(hostWindow), L"settings", L"schedule", L"five-kinds");
    ExpectSoundLayout(hostWindow);

    // Chosen in the list, a stored schedule opens in the editor as it was stored.
    for (int row = 0; row < static_cast<int>(expected.size()); ++row) {
        ::SendMessageW(List(), LB_SETCURSEL, static_cast<WPARAM>(row), 0);
        Manage([&](HWND dialog) {
            EXPECT_TRUE(SameTrigger(Editor(dialog).Collect(), expected[row])) << row;
            Click(Control(dialog, IDCANCEL));
        });
    }
    EXPECT_EQ(Stored().size(), expected.size());
}

TEST_F(SchedulerPageTest, ImpossibleSchedulesAreRefusedInTheEditor)
{
    TASK_TRIGGER february31 = Trigger(TASK_TIME_TRIGGER_MONTHLYDATE, 2030, 1, 1, 8, 0);
    // Bit 30 is day 31, and February alone is chosen, so the schedule can never run.
    february31.Type.MonthlyDate.rgfDays = 1u << 30;
    february31.Type.MonthlyDate.rgfMonths = TASK_FEBRUARY;
    TASK_TRIGGER everyZeroDays = Trigger(TASK_TIME_TRIGGER_DAILY, 2030, 1, 1, 8, 0);
    TASK_TRIGGER noWeekday = Trigger(TASK_TIME_TRIGGER_WEEKLY, 2030, 1, 1, 8, 0);
    // The weekly interval is set but no weekday is ticked.
    noWeekday.Type.Weekly.WeeksInterval = 1;
    const std::pair<const char*, TASK_TRIGGER> cases[] = {
        {"31 February", february31}, {"every 0 days", everyZeroDays}, {"no weekday", noWeekday}};
    Open();
    for (const auto& [name, trigger] : cases) {
        Manage([&, name = name, trigger = trigger](HWND dialog) {
            Editor(dialog).Show(trigger);
            Click(Control(dialog, IDOK));
            // OK on an impossible schedule keeps the editor open. Its problem line shows the same
            // reason that ValidateTrigger gives for the trigger.
            EXPECT_TRUE(::IsWindowVisible(dialog)) << name << ": the editor stays open";
            std::wstring reason;
            EXPECT_FALSE(ValidateTrigger(trigger, &reason));
            EXPECT_EQ(Editor(dialog).ProblemText(), GetText(L"TE_PROBLEM", {{L"REASON", reason}})) << name;
            if (std::string(name) == "31 February")
                ExpectShot(CaptureClient(dialog), L"settings", L"editor", L"refused");
            ExpectSoundLayout(dialog);
            Click(Control(dialog, IDCANCEL));
        });
        // No refused schedule leaves a task behind.
        EXPECT_FALSE(TaskExists(TaskName())) << name;
    }
}

TEST_F(SchedulerPageTest, DeleteRemovesTheChosenOfTwoEqualSchedules)
{
    // Log-on schedules read alike whatever their first day.
    const TASK_TRIGGER first = Trigger(TASK_EVENT_TRIGGER_AT_LOGON, 2030, 1, 1, 0, 0);
    const TASK_TRIGGER second = Trigger(TASK_EVENT_TRIGGER_AT_LOGON, 2030, 6, 6, 0, 0);
    MakeTask({first, second});
    Open();
    ASSERT_EQ(ListCount(), 2);
    // Both rows read the same, so deleting the second one proves that deletion goes by position
    // and not by text.
    EXPECT_EQ(ListText(0), ListText(1));

    ::SendMessageW(List(), LB_SETCURSEL, 1, 0);
    // A No answer to the confirmation must keep both schedules.
    boxAnswer = IDNO;
    Click(DeleteButton());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, GetText(L"MS_CONFIRM"));
    EXPECT_EQ(Stored().size(), 2u) << "No keeps both";

    ::SendMessageW(List(), LB_SETCURSEL, 1, 0);
    boxAnswer = IDYES;
    Click(DeleteButton());
    const std::vector<TASK_TRIGGER> left = Stored();
    ASSERT_EQ(left.size(), 1u);
    // After Yes, only the first schedule is left, matched by its begin date.
    EXPECT_TRUE(SameTrigger(left[0], first)) << "the second row's schedule went";

    // The last one takes the task with it; the list says none is set.
    Click(DeleteButton()); // the only row counts as chosen
    // Deleting the last schedule removes the whole task, and the list goes back to the "not set"
    // row.
    EXPECT_FALSE(TaskExists(TaskName()));
    EXPECT_EQ(ListText(0), GetText(L"MS_NOTACTIVATE"));
    EXPECT_FALSE(IsEnabled(DeleteButton()));
}

TEST_F(SchedulerPageTest, NoChoiceAmongTwoDisablesDelete)
{
    MakeTask({Trigger(TASK_EVENT_TRIGGER_AT_LOGON, 2030, 1, 1, 0, 0),
              Trigger(TASK_TIME_TRIGGER_ONCE, 2031, 1, 1, 10, 0)});
    Open();
    // Delete starts enabled with rows but none chosen. Clicking it asks nothing and disables it
    // until a row is chosen.
    EXPECT_TRUE(IsEnabled(DeleteButton()));
    Click(DeleteButton());
    EXPECT_TRUE(boxes.empty()) << "nothing chosen, nothing asked";
    EXPECT_FALSE(IsEnabled(DeleteButton()));
    EXPECT_EQ(Stored().size(), 2u);
    ExpectShot(CaptureClient(hostWindow), L"settings", L"schedule", L"delete-disabled");

    // Choosing a row enables it again.
    ::SetFocus(List());
    // The Down key picks a row in the list, and that is enough to enable Delete again.
    PressKey(VK_DOWN);
    EXPECT_TRUE(IsEnabled(DeleteButton()));
}

TEST_F(SchedulerPageTest, SchedulerFailuresShowTheSystemsReason)
{
    MakeTask({Trigger(TASK_EVENT_TRIGGER_AT_LOGON, 2030, 1, 1, 0, 0)});
    Open();
    const std::wstring expected =
        GetText(L"MS_ERROR", {{L"REASON", ExceptionText(CErrorCodeException(kInjectedFailure, ERRKIND_HRESULT))}});
    {
        ScopedFailingTaskWrites failing(false, true);
        Click(DeleteButton()); // deleting the last schedule deletes the task
    }
    // Two boxes: the confirmation first, then the error with the injected HRESULT's reason. The
    // schedule stays stored.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, expected);
    EXPECT_EQ(Stored().size(), 1u);

    // A save refused in the editor: the reason there, the editor stays, nothing changes.
    {
        ScopedFailingTaskWrites failing(true, false);
        Manage([&](HWND dialog) {
            TASK_TRIGGER daily = Trigger(TASK_TIME_TRIGGER_DAILY, 2030, 1, 1, 8, 0);
            daily.Type.Daily.DaysInterval = 1;
            Editor(dialog).Show(daily);
            Click(Control(dialog, IDOK));
            // A failed save in the editor keeps it open. Cancel then leaves the one stored
            // schedule as it was.
            EXPECT_TRUE(::IsWindowVisible(dialog));
            Click(Control(dialog, IDCANCEL));
        });
    }
    // The editor's failure adds a third box with the same reason text.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].text, expected);
    EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(SchedulerPageTest, UnreadableSchedulesAreSaidInTheListWithoutABox)
{
    // Without the installation's program name the program's tasks are unknown.
    Installation().ProgramName.clear();
    Open();
    ASSERT_EQ(ListCount(), 1);
    EXPECT_EQ(ListText(0).rfind(GetText(L"MS_READ_ERROR", {{L"REASON", L""}}), 0), 0u) << ToUtf8(ListText(0));
    EXPECT_GT(ListText(0).size(), GetText(L"MS_READ_ERROR", {{L"REASON", L""}}).size()) << "with the reason";
    EXPECT_FALSE(IsEnabled(DeleteButton()));
    EXPECT_TRUE(boxes.empty());
    Click(Control(page.Handle(), IDC_MS_MANAGE));
    ASSERT_EQ(boxes.size(), 1u) << "the action's failure is a box";
    EXPECT_EQ(boxes[0].text.rfind(GetText(L"MS_ERROR", {{L"REASON", L""}}), 0), 0u);
    // The program name is put back so later tests find their tasks.
    Installation().ProgramName = L"KvSettingsUi";
}

TEST_F(SchedulerPageTest, SchedulesOfOtherProgramsAreListedAndKept)
{
    TASK_TRIGGER byWeekday = Trigger(TASK_TIME_TRIGGER_MONTHLYDOW, 2030, 1, 1, 6, 0);
    byWeekday.Type.MonthlyDOW.wWhichWeek = TASK_SECOND_WEEK;
    byWeekday.Type.MonthlyDOW.rgfDaysOfTheWeek = TASK_TUESDAY;
    // 0xFFF sets all twelve month bits, so the second Tuesday of every month.
    byWeekday.Type.MonthlyDOW.rgfMonths = 0xFFF;
    TASK_TRIGGER repeated = Trigger(TASK_TIME_TRIGGER_DAILY, 2030, 1, 1, 6, 0);
    repeated.Type.Daily.DaysInterval = 1;
    repeated.MinutesInterval = 60;
    // Runs hourly for four hours from 06:00 each day.
    repeated.MinutesDuration = 240;
    MakeTask({byWeekday, repeated});
    Open();
    ASSERT_EQ(ListCount(), 2);
    EXPECT_EQ(ListText(0), TriggerText(byWeekday));

    // The editor shows the other kind but changes nothing of it.
    ::SendMessageW(List(), LB_SETCURSEL, 0, 0);
    Manage([&](HWND dialog) {
        // A monthly day-of-week schedule is one the editor does not make. It is shown with the
        // foreign notice and the kind locked, and OK stores it unchanged.
        EXPECT_EQ(Editor(dialog).ProblemText(), GetText(L"TE_FOREIGN"));
        EXPECT_FALSE(IsEnabled(Control(dialog, IDC_TE_TYPE)));
        ExpectShot(CaptureClient(dialog), L"settings", L"editor", L"other-program");
        ExpectSoundLayout(dialog);
        Click(Control(dialog, IDOK));
    });
    // A new time on the repeated schedule keeps its repetition.
    ::SendMessageW(List(), LB_SETCURSEL, 1, 0);
    Manage([&](HWND dialog) {
        TASK_TRIGGER later = Editor(dialog).Collect();
        later.wStartHour = 9;
        // Only the hour is changed. The repetition interval and duration must survive the save, as
        // the check below compares all of them.
        Editor(dialog).Show(later);
        Click(Control(dialog, IDOK));
    });
    const std::vector<TASK_TRIGGER> stored = Stored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_TRUE(SameTrigger(stored[0], byWeekday));
    TASK_TRIGGER expected = repeated;
    expected.wStartHour = 9;
    EXPECT_TRUE(SameTrigger(stored[1], expected));
}

TEST_F(SchedulerPageTest, PageAndEditorWorkByKeyboardAlone)
{
    Open();
    ::SetFocus(List());
    PressKey(VK_TAB);
    // One Tab from the list reaches Manage, and Space on it opens the editor.
    EXPECT_EQ(::GetFocus(), Control(page.Handle(), IDC_MS_MANAGE));
    ExpectShot(CaptureClient(hostWindow), L"settings", L"schedule", L"keyboard-focus");
    DriveModal(IDC_TE_TYPE, [&] { PressKey(VK_SPACE); }, [&](HWND dialog) {
        // The new schedule: kind by the arrow keys (Daily -> Weekly), the
        // interval typed, Monday ticked, then Enter.
        HWND kind = Control(dialog, IDC_TE_TYPE);
        ::SetFocus(kind);
        PressKey(VK_DOWN);
        // A new schedule starts as Daily, so one Down key gives Weekly.
        EXPECT_EQ(::SendMessageW(kind, CB_GETCURSEL, 0, 0), static_cast<LRESULT>(ScheduleKind::Weekly));
        ::SetFocus(Control(dialog, IDC_TE_EVERY));
        ::SendMessageW(Control(dialog, IDC_TE_EVERY), EM_SETSEL, 0, -1);
        PressKey('2');
        // Tab from the interval reaches the weekday boxes (past the spin).
        ::SetFocus(Control(dialog, IDC_TE_WEEKDAY_FIRST + 1));
        PressKey(VK_SPACE);
        ExpectShot(CaptureClient(dialog), L"settings", L"editor", L"keyboard");
        PressKey(VK_RETURN);
    });
    Pump(20);
    const std::vector<TASK_TRIGGER> stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].TriggerType, TASK_TIME_TRIGGER_WEEKLY);
    EXPECT_EQ(stored[0].Type.Weekly.WeeksInterval, 2);
    EXPECT_EQ(stored[0].Type.Weekly.rgfDaysOfTheWeek, TASK_MONDAY);
    // The start hour was never touched, so 12 is the hour a new schedule starts with.
    EXPECT_EQ(stored[0].wStartHour, 12);

    // Delete by keyboard: Tab to it, Space, the question answered.
    ::SetFocus(List());
    PressKey(VK_TAB);
    // Two Tabs from the list reach Delete: the list, then Manage, then Delete.
    PressKey(VK_TAB);
    EXPECT_EQ(::GetFocus(), DeleteButton());
    PressKey(VK_SPACE);
    // The confirmation gets the fixture's answer. The task being gone shows that the answer let
    // the deletion go ahead.
    EXPECT_FALSE(TaskExists(TaskName()));
}

} // namespace
