#pragma once
// The ignore list page: the user's ignore list with a check box per entry,
// sorted by category (highest first) until a header is clicked; entries are
// added through CAddRegItemDlg and deleted when ticked. Changes are saved
// when entries are deleted and when the page is left.
#include "ui/MainTabWithHeaderIcon.h"
#include "ui/SortableListView.h"
#include "ui/XPButton.h"

class CSetIgnoreListPage : public CMainTabWithHeaderIcon {
public:
    CSetIgnoreListPage();

    void OnShowing() override;
    void OnHidden() override;

    CSortableListView& List() noexcept { return m_list; }
    // Rebuilds the rows from the list, keeping the order in force.
    void Refill();

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void OnAddItem();
    void OnDelete();
    // Writes the list when it changed; a failed write is shown and the
    // change stays for the next save.
    void Save();

    CSortableListView m_list;
    CXPButton m_add;
    CXPButton m_delete;
};
