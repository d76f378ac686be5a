#pragma once
// The backup list of the restore page: name and date columns, each row
// keeping its backup's time (owned by the list) as the date column's key.
#include "ui/SortableListView.h"
#include <string>

class CListCtrlRestore : public CSortableListView {
public:
    ~CListCtrlRestore() override;

    // Every column by text, the date column (1) by time; sorted by date,
    // newest first.
    void SetUpSorting();
    // Appends a row with its texts and its time.
    int AddRow(const std::wstring& name, const std::wstring& dateText, ListTimeValue time);
    // Frees every row's time, then deletes the rows.
    void DeleteAllRows();

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
};
