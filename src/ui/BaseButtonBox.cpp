/*
 * Lays buttons over the rows of an owner-drawn list box, where each list item is one row of
 * m_columns buttons, and turns mouse and key messages into a hot button and WM_COMMAND
 * notifications to the parent. A button's rectangle comes from its row's LB_GETITEMRECT, shared
 * evenly here or split by a subclass's GetButtonRect, and HitTest goes the other way through
 * LB_ITEMFROMPOINT. Every handler changes the hot button through SetHot, so the old button's leave
 * is always sent before the new one's enter. m_buttons and the list's item count are kept in step
 * by Append, which adds a row when a button starts one, and by SetColumns, which rebuilds every
 * row.
 */
#include "ui/BaseButtonBox.h"
#include "ui/Dpi.h"
#include <algorithm>
#include <windowsx.h>

// Ceiling division: 7 buttons in 3 columns give (7 + 2) / 3 = 3 rows; zero or negative counts give
// 0 instead of dividing by zero.
int ButtonBoxRowCount(int buttons, int columns)
{
    if (buttons <= 0 || columns <= 0)
        return 0;
    return (buttons + columns - 1) / columns;
}

RECT EvenButtonRect(const RECT& row, int index, int columns)
{
    // Integer division leaves the remainder pixels unused at the right: a 100-pixel row in 3
    // columns gives widths of 33, so button 4 (column 1) spans 33 to 66. Top and bottom stay the
    // row's.
    const int column = columns > 0 ? index % columns : 0;
    const int width = columns > 0 ? (row.right - row.left) / columns : row.right - row.left;
    RECT r = row;
    r.left = row.left + column * width;
    r.right = r.left + width;
    return r;
}

int NextHotButton(int hot, UINT key, int buttons, int columns, int pageRows)
{
    if (buttons <= 0)
        return -1;
    columns = std::max(columns, 1);
    switch (key) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
        break;
    default:
        return hot;
    }
    if (hot < 0)
        return key == VK_END ? buttons - 1 : 0;
    const int rows = ButtonBoxRowCount(buttons, columns);
    // A page moves by whole visible rows: 3 visible rows of 4 columns move the hot button by 12.
    const int page = std::max(pageRows, 1) * columns;
    int next = hot;
    switch (key) {
    case VK_LEFT: next = hot - 1; break;
    case VK_RIGHT: next = hot + 1; break;
    case VK_UP: next = hot - columns; break;
    case VK_DOWN: next = hot + columns; break;
    case VK_PRIOR: next = hot - page; break;
    case VK_NEXT: next = hot + page; break;
    case VK_HOME: return 0;
    case VK_END: return buttons - 1;
    }
    // Past the top, Page Up lands in the first row in the same column (hot 9 with 4 columns gives
    // 1); Left and Up stay put.
    if (next < 0)
        return key == VK_PRIOR ? hot % columns : hot;
    if (next >= buttons) {
        const int lastRowFirst = (rows - 1) * columns;
        if (key == VK_NEXT) {
            // Page Down lands in the last row in the same column, or on the last button when that
            // row is short: 10 buttons in 4 columns give lastRowFirst 8, so hot 1 gives 9 and hot
            // 3 gives 11, which becomes 9.
            const int candidate = lastRowFirst + hot % columns;
            return candidate < buttons ? candidate : buttons - 1;
        }
        // Down into a last row without a button in this column: its last button.
        if (key == VK_DOWN && hot < lastRowFirst)
            return buttons - 1;
        // Right from the last button, and Down from inside the last row, keep the hot button.
        return hot;
    }
    return next;
}

UINT CBaseButtonBox::Dpi() const
{
    // Before the list is bound there is no window, so the screen's DPI is used.
    return m_hwnd ? WindowDpi(m_hwnd) : ScreenDpi();
}

bool CBaseButtonBox::RowRect(int row, RECT& rect) const
{
    // LB_ERR also covers a row past the item count, so a button whose row was not added yet has no
    // rectangle.
    return m_hwnd && ::SendMessageW(m_hwnd, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect)) !=
                         LB_ERR;
}

bool CBaseButtonBox::GetButtonRect(int index, RECT& rect) const
{
    RECT row;
    if (!RowRect(index / m_columns, row))
        return false;
    rect = EvenButtonRect(row, index, m_columns);
    return true;
}

HFONT CBaseButtonBox::GetPainterFont()
{
    return reinterpret_cast<HFONT>(::SendMessageW(m_hwnd, WM_GETFONT, 0, 0));
}

int CBaseButtonBox::HitTest(POINT point) const
{
    const LRESULT hit = ::SendMessageW(m_hwnd, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    if (HIWORD(hit) != 0)
        return -1; // outside every row
    const int row = LOWORD(hit);
    // Only the buttons of the hit row are tested, capped at ButtonCount, so the empty part of a
    // short last row hits nothing.
    for (int i = row * m_columns; i < std::min(ButtonCount(), row * m_columns + m_columns); ++i) {
        RECT r;
        if (GetButtonRect(i, r) && ::PtInRect(&r, point))
            return i;
    }
    return -1;
}

int CBaseButtonBox::Append(std::unique_ptr<BaseButtonInfo> info)
{
    m_buttons.push_back(std::move(info));
    const int index = ButtonCount() - 1;
    // A list row is added only for the first button of a row, and only when bound; before that,
    // OnAttached's SetColumns creates the rows.
    if (index % m_columns == 0 && m_hwnd)
        ::SendMessageW(m_hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L""));
    return index;
}

int CBaseButtonBox::Replace(int index, std::unique_ptr<BaseButtonInfo> info)
{
    // An out-of-range index, -1 included, appends, so the index returned can differ from the one
    // passed.
    if (index >= 0 && index < ButtonCount()) {
        m_buttons[static_cast<size_t>(index)] = std::move(info);
        RepaintRow(index / m_columns);
        return index;
    }
    return Append(std::move(info));
}

void CBaseButtonBox::SetColumns(int columns)
{
    // Columns below 1 become 1, which keeps every index / m_columns defined.
    m_columns = std::max(columns, 1);
    if (!m_hwnd)
        return;
    ::SendMessageW(m_hwnd, LB_RESETCONTENT, 0, 0);
    for (int row = 0; row < ButtonBoxRowCount(ButtonCount(), m_columns); ++row)
        ::SendMessageW(m_hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L""));
}

void CBaseButtonBox::RepaintRow(int row)
{
    RECT r;
    // The row is invalidated without erasing its background.
    if (row >= 0 && RowRect(row, r))
        ::InvalidateRect(m_hwnd, &r, FALSE);
}

void CBaseButtonBox::Notify(int index, WORD code)
{
    if (index < 0 || index >= ButtonCount())
        return;
    ::SendMessageW(Parent(), WM_COMMAND, MAKEWPARAM(Button(index).commandId, code), reinterpret_cast<LPARAM>(m_hwnd));
}

void CBaseButtonBox::SetHot(int index)
{
    // Moving within one button therefore sends no further notifications.
    if (index == m_hot)
        return;
    const int old = m_hot;
    if (old != -1) {
        Notify(old, BBN_HOTLEAVE);
        RepaintRow(old / m_columns);
    }
    m_hot = index;
    if (index != -1) {
        // The new row is invalidated only when it differs from the old one, which was already
        // invalidated.
        if (old == -1 || old / m_columns != index / m_columns)
            RepaintRow(index / m_columns);
        Notify(index, BBN_HOTENTER);
    }
}

void CBaseButtonBox::OnMouseMove(POINT point)
{
    if (!m_tracking) {
        // Tracking ends with each leave, which resets m_tracking, so it is armed again on the next
        // move; hover is asked for together with leave.
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE | TME_HOVER, m_hwnd, HOVER_DEFAULT};
        m_tracking = ::TrackMouseEvent(&track) != FALSE;
    }
    // A move message without a move (the system sends them when windows
    // change) leaves a hot button the keys chose.
    const bool moved = point.x != m_lastMouse.x || point.y != m_lastMouse.y;
    m_lastMouse = point;
    if (m_hotByKeyboard && !moved)
        return;
    // Any real move gives the hot button back to the mouse.
    m_hotByKeyboard = false;
    SetHot(HitTest(point));
}

void CBaseButtonBox::OnMouseLeave()
{
    m_tracking = false;
    if (m_pressed || m_hotByKeyboard)
        return; // the capture follows the mouse until the release; the keys own their hot button
    SetHot(-1);
}

void CBaseButtonBox::OnButtonDown(POINT point)
{
    // A press outside every button takes no capture and leaves m_pressed false, so its release
    // clicks nothing.
    const int index = HitTest(point);
    if (index == -1)
        return;
    ::SetCapture(m_hwnd);
    m_pressed = true;
    RepaintRow(index / m_columns);
    SetHot(index);
}

void CBaseButtonBox::OnButtonUp(POINT point)
{
    if (!m_pressed)
        return; // a release without a press in the box clicks nothing
    m_pressed = false;
    if (::GetCapture() == m_hwnd)
        ::ReleaseCapture();
    const int index = HitTest(point);
    // The click goes to the button under the release only when that button is also the hot one.
    if (index != -1 && index == m_hot)
        Notify(index, BN_CLICKED);
    if (index != -1)
        RepaintRow(index / m_columns);
    if (m_hot != -1 && m_hot != index)
        RepaintRow(m_hot / m_columns);
    // A release off every button after the mouse left (tracking ended) clears the hot button that
    // OnMouseLeave kept during the press.
    if (index == -1 && !m_tracking)
        SetHot(-1);
}

int CBaseButtonBox::VisibleRows() const
{
    const LRESULT height = ::SendMessageW(m_hwnd, LB_GETITEMHEIGHT, 0, 0);
    // A failed or zero row height counts as one row, which avoids dividing by zero.
    if (height <= 0 || height == LB_ERR)
        return 1;
    // Only whole rows count: a client area 100 pixels high with 30-pixel rows gives 3.
    return std::max(1, static_cast<int>(ClientRect().bottom / height));
}

void CBaseButtonBox::ScrollToRow(int row)
{
    const int top = static_cast<int>(::SendMessageW(m_hwnd, LB_GETTOPINDEX, 0, 0));
    const int visible = VisibleRows();
    // Scrolls only when the row is out of view: a row above becomes the top row, a row below
    // becomes the bottom one (top = row - visible + 1).
    if (row < top)
        ::SendMessageW(m_hwnd, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
    else if (row >= top + visible)
        ::SendMessageW(m_hwnd, LB_SETTOPINDEX, static_cast<WPARAM>(row - visible + 1), 0);
}

bool CBaseButtonBox::OnKeyDown(UINT key)
{
    // Enter and Space are consumed even with no hot button.
    if (key == VK_RETURN || key == VK_SPACE) {
        if (m_hot != -1)
            Notify(m_hot, BN_CLICKED);
        return true;
    }
    const int next = NextHotButton(m_hot, key, ButtonCount(), m_columns, VisibleRows());
    // Navigation keys are reported as handled even when the hot button stays, so they are not
    // passed on to the list's own procedure.
    if (next == m_hot)
        return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN || key == VK_HOME ||
               key == VK_END || key == VK_PRIOR || key == VK_NEXT;
    ScrollToRow(next / m_columns);
    // Marked as chosen by the keys, so a later WM_MOUSEMOVE without a move does not take the hot
    // button away.
    m_hotByKeyboard = true;
    SetHot(next);
    return true;
}

LRESULT CBaseButtonBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Meaningful only for mouse messages; the other cases ignore it.
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_MOUSEMOVE:
        OnMouseMove(point);
        break;
    case WM_MOUSELEAVE:
        OnMouseLeave();
        break;
    case WM_MOUSEHOVER:
        // A hover outside every button gives -1, which Notify ignores.
        Notify(HitTest(point), BBN_HOVER);
        break;
    case WM_LBUTTONDOWN:
        OnButtonDown(point);
        break;
    case WM_LBUTTONUP:
        OnButtonUp(point);
        break;
    case WM_CAPTURECHANGED:
        // Capture taken by another window (lParam is the new owner) cancels the press and repaints
        // the hot row.
        if (m_pressed && reinterpret_cast<HWND>(lParam) != m_hwnd) {
            m_pressed = false;
            RepaintRow(m_hot / m_columns);
        }
        break;
    case WM_GETDLGCODE: {
        // Arrows always go to the box; Enter and Space only when the pending key is one of them,
        // so the dialog does not take them first.
        LRESULT code = DefProc(message, wParam, lParam) | DLGC_WANTARROWS;
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_SPACE))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_KEYDOWN:
        if (OnKeyDown(static_cast<UINT>(wParam)))
            return 0;
        break;
    case WM_CHAR:
        if (wParam == L' ' || wParam == L'\r')
            return 0; // handled as keys; the list's type-ahead would beep
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The hot row is repainted when focus changes, since the hot button shows the focus.
        if (m_hot != -1)
            RepaintRow(m_hot / m_columns);
        break;
    default:
        break;
    }
    // Messages handled above without an early return still reach the list's own procedure.
    return DefProc(message, wParam, lParam);
}
