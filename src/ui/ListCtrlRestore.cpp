/*
 * Fills the restore list with rows whose item data points at a heap-allocated backup time, which
 * the time comparer reads as the date column's key. DeleteAllRows frees each time; it runs on
 * demand, on WM_DESTROY and from the destructor.
 */
#include "ui/ListCtrlRestore.h"

CListCtrlRestore::~CListCtrlRestore()
{
    DeleteAllRows();
}

void CListCtrlRestore::SetUpSorting()
{
    SetComparerForAllColumns(&TextComparerCI::Instance());
    SetComparer(1, &TimeComparer::Instance());
    SortBy(1, 1);
}

int CListCtrlRestore::AddRow(const std::wstring& name, const std::wstring& dateText, ListTimeValue time)
{
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = ListView_GetItemCount(m_hwnd);
    item.pszText = const_cast<wchar_t*>(name.c_str());
    // The row owns this allocation from here on; a failed insert frees it at once.
    item.lParam = reinterpret_cast<LPARAM>(new ListTimeValue(time));
    const int row = ListView_InsertItem(m_hwnd, &item);
    if (row < 0) {
        delete reinterpret_cast<ListTimeValue*>(item.lParam);
        return -1;
    }
    ListView_SetItemText(m_hwnd, row, 1, const_cast<wchar_t*>(dateText.c_str()));
    return row;
}

void CListCtrlRestore::DeleteAllRows()
{
    // Without a window there are no rows to read, so nothing is freed.
    if (!m_hwnd)
        return;
    const int count = ListView_GetItemCount(m_hwnd);
    for (int row = 0; row < count; ++row) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        if (ListView_GetItem(m_hwnd, &item) && item.lParam) {
            delete reinterpret_cast<ListTimeValue*>(item.lParam);
            // The data is zeroed after freeing, so a later pass, such as the destructor's after
            // WM_DESTROY, never frees it twice.
            item.lParam = 0;
            ListView_SetItem(m_hwnd, &item);
        }
    }
    ListView_DeleteAllItems(m_hwnd);
}

bool CListCtrlRestore::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result)
{
    // The times go with the window, while the rows can still be read.
    if (msg == WM_DESTROY)
        DeleteAllRows();
    return CSortableListView::OnMessage(msg, wp, lp, result);
}
