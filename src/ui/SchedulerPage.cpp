/*
 * Shows the scheduled scan's schedules in a list box and lets the user edit or remove them through
 * the task scheduler. Refresh reads the schedule lines into m_lines and mirrors them row for row
 * in the list, so a list row index is also an index into m_lines. Manage and DeleteSchedule both
 * rely on that mapping and end with Refresh, so the list matches what is stored. Scheduler
 * failures are caught, logged and shown through ShowError, except in Refresh, which writes the
 * reason into the list instead.
 */
#include "ui/SchedulerPage.h"
#include "ui/SettingsMessageBox.h"
#include "ui/TriggerEditorDlg.h"
#include "config/LocalizationKelvane.h"
#include "base/LoggingExceptions.h"
#include "logs/DebuggingLog.h"
#include "dialogs/SchedulerPageIds.h"

namespace {

constexpr COLORREF kTextColor = RGB(0x10, 0x20, 0x50);
// 80 tenths of a point gives 8-point labels.
constexpr int kLabelPointSize = 80; // tenths of a point

// Keeps the label's own face name, so only the size and colour change.
void StyleLabel(CLabel& label)
{
    label.SetStyle(true, label.Font().lfFaceName, kLabelPointSize, kTextColor, 0);
}

} // namespace

CSchedulerPage::CSchedulerPage()
    : CMainTabWithHeaderIcon(IDD_SCHEDULER_PAGE, L"pgScheduler", L"IMG_BKGND_SCHEDULE", L"IMG_LOGO_SCHEDULE")
{
}

bool CSchedulerPage::OnInit()
{
    SetHeaderText(GetText(L"MS_HEAD"));
    Bind(m_heading, IDC_MS_HEADING, L"lblHeading");
    Bind(m_info, IDC_MS_TEXT_INFO, L"lblTextInfo");
    Bind(m_manage, IDC_MS_MANAGE, L"btnManage");
    Bind(m_delete, IDC_MS_DELETE, L"btnDelete");
    StyleLabel(m_heading);
    StyleLabel(m_info);
    m_heading.SetText(GetText(L"MS_AT"));
    m_info.SetText(GetText(L"MS_INFO"));
    m_manage.SetText(GetText(L"MS_MANAGE"));
    m_delete.SetText(GetText(L"DELETE"));
    // The list is filled before the base class finishes initialising, so the first showing already
    // has the rows or the read error.
    Refresh();
    return CMainTabWithHeaderIcon::OnInit();
}

void CSchedulerPage::OnShowing()
{
    // Another program (or KelvaneCmd) may have changed the schedules meanwhile.
    Refresh();
}

void CSchedulerPage::Refresh()
{
    std::vector<ScheduleLine> lines;
    std::wstring failure;
    try {
        lines = ScheduledScanLines(CurrentProgramTaskContext());
    } catch (...) {
        failure = CurrentExceptionText();
    }
    // m_lines is replaced even when the read throws; it is then empty, so Delete is disabled and
    // ChosenRow finds nothing.
    m_lines = std::move(lines);
    CListBoxControl list(m_hwnd, IDC_MS_LIST);
    // Clearing first drops the rows and their item data from the last read.
    list.Clear();
    // A failed read says so in the list: it also happens while the page is
    // made, when no box may interrupt.
    if (!failure.empty()) {
        LogFailure(GetRootBatch().get(), L"The scheduled scan could not be read: " + failure);
        list.Add(GetText(L"MS_READ_ERROR", {{L"REASON", failure}}));
    } else if (m_lines.empty()) {
        // The placeholder row gets no item data and lies outside m_lines, so ChosenRow never
        // returns it: with no lines, a selected placeholder at row 0 fails the bounds test, and
        // the one-row rule needs exactly one line.
        list.Add(GetText(L"MS_NOTACTIVATE"));
    }
    // Each row's item data is its index in m_lines; for three lines, rows 0, 1 and 2 carry 0, 1
    // and 2.
    for (size_t row = 0; row < m_lines.size(); ++row)
        list.SetItemData(list.Add(m_lines[row].text), static_cast<LPARAM>(row));
    // The rows keep the task's order: a sorted box would part row and trigger.
    m_delete.Enable(!m_lines.empty());
}

void CSchedulerPage::ShowError(const std::wstring& reason)
{
    LogFailure(GetRootBatch().get(), L"The scheduled scan could not be changed: " + reason);
    SettingsMessageBox(m_hwnd, GetText(L"MS_ERROR", {{L"REASON", reason}}), MB_OK | MB_ICONERROR);
}

// Example: with one line and no selection, Selection gives -1, so row 0 is chosen; with three
// lines and no selection, the result is -1.
int CSchedulerPage::ChosenRow() const
{
    const int selected = CListBoxControl(m_hwnd, IDC_MS_LIST).Selection();
    if (selected >= 0 && selected < static_cast<int>(m_lines.size()))
        return selected;
    return m_lines.size() == 1 ? 0 : -1;
}

void CSchedulerPage::Manage()
{
    try {
        const ProgramTaskContext context = CurrentProgramTaskContext();
        const std::wstring name = ScheduledScanTaskName(context);
        CTaskScheduler scheduler;
        std::optional<CTask> task = scheduler.GetTask(name);
        // created records that the task did not exist yet, so the editor's save callback registers
        // it under the name with SaveNewTask instead of saving an existing task.
        const bool created = !task;
        if (created)
            task = NewScheduledScanTask(scheduler, context);
        const int row = CListBoxControl(m_hwnd, IDC_MS_LIST).Selection();
        // selected is the trigger index stored with the line, not the list row; it is -1 when no
        // valid row is selected.
        const int selected = row >= 0 && row < static_cast<int>(m_lines.size()) ? m_lines[row].index : -1;
        auto save = [&] {
            if (created)
                SaveNewTask(scheduler, name, *task);
            else
                task->Save();
        };
        // The editor is modal over the main window: nothing else can change meanwhile.
        CTriggerEditorDlg editor(::GetAncestor(m_hwnd, GA_ROOT), *task, selected, save);
        // A DoModal result of -1 is turned into an exception so that it reaches ShowError with the
        // system's last error.
        if (editor.DoModal() == -1)
            throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32, L"The schedule editor could not be shown");
        // A task with no schedule would never run: it does not stay.
        std::optional<CTask> stored = scheduler.GetTask(name);
        // The task is read back by name after the editor, so the check sees what was actually
        // stored.
        if (stored && stored->TriggerCount() == 0)
            scheduler.DeleteTask(name);
    } catch (...) {
        ShowError(CurrentExceptionText());
    }
    // Refresh runs after success and failure alike, so the list shows the stored state either way.
    Refresh();
}

void CSchedulerPage::DeleteSchedule()
{
    const int row = ChosenRow();
    if (row < 0) {
        // Two or more schedules and none chosen: nothing to ask about.
        if (m_lines.size() > 1)
            CListBoxControl(m_hwnd, IDC_MS_LIST).Focus();
        // Delete stays disabled until a selection change enables it again through OnCommand.
        m_delete.Enable(false);
        return;
    }
    if (SettingsMessageBox(m_hwnd, GetText(L"MS_CONFIRM"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The trigger index and text both go to the delete call; a false result is reported with the
    // MS_CHANGED text rather than an exception reason.
    const ScheduleLine line = m_lines[static_cast<size_t>(row)];
    try {
        // By the row's trigger: equal texts name different triggers.
        if (!DeleteScheduledScanTrigger(line.index, line.text, CurrentProgramTaskContext()))
            ShowError(GetText(L"MS_CHANGED"));
    } catch (...) {
        ShowError(CurrentExceptionText());
    }
    Refresh();
}

// Each of the page's own control ids is claimed with true whatever the notification code, so only
// clicks and selection changes act; other ids go to the base class.
bool CSchedulerPage::OnCommand(int id, int code, HWND control)
{
    switch (id) {
    case IDC_MS_MANAGE:
        if (code == BN_CLICKED)
            Manage();
        return true;
    case IDC_MS_DELETE:
        if (code == BN_CLICKED)
            DeleteSchedule();
        return true;
    case IDC_MS_LIST:
        // A selection change re-enables Delete after DeleteSchedule disabled it for lack of a
        // choice.
        if (code == LBN_SELCHANGE)
            m_delete.Enable(!m_lines.empty());
        return true;
    default:
        return CMainTabWithHeaderIcon::OnCommand(id, code, control);
    }
}
