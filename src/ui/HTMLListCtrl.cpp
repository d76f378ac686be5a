/*
 * Implements an owner-drawn list window of group and problem rows, whose layout lives in m_rows.
 * Rows are measured through the control's Measure callback at the current wrap width and DPI, and
 * m_pos is the pixel offset of the top of the view. Changes to the rows or the size mark the
 * scroll range dirty and arm a zero-delay timer; the range is recomputed when the timer fires, or
 * earlier when painting or scrolling needs it. Painting goes through a cached off-screen bitmap.
 * Mouse and keyboard input move the selection, expand groups, toggle check boxes and ignore
 * problems, and these changes are reported to the parent as WM_NOTIFY; the ignore menu can be
 * replaced through a process-wide seam.
 */
#include "ui/HTMLListCtrl.h"
#include "config/LocalizationKelvane.h"
#include "logs/DebuggingLog.h"
#include "scan/NewRegProblem.h"
#include "ui/HtmlText.h"
#include <algorithm>
#include <windowsx.h>

namespace {

const wchar_t kClassName[] = L"KvHTMLListCtrl";
// A zero-delay timer that batches the range updates of many inserts into one.
constexpr UINT_PTR kRangeTimer = 1;
constexpr COLORREF kProblemBackground = 0xFFFCFA;
constexpr COLORREF kGroupBackground = 0xE6E6E6;
// The id the ignore menu returns; any other result means the menu was dismissed.
constexpr UINT kIgnoreCommand = 1;

// Pixel sizes at 96 DPI.
constexpr int kTextLeft = 50, kTextTop = 5, kTextRightGap = 5;
constexpr int kProblemExtra = 9, kGroupExtra = 20;
constexpr int kMinIgnoreWidth = 40, kLinkHeight = 15;
constexpr int kLineStep = 50, kPageStep = 250, kWheelStep = 40;
constexpr int kCountRight = 25, kCountLeft = 100;

// Empty until SetMenuSeam installs a seam; OnContextMenu then calls it instead of showing a real
// popup menu.
CHTMLListCtrl::MenuSeam& MenuSeamSlot()
{
    static CHTMLListCtrl::MenuSeam seam;
    return seam;
}

bool RealMenu(HWND list, POINT screen, const std::wstring& ignoreText)
{
    HMENU menu = ::CreatePopupMenu();
    if (!menu)
        return false;
    ::AppendMenuW(menu, MF_STRING, kIgnoreCommand, ignoreText.c_str());
    // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND, and TPM_NONOTIFY keeps
    // menu notifications away from the list; 0 means nothing was chosen.
    const UINT chosen = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0,
                                         list, nullptr);
    ::DestroyMenu(menu);
    return chosen == kIgnoreCommand;
}

UINT WindowDpi(HWND hwnd)
{
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // Looked up once at run time, so the program still loads where user32 lacks GetDpiForWindow.
    // The screen's vertical DPI is the fallback, and 96 when that is not positive.
    static const auto getDpi = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpi && hwnd)
        if (const UINT dpi = getDpi(hwnd))
            return dpi;
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

int ScrollBarWidth(UINT dpi)
{
    using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
    static const auto forDpi = reinterpret_cast<GetSystemMetricsForDpiFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetSystemMetricsForDpi")));
    // Without the per-DPI call, the system value for the current DPI is used.
    return forDpi ? forDpi(SM_CXVSCROLL, dpi) : ::GetSystemMetrics(SM_CXVSCROLL);
}

bool RegisterListClass()
{
    // Registered once per process; a class that already exists also counts as success.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = DefWindowProcW; // replaced per window at creation
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

std::wstring IgnoreMarkup()
{
    return L"<font color=#0000ff><u>" + GetText(L"SR_IGNORE") + L"</u></font>";
}

} // namespace

CHTMLListCtrl::CHTMLListCtrl()
{
    // Rows are measured through this control, so the measurer uses its font, DPI and wrap width.
    m_rows.SetMeasurer([this](const HTMLLIST_ITEM& item) { return Measure(item); });
}

CHTMLListCtrl::~CHTMLListCtrl()
{
    // User data is cleared first, so messages sent during destruction find no object and go to
    // DefWindowProcW.
    if (m_hwnd) {
        ::SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hwnd);
    }
}

CHTMLListCtrl::MenuSeam CHTMLListCtrl::SetMenuSeam(MenuSeam seam)
{
    return std::exchange(MenuSeamSlot(), std::move(seam));
}

bool CHTMLListCtrl::Create(HWND parent, const RECT& rect)
{
    if (!RegisterListClass())
        return false;
    HWND hwnd = ::CreateWindowExW(0, kClassName, L"HTMLListCtrl", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP,
                                  rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlId)),
                                  ::GetModuleHandleW(nullptr), nullptr);
    if (!hwnd)
        return false;
    // The window was created with DefWindowProcW, so messages up to this point reach no handler.
    // The pointer is stored before the procedure is swapped, so Proc finds it from the first
    // message on.
    m_hwnd = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CHTMLListCtrl::Proc));
    m_dpi = WindowDpi(hwnd);
    RebuildFont();
    // Range, page and position start at zero; UpdateScrollRange sets the real values.
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS};
    ::SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
    OnSize();
    return true;
}

LRESULT CALLBACK CHTMLListCtrl::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // Null before Create stores the pointer and after WM_NCDESTROY clears it.
    auto* self = reinterpret_cast<CHTMLListCtrl*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self)
        return ::DefWindowProcW(hwnd, msg, wp, lp);
    // Exceptions must not cross the window procedure into the system; they are logged, and the
    // message gets default handling.
    try {
        return self->Handle(msg, wp, lp);
    } catch (...) {
        LogCaughtException(GetRootBatch().get(), L"CHTMLListCtrl");
        return ::DefWindowProcW(hwnd, msg, wp, lp);
    }
}

LRESULT CHTMLListCtrl::Handle(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_PAINT: OnPaint(); return 0;
    // Nothing is erased, because OnPaint covers the whole client area from its buffer, which
    // avoids flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: OnSize(); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}); return 0;
    case WM_LBUTTONDBLCLK: Notify(HTMLLIST_DBLCLK); return 0;
    // The list takes the focus and the parent is told first; the menu follows on the release.
    case WM_RBUTTONDOWN: ::SetFocus(m_hwnd); Notify(HTMLLIST_RCLICK); return 0;
    case WM_RBUTTONUP: {
        // The menu follows the release, with the pointer in screen coordinates.
        POINT screen{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        ::ClientToScreen(m_hwnd, &screen);
        ::SendMessageW(m_hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hwnd), MAKELPARAM(screen.x, screen.y));
        return 0;
    }
    case WM_CONTEXTMENU: OnContextMenu(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}); return 0;
    case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(wp)); return 0;
    // Arrow keys and characters reach OnKeyDown instead of being used by the dialog for
    // navigation.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_VSCROLL: OnVScroll(LOWORD(wp)); return 0;
    case WM_MOUSEWHEEL: OnWheel(GET_WHEEL_DELTA_WPARAM(wp)); return 0;
    case WM_SETCURSOR:
        // The list sets the cursor only over its client area; elsewhere default handling applies.
        if (LOWORD(lp) == HTCLIENT && OnSetCursor())
            return TRUE;
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // A focus change only repaints, since the focus rectangle is drawn only while the list has
        // the focus.
        m_focused = msg == WM_SETFOCUS;
        ::InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    case WM_TIMER:
        if (wp == kRangeTimer) {
            UpdateScrollRange();
            return 0;
        }
        break;
    case 0x02E3: // WM_DPICHANGED_AFTERPARENT (newer headers only)
        OnDpiChanged();
        return 0;
    case WM_NCDESTROY: {
        // m_hwnd is cleared before default handling, so no later call uses the destroyed window
        // and the destructor has nothing left to destroy.
        HWND hwnd = std::exchange(m_hwnd, nullptr);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        return ::DefWindowProcW(hwnd, msg, wp, lp);
    }
    }
    return ::DefWindowProcW(m_hwnd, msg, wp, lp);
}

// ---- rows ----

int CHTMLListCtrl::InsertItem(const std::wstring& text, int type, void* data, int height)
{
    // The row store returns the new index. The range is recomputed later, so many inserts cost a
    // single update.
    const int index = m_rows.Insert(text, type, data, height);
    RangeChanged();
    return index;
}

void CHTMLListCtrl::DeleteAllItems()
{
    m_rows.Clear();
    // The selection and the scroll position are reset with the rows, so no index points past the
    // empty list.
    m_selected = -1;
    m_pos = 0;
    RangeChanged();
}

void CHTMLListCtrl::RangeChanged()
{
    // The flag lets painting and scrolling bring the range up to date before the timer fires.
    m_rangeDirty = true;
    if (m_hwnd) {
        ::SetTimer(m_hwnd, kRangeTimer, 0, nullptr);
        ::InvalidateRect(m_hwnd, nullptr, FALSE);
    }
}

void CHTMLListCtrl::UpdateScrollRange()
{
    if (m_hwnd)
        ::KillTimer(m_hwnd, kRangeTimer);
    m_rangeDirty = false;
    // Clamped because rows may have shrunk: with a total of 500, a client of 200 and a position of
    // 400, the position becomes 300.
    m_pos = std::clamp(m_pos, 0, MaxPos());
    if (!m_hwnd)
        return;
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS};
    // nMax is the last pixel and nPage the client height, so the thumb covers client/total of the
    // track; an empty list gives a range of 0.
    si.nMax = std::max(0, m_rows.TotalHeight() - 1);
    si.nPage = static_cast<UINT>(std::max(0, m_clientHeight));
    si.nPos = m_pos;
    ::SetScrollInfo(m_hwnd, SB_VERT, &si, TRUE);
}

int CHTMLListCtrl::MaxPos() const
{
    // The largest offset, at which the last row's bottom meets the client's bottom; 0 when
    // everything fits.
    return std::max(0, m_rows.TotalHeight() - m_clientHeight);
}

int CHTMLListCtrl::Scale(int pixels) const
{
    // Example: 11 at 144 DPI gives 11 * 144 / 96 = 16.5, which MulDiv rounds to 17.
    return ::MulDiv(pixels, static_cast<int>(m_dpi), 96);
}

void CHTMLListCtrl::RebuildFont()
{
    wchar_t face[LF_FACESIZE] = L"Arial";
    ::LoadStringW(::GetModuleHandleW(nullptr), 129, face, LF_FACESIZE);
    // The negative height asks for an 11-pixel character height at 96 DPI, scaled to the window's
    // DPI.
    m_font.reset(::CreateFontW(-Scale(11), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face));
    // Measuring uses a memory DC holding the same font as painting, so measured heights match what
    // is drawn.
    if (!m_measureDc)
        m_measureDc.reset(::CreateCompatibleDC(nullptr));
    ::SelectObject(m_measureDc.get(), m_font.get());
    // Zero makes IgnoreWidth measure the link again with the new font.
    m_ignoreWidth = 0;
}

int CHTMLListCtrl::IgnoreWidth()
{
    if (m_ignoreWidth == 0) {
        const std::wstring link = IgnoreMarkup();
        RECT box{0, 0, 10000, 0};
        DrawHtmlText(m_measureDc.get(), link.c_str(), -1, &box, DT_CALCRECT | DT_SINGLELINE);
        // The link's width plus a small gap, but never less than 40 pixels at 96 DPI.
        m_ignoreWidth = std::max<int>(box.right - box.left + Scale(4), Scale(kMinIgnoreWidth));
    }
    return m_ignoreWidth;
}

int CHTMLListCtrl::MeasureWidth() const
{
    int width = m_clientWidth;
    // While the bar shows, the client area has already lost its width, so adding it back keeps the
    // wrap width the same whether or not the bar is shown. When m_flags has its lowest bit set,
    // the bar's width is taken off in every case.
    const bool barShown = m_hwnd && (::GetWindowLongPtrW(m_hwnd, GWL_STYLE) & WS_VSCROLL);
    if (barShown)
        width += ScrollBarWidth(m_dpi);
    if (m_flags & 1)
        width -= ScrollBarWidth(m_dpi);
    return width;
}

int CHTMLListCtrl::Measure(const HTMLLIST_ITEM& item)
{
    HDC dc = m_measureDc.get();
    if (!dc)
        return 0;
    if (item.Type == HTMLLIST_ITEM::Problem) {
        // Problem text wraps between the text indent and the ignore link; the right edge is kept
        // at least one pixel past the left, so the word break always has a width.
        RECT box{Scale(kTextLeft), 0, m_measureWidth - Scale(kTextRightGap) - IgnoreWidth(), 0};
        box.right = std::max(box.right, box.left + 1);
        DrawHtmlText(dc, item.Text.c_str(), static_cast<int>(item.Text.size()), &box,
                     DT_CALCRECT | DT_EXTERNALLEADING | DT_WORDBREAK);
        // The wrapped text plus padding: three lines of 14 pixels at 96 DPI, for example, give 42
        // + 9 = 51.
        return (box.bottom - box.top) + Scale(kProblemExtra);
    }
    if (item.Type == HTMLLIST_ITEM::Group) {
        // A group is one line, so only the line height matters; the width only has to be positive.
        RECT box{Scale(kTextLeft), 0, std::max(m_measureWidth - Scale(kTextRightGap), Scale(kTextLeft) + 1), 0};
        ::DrawTextW(dc, item.Text.c_str(), static_cast<int>(item.Text.size()), &box,
                    DT_CALCRECT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        return (box.bottom - box.top) + Scale(kGroupExtra);
    }
    // Rows of any other type take no height.
    return 0;
}

void CHTMLListCtrl::OnSize()
{
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    m_clientWidth = client.right;
    m_clientHeight = client.bottom;
    const int width = MeasureWidth();
    // Rows are remeasured only when the wrap width changes; a resize that changes only the height
    // keeps the row heights and just updates the range.
    if (width != m_measureWidth) {
        m_measureWidth = width;
        m_rows.Remeasure();
    }
    RangeChanged();
}

void CHTMLListCtrl::OnDpiChanged()
{
    m_dpi = WindowDpi(m_hwnd);
    RebuildFont();
    // -1 forces OnSize to remeasure, since heights depend on the font and the scale even when the
    // width is unchanged.
    m_measureWidth = -1;
    OnSize();
}

// ---- geometry ----

RECT CHTMLListCtrl::RowRect(int index) const
{
    // Negative when the row is not shown, which gives an empty rectangle.
    const int top = m_rows.TopOf(index);
    if (top < 0)
        return RECT{};
    // Row coordinates are client-relative: the row's document offset minus the scroll position.
    const int y = top - m_pos;
    return RECT{0, y, m_clientWidth, y + m_rows.Item(index).Height};
}

RECT CHTMLListCtrl::ExpandBox(const RECT& row) const
{
    const int middle = (row.top + row.bottom) / 2;
    // 16 by 16 pixels at 96 DPI, centred vertically, to the left of the check box, which starts at
    // 22.
    return RECT{row.left + Scale(3), middle - Scale(8), row.left + Scale(19), middle + Scale(8)};
}

RECT CHTMLListCtrl::CheckBox(const RECT& row) const
{
    const int middle = (row.top + row.bottom) / 2;
    return RECT{row.left + Scale(22), middle - Scale(8), row.left + Scale(38), middle + Scale(8)};
}

RECT CHTMLListCtrl::LinkArea(const RECT& row) const
{
    // IgnoreWidth caches its result and so is not const; the cast lets the geometry methods stay
    // const.
    const int width = const_cast<CHTMLListCtrl*>(this)->IgnoreWidth();
    // The row's bottom-right corner: as wide as the link, and 15 pixels high at 96 DPI.
    return RECT{row.right - width, row.bottom - Scale(kLinkHeight), row.right, row.bottom};
}

// ---- painting ----

void CHTMLListCtrl::DrawCheck(HDC dc, const RECT& box, int state)
{
    RECT r = box;
    UINT flags = DFCS_BUTTONCHECK | DFCS_FLAT;
    // State 0 is unticked, 1 is ticked, and 2 is mixed, drawn as a ticked three-state box.
    if (state == 1)
        flags |= DFCS_CHECKED;
    else if (state == 2)
        flags = DFCS_BUTTON3STATE | DFCS_CHECKED | DFCS_FLAT;
    ::DrawFrameControl(dc, &r, DFC_BUTTON, flags);
}

void CHTMLListCtrl::DrawExpand(HDC dc, const RECT& box, bool expanded)
{
    // A square 6 pixels smaller than the box and centred in it; a horizontal bar, plus a vertical
    // bar when collapsed, makes a minus or a plus.
    const int side = std::min(box.right - box.left, box.bottom - box.top) - Scale(6);
    const int x = (box.left + box.right - side) / 2, y = (box.top + box.bottom - side) / 2;
    RECT frame{x, y, x + side, y + side};
    ::FillRect(dc, &frame, ::GetSysColorBrush(COLOR_WINDOW));
    ::FrameRect(dc, &frame, ::GetSysColorBrush(COLOR_BTNSHADOW));
    HBRUSH mark = ::GetSysColorBrush(COLOR_WINDOWTEXT);
    const int mid = side / 2, thick = std::max(1, Scale(1));
    RECT across{x + Scale(2), y + mid - thick / 2, x + side - Scale(2), y + mid - thick / 2 + thick};
    ::FillRect(dc, &across, mark);
    if (!expanded) {
        RECT down{x + mid - thick / 2, y + Scale(2), x + mid - thick / 2 + thick, y + side - Scale(2)};
        ::FillRect(dc, &down, mark);
    }
}

void CHTMLListCtrl::PaintRow(HDC dc, const HTMLLIST_ITEM& item, const RECT& row)
{
    // Rows with a fixed height start their text at the row's top; other rows get a top margin.
    RECT text{row.left + Scale(kTextLeft), row.top + (item.FixedHeight ? 0 : Scale(kTextTop)), row.right, row.bottom};
    if (item.Type == HTMLLIST_ITEM::Problem) {
        HBRUSH fill = ::CreateSolidBrush(kProblemBackground);
        ::FillRect(dc, &row, fill);
        ::DeleteObject(fill);
        // The same right edge as measuring, so that lines wrap as measured.
        text.right = text.left + std::max(1, m_measureWidth - Scale(kTextRightGap) - IgnoreWidth() - Scale(kTextLeft));
        {
            // A word wider than the row is drawn unbroken: cut it before the link.
            const int saved = ::SaveDC(dc);
            ::IntersectClipRect(dc, row.left, row.top, row.right - IgnoreWidth(), row.bottom);
            DrawHtmlText(dc, item.Text.c_str(), static_cast<int>(item.Text.size()), &text, DT_WORDBREAK);
            ::RestoreDC(dc, saved);
        }
        const std::wstring link = IgnoreMarkup();
        RECT area = LinkArea(row);
        DrawHtmlText(dc, link.c_str(), -1, &area, DT_SINGLELINE);
    } else if (item.Type == HTMLLIST_ITEM::Group) {
        HBRUSH fill = ::CreateSolidBrush(kGroupBackground);
        ::FillRect(dc, &row, fill);
        ::DeleteObject(fill);
        text.right = row.right - Scale(kTextRightGap);
        ::DrawTextW(dc, item.Text.c_str(), static_cast<int>(item.Text.size()), &text,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        const HTMLListGroupCounts* counts = item.GroupData();
        // The group's listed count, or 0 when the group has no counts attached.
        const std::wstring count = GetText(L"SR_SELECTCOUNT", {{L"NUM_ERRS", counts ? counts->Listed : 0}});
        // The count sits in a fixed box that spans from 100 to 25 pixels (at 96 DPI) left of the
        // row's right edge.
        RECT countBox{row.right - Scale(kCountLeft), text.top, row.right - Scale(kCountRight), text.bottom + Scale(10)};
        DrawHtmlText(dc, count.c_str(), -1, &countBox, DT_WORDBREAK);
        DrawExpand(dc, ExpandBox(row), item.Expanded);
    }
    // Every row type gets a check box.
    DrawCheck(dc, CheckBox(row), item.Check);
}

void CHTMLListCtrl::OnPaint()
{
    // Brings the range and the clamped position up to date before drawing, so the rows drawn match
    // the scroll bar.
    if (m_rangeDirty)
        UpdateScrollRange();
    PAINTSTRUCT ps{};
    HDC target = ::BeginPaint(m_hwnd, &ps);
    if (!target)
        return;
    const int width = std::max(m_clientWidth, 1), height = std::max(m_clientHeight, 1);
    // The buffer is recreated only when the client size changes; width and height are at least 1,
    // so an empty client still gets a valid bitmap.
    if (!m_buffer || m_bufferSize.cx != width || m_bufferSize.cy != height) {
        m_buffer.reset(::CreateCompatibleBitmap(target, width, height));
        m_bufferSize = SIZE{width, height};
    }
    HDC dc = ::CreateCompatibleDC(target);
    HGDIOBJ oldBitmap = ::SelectObject(dc, m_buffer.get());
    HGDIOBJ oldFont = ::SelectObject(dc, m_font.get());
    RECT client{0, 0, width, height};
    ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));

    // Starts at the row under the top edge and stops at the first row that starts below the bottom
    // edge.
    for (int i = m_rows.ItemAt(m_pos); i != -1; i = m_rows.Next(i)) {
        HTMLLIST_ITEM& item = m_rows.Item(i);
        const RECT row = RowRect(i);
        if (row.top >= height)
            break;
        // The drawn rectangle is stored on the item, so it reflects the last paint.
        item.Rect = row;
        PaintRow(dc, item, row);
        if (m_focused && i == m_selected) {
            RECT focus = row;
            ::DrawFocusRect(dc, &focus);
        }
    }
    ::BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    ::SelectObject(dc, oldFont);
    ::SelectObject(dc, oldBitmap);
    ::DeleteDC(dc);
    ::EndPaint(m_hwnd, &ps);
}

// ---- input ----

void CHTMLListCtrl::Notify(UINT code, void* data)
{
    HWND parent = ::GetParent(m_hwnd);
    if (!parent)
        return;
    NMHTMLLIST nm{};
    nm.hdr.hwndFrom = m_hwnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(m_hwnd));
    nm.hdr.code = code;
    // The text is always empty; data carries the row's data for ignore notifications.
    nm.text = L"";
    nm.data = data;
    ::SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void CHTMLListCtrl::Select(int index)
{
    // Selecting -1 or the row already selected does nothing, so nothing scrolls or repaints.
    if (index == -1 || index == m_selected)
        return;
    m_selected = index;
    EnsureVisible(index);
    ::InvalidateRect(m_hwnd, nullptr, FALSE);
}

void CHTMLListCtrl::EnsureVisible(int index)
{
    const int top = m_rows.TopOf(index);
    if (top < 0)
        return;
    const int bottom = top + m_rows.Item(index).Height;
    if (top < m_pos)
        ScrollTo(top);
    else if (bottom > m_pos + m_clientHeight)
        ScrollTo(std::min(top, bottom - m_clientHeight));
}

void CHTMLListCtrl::ScrollTo(int pos)
{
    pos = std::clamp(pos, 0, MaxPos());
    if (pos == m_pos)
        return;
    m_pos = pos;
    // A pending range update sends the position too; otherwise only the position is sent.
    if (m_rangeDirty) {
        UpdateScrollRange();
    } else {
        SCROLLINFO si{sizeof(si), SIF_POS};
        si.nPos = m_pos;
        ::SetScrollInfo(m_hwnd, SB_VERT, &si, TRUE);
    }
    ::InvalidateRect(m_hwnd, nullptr, FALSE);
}

void CHTMLListCtrl::SetExpanded(int group, bool expanded)
{
    m_rows.SetExpanded(group, expanded);
    // The selection stays on a row that shows.
    if (m_selected != -1 && !m_rows.IsShown(m_selected))
        m_selected = group;
    RangeChanged();
}

void CHTMLListCtrl::Ignore(int index)
{
    HTMLLIST_ITEM& item = m_rows.Item(index);
    // The data and the tick are taken before notifying, because the parent may change or remove
    // the row.
    void* data = item.Data;
    const bool wasTicked = item.Check == 1;
    if (CNewRegProblem* problem = item.ProblemData())
        problem->Clear(CNewRegProblem::ProblemSelected);
    // The parent is told first and may remove the row itself.
    Notify(HTMLLIST_IGNORE, data);
    // The parent may have changed the list meanwhile: remove the row only
    // when it is still the same one.
    if (index >= m_rows.Count() || m_rows.Item(index).Data != data)
        return;
    const int group = m_rows.GroupOf(index);
    // removed is the number of rows taken out. When it is 2, indices shift from the group's index
    // on; otherwise they shift from the row's index.
    const int removed = m_rows.RemoveProblem(index, wasTicked);
    const int from = removed == 2 ? group : index;
    // A selection after the removed rows moves up by their count, and one inside them is cleared:
    // removing rows 4 and 5, for example, moves selection 7 to 5.
    if (m_selected >= from + removed)
        m_selected -= removed;
    else if (m_selected >= from)
        m_selected = -1;
    RangeChanged();
    Notify(HTMLLIST_CHECKCHANGED);
}

void CHTMLListCtrl::OnLButtonDown(POINT pt)
{
    ::SetFocus(m_hwnd);
    // The document y: the client y plus the scroll offset.
    int index = m_rows.ItemAt(pt.y + m_pos);
    if (index == -1) {
        // Below the last row: the last row is selected.
        if (pt.y + m_pos >= 0)
            Select(m_rows.Last());
        ::InvalidateRect(m_hwnd, nullptr, FALSE);
        return;
    }
    // Set directly, without EnsureVisible, so a click does not scroll the clicked row.
    m_selected = index;
    const RECT row = RowRect(index);
    const HTMLLIST_ITEM& item = m_rows.Item(index);
    bool changed = false;
    const RECT expand = ExpandBox(row), check = CheckBox(row), link = LinkArea(row);
    // The expand box counts only on groups and the link only on problems; the check box counts on
    // any row.
    if (item.Type == HTMLLIST_ITEM::Group && ::PtInRect(&expand, pt)) {
        SetExpanded(index, !item.Expanded);
    } else if (::PtInRect(&check, pt)) {
        m_rows.ClickBox(index);
        changed = true;
    } else if (item.Type == HTMLLIST_ITEM::Problem && ::PtInRect(&link, pt)) {
        Ignore(index); // notifies 5, then 1
    }
    ::InvalidateRect(m_hwnd, nullptr, FALSE);
    if (changed)
        Notify(HTMLLIST_CHECKCHANGED);
}

void CHTMLListCtrl::OnKeyDown(UINT key)
{
    const int count = m_rows.Count();
    // With no rows, no key is handled, not even Space.
    if (count == 0)
        return;
    int target = m_selected;
    switch (key) {
    // With nothing selected, Up picks the first row and Down the last.
    case VK_UP: target = m_selected == -1 ? m_rows.First() : m_rows.Previous(m_selected); break;
    case VK_DOWN: target = m_selected == -1 ? m_rows.Last() : m_rows.Next(m_selected); break;
    case VK_HOME: target = m_rows.First(); break;
    case VK_END: target = m_rows.Last(); break;
    case VK_PRIOR:
    case VK_NEXT: {
        const int top = m_selected == -1 ? m_pos : m_rows.TopOf(m_selected);
        // Page keys move by one client height from the selected row's top, or from the view's top
        // when nothing is selected; past either end, the first or the last row is taken.
        const int y = top + (key == VK_NEXT ? m_clientHeight : -m_clientHeight);
        target = m_rows.ItemAt(std::clamp(y, 0, std::max(0, m_rows.TotalHeight() - 1)));
        if (target == -1)
            target = key == VK_NEXT ? m_rows.Last() : m_rows.First();
        break;
    }
    case VK_RIGHT:
        if (m_selected != -1 && m_rows.Item(m_selected).Type == HTMLLIST_ITEM::Group && !m_rows.Item(m_selected).Expanded)
            SetExpanded(m_selected, true);
        break;
    case VK_LEFT:
        if (m_selected != -1) {
            const HTMLLIST_ITEM& item = m_rows.Item(m_selected);
            if (item.Type == HTMLLIST_ITEM::Group && item.Expanded)
                SetExpanded(m_selected, false);
            else if (item.Type == HTMLLIST_ITEM::Problem && m_rows.GroupOf(m_selected) != -1)
                target = m_rows.GroupOf(m_selected);
        }
        break;
    case VK_SPACE:
        if (m_selected != -1) {
            m_rows.ClickBox(m_selected);
            ::InvalidateRect(m_hwnd, nullptr, FALSE);
            Notify(HTMLLIST_CHECKCHANGED);
        }
        break;
    // Any other key leaves the selection and the drawing untouched.
    default: return;
    }
    if (target != -1) {
        m_selected = target;
        // The range is refreshed first, so EnsureVisible clamps against current heights.
        if (m_rangeDirty)
            UpdateScrollRange();
        EnsureVisible(target);
    }
    ::InvalidateRect(m_hwnd, nullptr, FALSE);
}

void CHTMLListCtrl::OnContextMenu(POINT screen)
{
    int index = m_selected;
    // (-1, -1) marks a keyboard request, so the menu opens below the selected row's text instead
    // of at the pointer.
    if (screen.x != -1 || screen.y != -1) {
        POINT client = screen;
        ::ScreenToClient(m_hwnd, &client);
        index = m_rows.ItemAt(client.y + m_pos);
        if (index != -1)
            m_selected = index;
    } else if (index != -1) {
        const RECT row = RowRect(index);
        screen = POINT{row.left + Scale(kTextLeft), row.bottom};
        ::ClientToScreen(m_hwnd, &screen);
    }
    // Only problem rows have the ignore entry; a right-click on a group still selects it.
    if (index == -1 || m_rows.Item(index).Type != HTMLLIST_ITEM::Problem)
        return;
    ::InvalidateRect(m_hwnd, nullptr, FALSE);
    const MenuSeam& seam = MenuSeamSlot();
    const std::wstring text = GetText(L"SR_IGNORE");
    if (seam ? seam(m_hwnd, screen, text) : RealMenu(m_hwnd, screen, text))
        Ignore(index);
}

void CHTMLListCtrl::OnVScroll(int code)
{
    switch (code) {
    case SB_LINEUP: ScrollTo(m_pos - Scale(kLineStep)); break;
    case SB_LINEDOWN: ScrollTo(m_pos + Scale(kLineStep)); break;
    case SB_PAGEUP: ScrollTo(m_pos - Scale(kPageStep)); break;
    case SB_PAGEDOWN: ScrollTo(m_pos + Scale(kPageStep)); break;
    case SB_TOP: ScrollTo(0); break;
    case SB_BOTTOM: ScrollTo(MaxPos()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The message's position has 16 bits; the track position has 32.
        SCROLLINFO si{sizeof(si), SIF_TRACKPOS};
        if (::GetScrollInfo(m_hwnd, SB_VERT, &si))
            ScrollTo(si.nTrackPos);
        break;
    }
    default: break;
    }
}

void CHTMLListCtrl::OnWheel(int delta)
{
    // Partial deltas add up, so a high-resolution wheel scrolls once per full notch: three deltas
    // of 40, for example, make one notch on the third, with 0 left over.
    m_wheelRest += delta;
    const int notches = m_wheelRest / WHEEL_DELTA;
    m_wheelRest -= notches * WHEEL_DELTA;
    // A positive delta scrolls toward the top, by 40 pixels per notch at 96 DPI.
    if (notches != 0)
        ScrollTo(m_pos - notches * Scale(kWheelStep));
}

bool CHTMLListCtrl::OnSetCursor()
{
    POINT pt{};
    ::GetCursorPos(&pt);
    ::ScreenToClient(m_hwnd, &pt);
    const int index = m_rows.ItemAt(pt.y + m_pos);
    bool onLink = false;
    if (index != -1 && m_rows.Item(index).Type == HTMLLIST_ITEM::Problem) {
        const RECT link = LinkArea(RowRect(index));
        onLink = ::PtInRect(&link, pt) != FALSE;
    }
    ::SetCursor(::LoadCursorW(nullptr, onLink ? IDC_HAND : IDC_ARROW));
    // The message is always claimed, so the class cursor is never used in the client area.
    return true;
}
