#pragma once
// The schedule page: the schedules of the scheduled scan (the task that
// starts the program with "-t"), Manage to add or change one in the
// schedule editor, Delete for the chosen one. Schedules other programs put
// on the task are listed and kept. Scheduler failures are shown with the
// system's reason.
#include "ui/Label.h"
#include "ui/MainTabWithHeaderIcon.h"
#include "ui/XPButton.h"
#include "app/ProgramTasks.h"
#include <vector>

class CSchedulerPage : public CMainTabWithHeaderIcon {
public:
    CSchedulerPage();

    // Reads the schedules again into the list.
    void Refresh();
    // Creates the task when missing, runs the editor over it, and deletes
    // the task when it is left without a schedule.
    void Manage();
    // Deletes the chosen schedule after the question.
    void DeleteSchedule();

    // The schedules listed; empty when the list shows that none is set.
    const std::vector<ScheduleLine>& Lines() const noexcept { return m_lines; }

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    void OnShowing() override;

private:
    void ShowError(const std::wstring& reason);
    // The list row to act on: the selection, else the only row; -1 for none.
    int ChosenRow() const;

    std::vector<ScheduleLine> m_lines;
    CLabel m_heading;
    CLabel m_info;
    CXPButton m_manage;
    CXPButton m_delete;
};
