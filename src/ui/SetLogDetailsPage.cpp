/*
 * Lists the scan log files of the logs folder as rows of date and file name, and lets the user
 * open, delete or browse them. ListLogFiles walks the folder and LogFileRowFromName turns each
 * suitable name into a row; Refill puts those rows into the list view on init and on each showing.
 * Actions read the file name back from the second column and join it to LogsFolder, so the folder
 * must resolve the same way when the list is filled and when a row is used. Message boxes are
 * owned by the page's top-level window through Owner.
 */
#include "ui/SetLogDetailsPage.h"
#include "ui/Dpi.h"
#include "ui/PageShell.h"
#include "config/DataFolders.h"
#include "config/LocalizationKelvane.h"
#include "logs/ScanLog.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "dialogs/SetLogDetailsPageIds.h"

namespace {

// Pixels at 96 DPI. The date needs far less than the name: with the date
// 300 wide the names were cut on a page of this size.
constexpr int kDateColumnWidth = 180;
constexpr int kNameColumnWidth = 250;
// Labels that OnMessage paints with a transparent background.
constexpr int kLabels[] = {IDC_LD_TEXT_INFO};

} // namespace

// An optional LOGS_ prefix, in any case, is dropped and the rest is split at each underscore;
// exactly seven parts are required, the first six becoming the date and time and the seventh being
// ignored. Example: LOGS_a_b_c_d_e_f_g gives "a-b-c, d:e:f", while a name with one more underscore
// makes eight parts and is rejected.
bool LogFileRowFromName(const std::wstring& fileName, LogFileRow& row)
{
    constexpr std::wstring_view prefix = L"LOGS_";
    std::wstring rest = fileName;
    if (rest.size() >= prefix.size() && EqualsNoCase(std::wstring_view(rest).substr(0, prefix.size()), prefix))
        rest.erase(0, prefix.size());
    std::vector<std::wstring> parts;
    for (size_t start = 0;;) {
        const size_t end = rest.find(L'_', start);
        // npos as the length takes the rest of the string for the last part; empty parts between
        // adjacent underscores still count.
        parts.push_back(rest.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    if (parts.size() != 7)
        return false;
    row.dateTime = parts[0] + L"-" + parts[1] + L"-" + parts[2] + L", " + parts[3] + L":" + parts[4] + L":" + parts[5];
    // The full name, prefix included, is kept so it can be joined to the folder later.
    row.fileName = fileName;
    return true;
}

std::vector<LogFileRow> ListLogFiles(const std::wstring& folder)
{
    std::vector<LogFileRow> rows;
    WIN32_FIND_DATAW found{};
    // A search that cannot start, such as one for a missing folder, yields no rows.
    UniqueFind search(::FindFirstFileW((folder + L"\\*.*").c_str(), &found));
    if (!search)
        return rows;
    do {
        // Directories and zero-byte files are skipped, as are names that do not parse, so the list
        // shows only non-empty files with the expected name shape.
        const bool empty = found.nFileSizeLow == 0 && found.nFileSizeHigh == 0;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || empty)
            continue;
        LogFileRow row;
        if (LogFileRowFromName(found.cFileName, row))
            rows.push_back(std::move(row));
    } while (::FindNextFileW(search.get(), &found));
    return rows;
}

CSetLogDetailsPage::CSetLogDetailsPage()
    : CMainTabWithHeaderIcon(IDD_SET_LOG_DETAILS_PAGE, L"pgLogDetails", L"IMG_BKGND_LOGDETAILS",
                             L"IMG_LOGO_LOGDETAILS")
{
    SetHeaderText(GetText(L"LD_HEAD"));
}

std::wstring CSetLogDetailsPage::LogsFolder()
{
    const std::wstring& folder = ScanLogFolder();
    // With no log folder set, the LOGS subfolder of the installed data folder is used.
    return folder.empty() ? InstalledDataFolder() + L"\\LOGS" : folder;
}

bool CSetLogDetailsPage::OnInit()
{
    Bind(m_delete, IDC_LD_DELETE, L"btnDelete");
    Bind(m_openFolder, IDC_LD_OPEN_FOLDER, L"btnOpenFolder");
    m_delete.SetText(GetText(L"DELETE"));
    m_openFolder.SetText(GetText(L"GOTOFOLDER"));
    CControl(m_hwnd, IDC_LD_TEXT_INFO).SetText(GetText(L"LD_INFO"));

    HWND list = Item(IDC_LD_LIST);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FLATSB | LVS_EX_ONECLICKACTIVATE | LVS_EX_GRIDLINES |
                                                LVS_EX_FULLROWSELECT);
    AddListColumn(list, 0, GetText(L"LD_DATETIME"), kDateColumnWidth);
    AddListColumn(list, 1, GetText(L"LD_FILENAME"), kNameColumnWidth);
    FillLastListColumn(list);
    Refill();
    return true;
}

void CSetLogDetailsPage::OnShowing()
{
    if (m_hwnd)
        Refill();
}

void CSetLogDetailsPage::Refill()
{
    HWND list = Item(IDC_LD_LIST);
    ListView_DeleteAllItems(list);
    int row = 0;
    // Rows go in the order the folder search returns them.
    for (LogFileRow& log : ListLogFiles(LogsFolder())) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = log.dateTime.data();
        const int at = ListView_InsertItem(list, &item);
        // A failed insert leaves row unchanged, so the next file takes that position.
        if (at < 0)
            continue;
        ListView_SetItemText(list, at, 1, log.fileName.data());
        ++row;
    }
}

HWND CSetLogDetailsPage::Owner() const
{
    // Boxes are owned by the page's top-level window rather than by the child page.
    return ::GetAncestor(m_hwnd, GA_ROOT);
}

bool CSetLogDetailsPage::OnCommand(int id, int code, HWND)
{
    switch (id) {
    case IDC_LD_DELETE:
        if (code == BN_CLICKED)
            OnDelete();
        return true;
    case IDC_LD_OPEN_FOLDER:
        if (code == BN_CLICKED)
            OnOpenFolder();
        return true;
    default:
        return false;
    }
}

bool CSetLogDetailsPage::OnNotify(const NMHDR& header, LRESULT& result)
{
    if (header.idFrom != IDC_LD_LIST || header.code != NM_DBLCLK)
        return false;
    // For a double click away from any item, iItem is -1, which OpenRow ignores.
    OpenRow(reinterpret_cast<const NMITEMACTIVATE&>(header).iItem);
    result = 0;
    return true;
}

bool CSetLogDetailsPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    return message == WM_CTLCOLORSTATIC &&
           TransparentLabelColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), kLabels, result);
}

void CSetLogDetailsPage::OpenRow(int row)
{
    if (row < 0)
        return;
    // The path is rebuilt from the folder and the name in column 1.
    OpenInNotepad(Owner(), LogsFolder() + L"\\" + ListCellText(Item(IDC_LD_LIST), row, 1));
}

void CSetLogDetailsPage::OnDelete()
{
    HWND list = Item(IDC_LD_LIST);
    // An empty list and a missing selection each get their own notice before the confirmation is
    // asked.
    if (ListView_GetItemCount(list) == 0) {
        ShowPageMessage(Owner(), GetText(L"LD_NOITEMS"), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (ListView_GetSelectedCount(list) == 0) {
        ShowPageMessage(Owner(), GetText(L"LD_SELECTONE"), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (ShowPageMessage(Owner(), GetText(L"LD_CONFIRM"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const std::wstring folder = LogsFolder();
    int deleted = 0;
    std::vector<std::wstring> kept;
    // Rows are walked from the bottom so that deleting one never shifts the rows still to visit; a
    // failed delete keeps its row.
    for (int row = ListView_GetItemCount(list) - 1; row >= 0; --row) {
        if (!(ListView_GetItemState(list, row, LVIS_SELECTED) & LVIS_SELECTED))
            continue;
        const std::wstring name = ListCellText(list, row, 1);
        if (::DeleteFileW((folder + L"\\" + name).c_str())) {
            ListView_DeleteItem(list, row);
            ++deleted;
        } else {
            // Inserting at the front restores top-to-bottom order, since the loop runs upward.
            kept.insert(kept.begin(), name);
        }
    }
    // Any failure is reported with the kept names, one per line, even if other files were deleted;
    // success is shown only when every selected file was removed.
    if (!kept.empty())
        ShowPageMessage(Owner(), GetText(L"LD_NOTDELETED") + L"\n\n" + Join(kept, L"\n"), MB_OK | MB_ICONWARNING);
    else if (deleted > 0)
        ShowPageMessage(Owner(), GetText(L"LD_SUCCESS"), MB_OK | MB_ICONINFORMATION);
}

void CSetLogDetailsPage::OnOpenFolder()
{
    OpenFolder(Owner(), LogsFolder(), InstalledDataFolder());
}
