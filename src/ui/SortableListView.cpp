#include "ui/SortableListView.h"

void CListSortState::SetComparer(int column, const IComparer* comparer)
{
    m_comparers[column] = comparer;
}

bool CListSortState::SelectSortColumn(int column)
{
    const auto found = m_comparers.find(column);
    if (found == m_comparers.end() || !found->second)
        return false;
    m_current = found->second;
    if (column == m_sortColumn) {
        m_direction = m_direction == Ascending ? Descending : Ascending;
    } else {
        m_sortColumn = column;
        m_direction = Ascending;
    }
    return true;
}

bool CListSortState::Click(int column, int& clearArrow)
{
    const int old = m_sortColumn;
    clearArrow = -1;
    if (!SelectSortColumn(column))
        return false;
    if (column != old && old != -1)
        clearArrow = old;
    return true;
}

void CListSortState::PresetDirection(int direction)
{
    if (direction != 0)
        m_direction = direction == Ascending ? Descending : Ascending;
}

int CListSortState::CompareKeys(HWND list, const ListSortContext& a, const ListSortContext& b) const
{
    if (!m_current)
        return 0;
    const int r = m_current->Compare(list, a, b);
    return m_direction == Descending ? -r : r;
}
