#pragma once
// A picture button that selects a page of a holder: it stays selected while
// its page is the one shown.
#include "ui/XPButton.h"

class CBaseTabPage;
class CTabPageHolder;

class CTabSelectorBtn : public CXPButton {
public:
    // The page the button shows and the holder it belongs to.
    void SetPage(CBaseTabPage* page, CTabPageHolder* holder) noexcept
    {
        m_page = page;
        m_holder = holder;
    }
    CBaseTabPage* Page() const noexcept { return m_page; }
    CTabPageHolder* Holder() const noexcept { return m_holder; }
    bool Selected() const noexcept { return m_selected; }

    // Shows the button's page unless it is the holder's current tab already:
    // the previous tab button is deselected, this one selected.
    void Select();
    // Marks the button selected or not and repaints it (the holder's choice).
    void SetSelected(bool selected);

    bool OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

protected:
    void DrawItem(const DRAWITEMSTRUCT& item) override;

private:
    CBaseTabPage* m_page = nullptr;
    CTabPageHolder* m_holder = nullptr;
    bool m_selected = false;
};

// Adds a page with its tab button to a holder: the page's window is made in
// the holder's host at `area` (host client coordinates) and registered with
// its tab, the button learns its page and holder, shows the tab pictures and
// is moved to `buttonRect` when one is given.
void AddTabPage(CTabPageHolder& holder, CBaseTabPage& page, const RECT& area, CTabSelectorBtn& tab,
                const RECT* buttonRect = nullptr);
