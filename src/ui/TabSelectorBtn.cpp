/*
 * Tab button that asks its holder to show its page and keeps the holder's current-tab record and
 * each button's selected look in step. Clicks arrive as reflected BN_CLICKED, and the selected
 * state picks the picture painted.
 */
#include "ui/TabSelectorBtn.h"
#include "ui/TabPageHolder.h"

void CTabSelectorBtn::Select()
{
    if (!m_holder || !m_page)
        return;
    CWindow* current = m_holder->CurrentTab();
    // Compared by control id, so a second click on the current tab does nothing.
    if (current && current->ControlId() == ControlId())
        return;
    if (!m_holder->ShowPage(*m_page))
        return;
    // The previous current tab may not be a selector button; only a selector button is deselected.
    if (auto* previous = dynamic_cast<CTabSelectorBtn*>(current))
        previous->SetSelected(false);
    m_holder->SetCurrentTab(this);
    SetSelected(true);
}

void CTabSelectorBtn::SetSelected(bool selected)
{
    m_selected = selected;
    if (m_hwnd)
        Invalidate();
}

bool CTabSelectorBtn::OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        Select();
        return false; // the dialog hears of the click too
    }
    return CXPButton::OnReflectedMessage(message, wParam, lParam, result);
}

void CTabSelectorBtn::DrawItem(const DRAWITEMSTRUCT& item)
{
    if (!m_selected) {
        CXPButton::DrawItem(item);
        return;
    }
    // The selected picture covers the button: drawn straight, no background.
    m_painter.SetFlag(kBtnFocus, (item.itemState & ODS_FOCUS) != 0);
    // Clears both the selected and disabled bits, then sets selected, so a selected tab never
    // paints as disabled.
    m_painter.SetFlags((m_painter.Flags() & ~(kBtnSelected | kBtnDisabled)) | kBtnSelected);
    m_painter.Paint(item.hDC, item.rcItem, Dpi(), UiState());
}

void AddTabPage(CTabPageHolder& holder, CBaseTabPage& page, const RECT& area, CTabSelectorBtn& tab,
                const RECT* buttonRect)
{
    holder.AddPage(page, area, &tab);
    tab.SetPage(&page, &holder);
    tab.SetImages(L"IMG_BTN_TABCTL", L"IMG_BTN_TABCTL_MOVER", L"IMG_BTN_TABCTL_SELECTED");
    // SetWindowPos takes width and height, derived here from the rectangle's edges.
    if (buttonRect)
        ::SetWindowPos(tab.Handle(), nullptr, buttonRect->left, buttonRect->top, buttonRect->right - buttonRect->left,
                       buttonRect->bottom - buttonRect->top, SWP_NOZORDER | SWP_NOACTIVATE);
}
