#pragma once
// Report-style lists sorted by a click on a column header.
#include "ui/ListComparers.h"
#include <algorithm>
#include <map>
#include <utility>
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

// The version (major << 16 | minor) of the comctl32 this process has loaded
// (version 6 comes from the side-by-side store when the manifest asks for
// it; the system folder's copy is always 5). Read once. Tests replace it:
// Wine reports 5.81 even for its version 6.
using ComctlVersionSource = DWORD (*)();
DWORD LoadedComctlVersion();
// Returns the previous source; null restores the real one.
ComctlVersionSource SetComctlVersionSource(ComctlVersionSource source);

// The header arrow of a column: 0 none, 1 ascending, 2 descending. Version 6
// draws the header's own sort marks; older ones get a bitmap on the right.
void SetSortArrow(HWND list, int column, int state);

// Orders the rows of a report list view by the state's column and
// direction: every row's key (column text, at most 260 characters, and item
// data) is read once, the rows are sorted by item-data with a temporary item
// data (the row's index), which is then put back. The index-based sort is
// not used: it ordered wrongly under Wine.
void SortListViewRows(HWND list, const CListSortState& state);
