/*
 * Draws an owner-drawn list of identical buttons, one list item per row of m_columns buttons. The
 * reflected WM_DRAWITEM paints each row into a buffer, sets the one shared painter's state flags
 * for each button in turn and paints it. While a row is drawn, m_drawing holds the button being
 * painted, so GetCurrentText returns that button's text. On a DPI change the painter's pictures
 * are reloaded before the base class handles the message.
 */
#include "ui/ButtonBoxIdentical.h"
#include "ui/BaseDlg.h"
#include "ui/HighContrast.h"
#include <algorithm>

CButtonBoxIdentical::CButtonBoxIdentical() : m_painter(*this)
{
}

void CButtonBoxIdentical::SetColumnsTwo()
{
    // The rows are rebuilt only when the column count actually changes.
    if (m_columns != 2)
        SetColumns(2);
}

int CButtonBoxIdentical::AddButton(const std::wstring& text, WORD commandId, HICON smallIcon)
{
    return Append(std::make_unique<ButtonInfo>(text, commandId, smallIcon));
}

int CButtonBoxIdentical::SetButton(int index, std::unique_ptr<ButtonInfo> info)
{
    return Replace(index, std::move(info));
}

std::wstring CButtonBoxIdentical::GetCurrentText()
{
    // Outside DrawRow m_drawing is -1, so the text is empty.
    if (m_drawing < 0 || m_drawing >= ButtonCount())
        return {};
    return Button(m_drawing).text;
}

void CButtonBoxIdentical::DrawButtonExtra(HDC, const RECT&)
{
}

bool CButtonBoxIdentical::OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (message == WM_DRAWITEM) {
        DrawRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        result = TRUE;
        return true;
    }
    return CBaseButtonBoxFixed::OnReflectedMessage(message, wParam, lParam, result);
}

void CButtonBoxIdentical::DrawRow(const DRAWITEMSTRUCT& item)
{
    if (item.itemID == static_cast<UINT>(-1))
        return; // an empty list's focus request
    // The row is drawn at the buffer's origin, so each button rectangle is shifted by the item's
    // top-left corner below.
    BufferedPaint paint(item.hDC, item.rcItem);
    HDC dc = paint.Dc();
    // The row is filled first with white, or with the window colour in high contrast; ExtTextOutW
    // with ETO_OPAQUE and no text is a plain fill.
    const RECT row{0, 0, paint.width, paint.height};
    ::SetBkColor(dc, IsHighContrast() ? ::GetSysColor(COLOR_WINDOW) : 0xFFFFFF);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &row, nullptr, 0, nullptr);
    // Example: with 2 columns, row 3 holds buttons 6 and 7; last is clipped to the count, so a
    // final half row draws one button.
    const int first = static_cast<int>(item.itemID) * m_columns;
    const int last = std::min(ButtonCount(), first + m_columns);
    const UINT dpi = Dpi();
    const UINT uiState = static_cast<UINT>(::SendMessageW(m_hwnd, WM_QUERYUISTATE, 0, 0));
    const bool focused = HasFocus();
    for (int i = first; i < last; ++i) {
        m_drawing = i;
        RECT r;
        if (!GetButtonRect(i, r))
            continue;
        ::OffsetRect(&r, -item.rcItem.left, -item.rcItem.top);
        // Only the hot button shows mouse-over, pressed and focus; disabled follows the whole box.
        const bool hot = i == m_hot;
        m_painter.SetFlag(kBtnMouseOver, hot);
        m_painter.SetFlag(kBtnSelected, hot && m_pressed);
        m_painter.SetFlag(kBtnFocus, hot && focused);
        m_painter.SetFlag(kBtnDisabled, !IsEnabled());
        m_painter.Paint(dc, r, dpi, uiState);
        DrawButtonExtra(dc, r);
        const auto& info = static_cast<const ButtonInfo&>(Button(i));
        if (info.smallIcon) {
            const RECT icon = LayoutRect(r, IconLayout);
            ::DrawIconEx(dc, icon.left, icon.top, info.smallIcon.get(), icon.right - icon.left, icon.bottom - icon.top,
                         0, nullptr, DI_NORMAL);
        }
    }
    // Reset so that GetCurrentText returns empty once the row is done.
    m_drawing = -1;
    paint.Copy();
}

LRESULT CButtonBoxIdentical::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The painter's pictures are reloaded at the new DPI before the base class handles the
    // message.
    if (message == WM_DPICHANGED_AFTERPARENT)
        m_painter.ReloadImages(Dpi());
    return CBaseButtonBoxFixed::WindowProc(message, wParam, lParam);
}
