#pragma once
// Report-style lists sorted by a click on a column header.
#include "ui/ListComparers.h"
#include <map>
#include <vector>

// Which column a list is sorted by, in which direction, and the comparer of
// each column (not owned). A column without a comparer cannot be sorted.
class CListSortState {
public:
    enum Direction { Ascending = 1, Descending = 2 };

    void SetComparer(int column, const IComparer* comparer);
    // False (nothing changes) for a column without a comparer. The sorted
    // column again flips the direction; another column starts ascending.
    bool SelectSortColumn(int column);
    // A header click's state change: false when the column cannot be sorted;
    // else clearArrow is the column that loses its arrow (-1 none).
    bool Click(int column, int& clearArrow);
    // SortBy's first step: sets the opposite of direction (0: keeps it), so
    // that a click on the current column ends in that direction.
    void PresetDirection(int direction);
    // The comparer's answer, reversed when descending.
    int CompareKeys(HWND list, const ListSortContext& a, const ListSortContext& b) const;

    int SortColumn() const noexcept { return m_sortColumn; }
    int SortDirection() const noexcept { return m_direction; }
    const IComparer* CurrentComparer() const noexcept { return m_current; }

private:
    int m_sortColumn = -1;
    const IComparer* m_current = nullptr;
    int m_direction = Ascending;
    std::map<int, const IComparer*> m_comparers;
};
