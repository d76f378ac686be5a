#pragma once
// The schedule editor: one schedule of the scheduled scan at a time, chosen
// from the task's schedules or a new one. It makes schedules that run once,
// every n days, on chosen weekdays every n weeks, on chosen dates of chosen
// months, or at log-on, each from a start date and time. A schedule of
// another kind (made by another program) is shown and kept as it is, and
// what the editor does not show of a schedule (repetition, end date) stays.
// Nothing is stored that ValidateTrigger refuses.
#include "ui/BaseDlg.h"
#include "app/TaskScheduler.h"
#include <functional>
#include <optional>
#include <vector>

// The kinds of schedule the editor makes, in the order it offers them.
enum class ScheduleKind { Once, Daily, Weekly, Monthly, Logon };
// The editor's kind of a trigger; none for kinds it does not make.
std::optional<ScheduleKind> ScheduleKindOf(const TASK_TRIGGER& trigger);

class CTriggerEditorDlg : public CBaseDlg {
public:
    // `selected`: the index of the schedule to show first; -1 for a new one.
    // `save` writes the task after a schedule was set (throws on failure).
    CTriggerEditorDlg(HWND owner, CTask& task, int selected, std::function<void()> save);

    // The index of the schedule the editor stored; -1 when it stored none.
    int StoredIndex() const noexcept { return m_stored; }
    // The fields the editor shows now, as it would store them.
    TASK_TRIGGER Collect() const;
    // Sets what the editor shows (tests, and the choice of a schedule).
    void Show(const TASK_TRIGGER& trigger);
    // The text shown when a schedule cannot be stored (empty when none).
    std::wstring ProblemText() const;

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void SetTexts();
    void FillSchedules();
    void ChooseSchedule(int item);
    void ShowKindControls();
    std::optional<ScheduleKind> ChosenKind() const;
    void Accept();
    void SetProblem(const std::wstring& text);

    CTask& m_task;
    std::function<void()> m_save;
    std::vector<TASK_TRIGGER> m_triggers;
    int m_selected;
    int m_current = -1;      // the schedule shown; -1 a new one
    TASK_TRIGGER m_base{};   // what the shown schedule was, for the fields not shown
    bool m_foreign = false;  // the shown schedule is of a kind the editor does not make
    int m_stored = -1;
};
