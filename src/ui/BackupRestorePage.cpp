/*
 * Runs the restore page. It lists the backup folder; for Restore or Delete it finds the selected
 * backup's place in the folder's own list, asks for confirmation and hands the folder, that list
 * and the place to a CBackupWorker thread. While the worker runs, SetWorking disables the page's
 * controls and marks the main window busy, and Refill is skipped on showing. The thread's done
 * message, matched against the worker still held, leads to OnWorkerDone, which lists the folder
 * again and reports the outcome; closing the window waits for the thread instead.
 */
#include "ui/BackupRestorePage.h"
#include "ui/Dpi.h"
#include "ui/MainWindow.h"
#include "ui/PageShell.h"
#include "backup/BackupSet.h"
#include "backup/Restore.h"
#include "base/BaseThread.h"
#include "base/LoggingExceptions.h"
#include "base/Text.h"
#include "config/DataFolders.h"
#include "config/LocalizationKelvane.h"
#include "logs/ScanLog.h"
#include "dialogs/BackupRestorePageIds.h"
#include <algorithm>

namespace {

constexpr int kNameColumnWidth = 280; // pixels at 96 DPI
constexpr int kDateColumnWidth = 252;
constexpr int kLabels[] = {IDC_RESTORE_TEXT_INFO};
// Entries named in a message box; the rest are counted.
constexpr size_t kEntriesShown = 15;

ListTimeValue SecondsSince1970(const FILETIME& time)
{
    // Example: a FILETIME whose ticks are kEpoch plus 10000000 gives 1 second. The result is the
    // value passed to AddRow for the date column.
    constexpr long long kEpoch = 116444736000000000LL; // 1 January 1970 in 100-ns units since 1601
    const long long ticks = (static_cast<long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return (ticks - kEpoch) / 10000000LL;
}

// One line per entry, the first kEntriesShown of them.
std::wstring EntryLines(const std::vector<std::wstring>& entries)
{
    std::wstring text;
    for (size_t i = 0; i < entries.size() && i < kEntriesShown; ++i)
        text += L"\n" + entries[i];
    // With 20 entries, lines for the first 15 are followed by RESTORE_MORE with COUNT 5.
    if (entries.size() > kEntriesShown)
        text += L"\n" + GetText(L"RESTORE_MORE", {{L"COUNT", static_cast<long long>(entries.size() - kEntriesShown)}});
    return text;
}

bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

// Restores or deletes backups off the interface thread; the page reads the
// results after the done message.
class CBackupWorker : public CBaseThread {
public:
    enum class Job { Restore, Delete };

    // The page's window handle goes to the base thread. The worker owns the folder and rows it is
    // given, so a later re-listing by the page cannot change what it works on.
    CBackupWorker(HWND page, Job job, std::wstring folder, std::vector<BackupRow> rows, size_t chosen)
        : CBaseThread(reinterpret_cast<UINT_PTR>(page)), job(job), m_folder(std::move(folder)),
          m_rows(std::move(rows)), m_chosen(chosen)
    {
    }

    DWORD Run() override
    {
        if (job == Job::Restore) {
            restored = RestoreBackupsDownTo(m_folder, m_rows, m_chosen);
            return 1;
        }
        deleted = DeleteBackupsUpTo(m_folder, m_rows, m_chosen);
        // After deleting, every row from the chosen one onward is reported as not deleted if its
        // .reg file, its .bak file or anything with the bare name still exists.
        for (size_t i = m_chosen; i < m_rows.size(); ++i) {
            const std::wstring base = m_folder + L"\\" + m_rows[i].name;
            if (Exists(base + L".reg") || Exists(base + L".bak") || Exists(base))
                notDeleted.push_back(m_rows[i].name);
        }
        return 1;
    }

    const Job job;
    std::vector<RestoredRow> restored;
    size_t deleted = 0;
    std::vector<std::wstring> notDeleted;

private:
    const std::wstring m_folder;
    const std::vector<BackupRow> m_rows;
    const size_t m_chosen;
};

CBackupRestorePage::CBackupRestorePage()
    : CMainTabWithHeaderIcon(IDD_BACKUP_RESTORE_PAGE, L"pgRestore", L"IMG_BKGND_BACKUPRESTORE", L"IMG_LOGO_RESTORE")
{
    SetHeaderText(GetText(L"RESTORE_HEAD"));
}

CBackupRestorePage::~CBackupRestorePage()
{
    // A running thread is waited for before the page and its worker go away.
    if (m_worker)
        m_worker->Wait();
}

std::wstring CBackupRestorePage::GetLockedMessage() const
{
    return GetText(L"RESTORE_BUSY");
}

bool CBackupRestorePage::OnInit()
{
    Bind(m_restore, IDC_RESTORE_RESTORE, L"btnRestore");
    Bind(m_delete, IDC_RESTORE_DELETE, L"btnDelete");
    Bind(m_openFolder, IDC_RESTORE_OPEN_FOLDER, L"btnOpenFolder");
    m_restore.SetText(GetText(L"RESTORE_RESTORE"));
    m_delete.SetText(GetText(L"DELETE"));
    m_openFolder.SetText(GetText(L"GOTOFOLDER"));
    CControl(m_hwnd, IDC_RESTORE_TEXT_INFO).SetText(GetText(L"RESTORE_INFO"));

    // The list is attached and its columns made before Refill, and sorting is set up after the
    // first fill.
    HWND list = Item(IDC_RESTORE_LIST);
    m_list.Attach(list);
    ListView_SetExtendedListViewStyle(list, LVS_EX_ONECLICKACTIVATE | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    AddListColumn(list, 0, GetText(L"HEAD_BACKUP"), kNameColumnWidth);
    AddListColumn(list, 1, GetText(L"HEAD_DATETIME"), kDateColumnWidth);
    FillLastListColumn(list);
    Refill();
    m_list.SetUpSorting();
    return true;
}

void CBackupRestorePage::OnShowing()
{
    // While a worker runs, the list stays as it is; OnWorkerDone refills it.
    if (m_hwnd && !m_worker)
        Refill();
}

void CBackupRestorePage::Refill()
{
    m_list.DeleteAllRows();
    for (const BackupRow& row : ListBackups(DefaultBackupFolder()))
        m_list.AddRow(row.name, row.createdText, SecondsSince1970(row.created));
    // A column chosen earlier (not -1) is sorted again in the same direction, since the new rows
    // arrive in folder order.
    if (m_list.SortColumn() != -1)
        m_list.SortBy(m_list.SortDirection(), m_list.SortColumn());
}

HWND CBackupRestorePage::Owner() const
{
    return ::GetAncestor(m_hwnd, GA_ROOT);
}

bool CBackupRestorePage::OnCommand(int id, int code, HWND)
{
    if (code != BN_CLICKED)
        return false;
    switch (id) {
    case IDC_RESTORE_RESTORE:
        OnRestore();
        return true;
    case IDC_RESTORE_DELETE:
        OnDelete();
        return true;
    case IDC_RESTORE_OPEN_FOLDER:
        OnOpenFolder();
        return true;
    default:
        return false;
    }
}

bool CBackupRestorePage::OnNotify(const NMHDR& header, LRESULT& result)
{
    if (header.idFrom != IDC_RESTORE_LIST || header.code != NM_DBLCLK)
        return false;
    // NM_DBLCLK carries an NMITEMACTIVATE. A double click off any row gives iItem -1, which
    // OpenRow ignores.
    OpenRow(reinterpret_cast<const NMITEMACTIVATE&>(header).iItem);
    result = 0;
    return true;
}

bool CBackupRestorePage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (message == UM_THREAD_DONE) {
        // Only the done message of the worker still held counts; any other such message is
        // swallowed.
        if (m_worker && wParam == reinterpret_cast<WPARAM>(m_worker.get()))
            OnWorkerDone();
        result = 0;
        return true;
    }
    return message == WM_CTLCOLORSTATIC &&
           TransparentLabelColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), kLabels, result);
}

void CBackupRestorePage::OnFinalMessage()
{
    // The window is gone: its done message can no longer arrive.
    if (m_worker) {
        m_worker->Wait();
        m_worker.reset();
        SetWorking(false);
    }
    CMainTabWithHeaderIcon::OnFinalMessage();
}

void CBackupRestorePage::OpenRow(int row)
{
    if (row < 0)
        return;
    // Opens the backup's .reg file, named after the row's first column, from the backup folder.
    OpenInNotepad(Owner(), DefaultBackupFolder() + L"\\" + ListCellText(m_list.Hwnd(), row, 0) + L".reg");
}

// The list may be sorted by name: the backups are taken by time from the
// folder, so that restoring goes from the newest down to the chosen one and
// deleting takes the chosen one and the older ones only.
bool CBackupRestorePage::ChosenBackup(const wchar_t* noItemsKey, const wchar_t* selectOneKey,
                                      std::vector<BackupRow>& byTime, size_t& chosen)
{
    HWND list = m_list.Hwnd();
    if (ListView_GetItemCount(list) == 0) {
        ShowPageMessage(Owner(), GetText(noItemsKey), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    const int row = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    if (row < 0) {
        ShowPageMessage(Owner(), GetText(selectOneKey), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    const std::wstring name = ListCellText(list, row, 0);
    byTime = ListBackups(DefaultBackupFolder());
    const auto found =
        std::find_if(byTime.begin(), byTime.end(), [&](const BackupRow& r) { return EqualsNoCase(r.name, name); });
    if (found == byTime.end()) {
        Refill(); // gone meanwhile
        return false;
    }
    // Example: with five backups and the selected one third in the folder's list, chosen is 2.
    chosen = static_cast<size_t>(found - byTime.begin());
    return true;
}

void CBackupRestorePage::OnRestore()
{
    std::vector<BackupRow> rows;
    size_t chosen = 0;
    if (!ChosenBackup(L"RESTORE_RESTORE_NOITEMS", L"RESTORE_RESTORE_SELECTONE", rows, chosen))
        return;
    // Restore covers the rows from index 0 to chosen, so chosen 2 means 3 backups. Only a count of
    // one gets the singular question.
    const auto count = static_cast<long long>(chosen) + 1;
    const std::wstring question = count == 1 ? GetText(L"RESTORE_RESTORE_CONFIRMATION")
                                             : GetText(L"RESTORE_RESTORE_CONFIRMATION_N", {{L"COUNT", count}});
    if (ShowPageMessage(Owner(), question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    Start(std::make_unique<CBackupWorker>(m_hwnd, CBackupWorker::Job::Restore, DefaultBackupFolder(), std::move(rows),
                                          chosen));
}

void CBackupRestorePage::OnDelete()
{
    std::vector<BackupRow> rows;
    size_t chosen = 0;
    if (!ChosenBackup(L"RESTORE_REMOVE_NOITEMS", L"RESTORE_REMOVE_SELECTONE", rows, chosen))
        return;
    // Delete covers the rows from chosen to the end: five rows with chosen 2 mean 3 backups.
    const auto count = static_cast<long long>(rows.size() - chosen);
    const std::wstring question = count == 1 ? GetText(L"RESTORE_REMOVE_CONFIRMATION")
                                             : GetText(L"RESTORE_REMOVE_CONFIRMATION_N", {{L"COUNT", count}});
    if (ShowPageMessage(Owner(), question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    Start(std::make_unique<CBackupWorker>(m_hwnd, CBackupWorker::Job::Delete, DefaultBackupFolder(), std::move(rows),
                                          chosen));
}

void CBackupRestorePage::Start(std::unique_ptr<CBackupWorker> worker)
{
    // The controls are disabled before the thread starts. If it cannot start, the worker is
    // dropped and the page is re-enabled at once.
    SetWorking(true);
    m_worker = std::move(worker);
    if (!m_worker->Start()) {
        m_worker.reset();
        SetWorking(false);
    }
}

void CBackupRestorePage::SetWorking(bool working)
{
    // The list and all three buttons share one switch, and the main window's busy flag follows the
    // same value.
    for (int id : {IDC_RESTORE_LIST, IDC_RESTORE_RESTORE, IDC_RESTORE_DELETE, IDC_RESTORE_OPEN_FOLDER})
        ::EnableWindow(Item(id), working ? FALSE : TRUE);
    if (IMainWindow* window = MainWindow())
        window->SetBusy(working);
}

void CBackupRestorePage::OnWorkerDone()
{
    m_worker->Wait();
    // The worker leaves m_worker before any message box, so Working() is false and the page is
    // usable while the results are shown. The local owner keeps the results alive until the end.
    std::unique_ptr<CBackupWorker> worker = std::move(m_worker);
    SetWorking(false);
    Refill();
    if (worker->job == CBackupWorker::Job::Delete) {
        // A list of failures takes precedence over the success note. A delete that removed nothing
        // and left nothing behind shows no message.
        if (!worker->notDeleted.empty())
            ShowPageMessage(Owner(), GetText(L"RESTORE_REMOVE_FAILED") + EntryLines(worker->notDeleted),
                            MB_OK | MB_ICONWARNING);
        else if (worker->deleted > 0)
            ShowPageMessage(Owner(), GetText(L"RESTORE_REMOVE_SUCCESS"), MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The scan's log describes a registry that is no more.
    CloseLog();
    if (IMainWindow* window = MainWindow())
        window->RefreshOverview();
    // Only the first backup whose outcome is incomplete is named, together with its entries that
    // were not restored.
    const auto failed = std::find_if(worker->restored.begin(), worker->restored.end(),
                                     [](const RestoredRow& r) { return !r.outcome.Complete(); });
    if (failed == worker->restored.end()) {
        ShowPageMessage(Owner(), GetText(L"RESTORE_RESTORE_SUCCESS"), MB_OK | MB_ICONINFORMATION);
        return;
    }
    ShowPageMessage(Owner(),
                    GetText(L"RESTORE_RESTORE_FAILED", {{L"BACKUP", failed->name}}) +
                        EntryLines(failed->outcome.notRestored),
                    MB_OK | MB_ICONWARNING);
}

void CBackupRestorePage::OnOpenFolder()
{
    OpenFolder(Owner(), DefaultBackupFolder(), InstalledDataFolder());
}
