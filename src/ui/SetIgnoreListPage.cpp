/*
 * Shows the user's ignore list in a sortable check-box list view, one row per entry with the
 * category name and the ignored text. Each row's item data holds the entry's category number,
 * which OnDelete pairs with the text cell to remove exactly that entry. Refill rebuilds the rows
 * from UserIgnoreList and reapplies the sort in force; it runs on init, on each showing, after an
 * added item and after deletions. Save writes the exclusion lists when entries are deleted and
 * when the page is hidden, and warns only when a changed list could not be written.
 */
#include "ui/SetIgnoreListPage.h"
#include "ui/AddRegItemDlg.h"
#include "ui/Dpi.h"
#include "ui/PageShell.h"
#include "config/LocalizationKelvane.h"
#include "exclusions/ExclusionLists.h"
#include "scan/ScanCategoryTable.h"
#include "dialogs/SetIgnoreListPageIds.h"

namespace {

constexpr int kCategoryColumnWidth = 150; // pixels at 96 DPI
constexpr int kItemsColumnWidth = 300;
// Labels that OnMessage paints with a transparent background.
constexpr int kLabels[] = {IDC_IG_TEXT_INFO};

// Categories outside the table are shown as their number, so an entry with category -1 reads "-1"
// rather than indexing past the table.
std::wstring CategoryName(int category)
{
    if (category < 0 || category >= kProblemCategoryCount)
        return std::to_wstring(category);
    return ScanCategoryTable()[static_cast<size_t>(category)].DisplayName;
}

} // namespace

CSetIgnoreListPage::CSetIgnoreListPage()
    : CMainTabWithHeaderIcon(IDD_SET_IGNORE_LIST_PAGE, L"pgIgnoreList", L"IMG_BKGND_IGNORELIST",
                             L"IMG_LOGO_IGNORELIST")
{
    SetHeaderText(GetText(L"IG_HEAD"));
}

bool CSetIgnoreListPage::OnInit()
{
    Bind(m_add, IDC_IG_ADD_ITEM, L"btnAddItem");
    Bind(m_delete, IDC_IG_DELETE, L"btnDelete");
    m_add.SetText(GetText(L"ADDITEM"));
    m_delete.SetText(GetText(L"DELETE"));
    CControl(m_hwnd, IDC_IG_TEXT_INFO).SetText(GetText(L"IG_INFO"));

    HWND list = Item(IDC_IG_LIST);
    // m_list wraps the dialog's list view and keeps the sort column, direction and per-column
    // comparers that Refill reuses.
    m_list.Attach(list);
    ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_LABELTIP);
    AddListColumn(list, 0, GetText(L"IG_CATEGORY"), kCategoryColumnWidth);
    AddListColumn(list, 1, GetText(L"IG_ITEMS"), kItemsColumnWidth);
    FillLastListColumn(list);
    m_list.SetComparer(0, &NumericComparer::Instance());
    m_list.SetComparer(1, &TextComparerCI::Instance());
    Refill();
    // First order: by category, highest first.
    m_list.HeaderClick(0);
    return true;
}

void CSetIgnoreListPage::OnShowing()
{
    // OnShowing can arrive before the dialog exists; Refill needs the list window, so it is
    // skipped until then.
    if (m_hwnd)
        Refill();
}

void CSetIgnoreListPage::OnHidden()
{
    // Leaving the page is one of the two points where changes are written.
    Save();
}

void CSetIgnoreListPage::Refill()
{
    HWND list = m_list.Hwnd();
    ListView_DeleteAllItems(list);
    int row = 0;
    for (const ExclusionEntry& entry : UserIgnoreList()) {
        std::wstring category = CategoryName(entry.category);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = row;
        item.pszText = category.data();
        // lParam carries the category number for OnDelete; the column text is only the display
        // name.
        item.lParam = entry.category;
        const int at = ListView_InsertItem(list, &item);
        // A failed insert skips the entry without advancing row, so later entries still go to
        // consecutive positions.
        if (at < 0)
            continue;
        ListView_SetItemText(list, at, 1, const_cast<wchar_t*>(entry.text.c_str()));
        ++row;
    }
    // SortColumn is -1 until a first order is set; otherwise the new rows are sorted the same way
    // as before.
    if (m_list.SortColumn() != -1)
        m_list.SortBy(m_list.SortDirection(), m_list.SortColumn());
}

bool CSetIgnoreListPage::OnCommand(int id, int code, HWND)
{
    // Only clicks are handled; any other notification returns false.
    if (code != BN_CLICKED)
        return false;
    switch (id) {
    case IDC_IG_ADD_ITEM:
        OnAddItem();
        return true;
    case IDC_IG_DELETE:
        OnDelete();
        return true;
    default:
        return false;
    }
}

bool CSetIgnoreListPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    return message == WM_CTLCOLORSTATIC &&
           TransparentLabelColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), kLabels, result);
}

void CSetIgnoreListPage::OnAddItem()
{
    CAddRegItemDlg dialog(::GetAncestor(m_hwnd, GA_ROOT));
    // Only a confirmed dialog can have added an entry, so only then are the rows rebuilt.
    if (dialog.DoModal() == IDOK)
        Refill();
}

void CSetIgnoreListPage::OnDelete()
{
    HWND list = m_list.Hwnd();
    bool removed = false;
    // The row's category and text name the entry: the same text may be
    // ignored in another category too.
    for (int row = ListView_GetItemCount(list) - 1; row >= 0; --row) {
        if (!ListView_GetCheckState(list, row))
            continue;
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        ListView_GetItem(list, &item);
        // The call comes before || so every ticked row is removed even after an earlier one
        // succeeded; with removed first, short-circuiting would skip the rest.
        removed = RemoveFromIgnoreList(static_cast<int>(item.lParam), ListCellText(list, row, 1)) || removed;
    }
    // When no ticked row was removed, nothing is saved and the rows stay as they are.
    if (!removed)
        return;
    Save();
    Refill();
}

void CSetIgnoreListPage::Save()
{
    // Returns at once when the write succeeds or the list was not changed, so the warning naming
    // the ignore list's file appears only for a changed list that could not be written.
    if (SaveExclusionLists() || !UserIgnoreListChanged())
        return;
    ShowPageMessage(::GetAncestor(m_hwnd, GA_ROOT), GetText(L"IG_SAVE_FAILED", {{L"FILE", UserIgnoreListPath()}}),
                    MB_OK | MB_ICONWARNING);
}
