#pragma once
// The program list of the startup manager page. Its drawing comes with that
// page; the sorting is the sortable list's.
#include "ui/SortableListView.h"

class CListCtrlStartups : public CSortableListView {
public:
    // Every column by text; sorted by the first column.
    void SetUpSorting();
};
