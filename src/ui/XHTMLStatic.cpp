/*
 * Runs a static control that draws markup text and opens its links, bound to the window by
 * subclassing. Attach or Create takes the window's font and text; Reparse turns the markup into a
 * document and marks the cached layout stale; Layout lays the text out again only when the client
 * width differs from the cached one. Handle routes messages: painting draws each placed word,
 * clicks and keys choose and open links, and WM_SETTEXT and WM_SETFONT keep the document and fonts
 * in step with the window.
 */
#include "ui/XHTMLStatic.h"
#include "logs/DebuggingLog.h"
#include <algorithm>
#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

namespace {

constexpr UINT_PTR kSubclassId = 0x58485453; // "XHTS"
constexpr COLORREF kLinkColour = RGB(0, 0, 255);

bool ShellOpen(HWND owner, const std::wstring& url)
{
    const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(owner, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32.
    return result > 32;
}

CXHTMLStatic::ShellOpener& Opener()
{
    // A function-local static, so one opener serves every control until SetShellOpener replaces
    // it.
    static CXHTMLStatic::ShellOpener opener = &ShellOpen;
    return opener;
}

CLogBatch* LinkBatch()
{
    static LogBatchPtr batch = CreateLogBatch(nullptr, L"Links");
    return batch.get();
}

} // namespace

CXHTMLStatic::~CXHTMLStatic()
{
    Detach();
}

CXHTMLStatic::ShellOpener CXHTMLStatic::SetShellOpener(ShellOpener opener)
{
    // A null opener puts the default back; the previous one is returned so it can be restored
    // later.
    return std::exchange(Opener(), opener ? std::move(opener) : ShellOpener(&ShellOpen));
}

bool CXHTMLStatic::Attach(HWND control)
{
    // A bound control refuses a second window.
    if (!control || m_hwnd)
        return false;
    if (!::SetWindowSubclass(control, &CXHTMLStatic::SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this)))
        return false;
    m_hwnd = control;
    // The font is read before parsing so the fonts match the control's font from the first layout
    // on.
    m_font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    m_fonts.Reset(m_font);
    const int length = ::GetWindowTextLengthW(control);
    // One extra character for the terminator; the string is then cut to the count actually copied.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(::GetWindowTextW(control, text.data(), length + 1));
    // The text is already in the window, so it is parsed directly instead of set again.
    Reparse(text);
    return true;
}

bool CXHTMLStatic::Create(HWND parent, const RECT& rect, int id, const std::wstring& markup)
{
    HWND control = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOTIFY, rect.left, rect.top,
                                     rect.right - rect.left, rect.bottom - rect.top, parent,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    if (!control)
        return false;
    ::SendMessageW(control, WM_SETFONT, ::SendMessageW(parent, WM_GETFONT, 0, 0), FALSE);
    if (!Attach(control)) {
        ::DestroyWindow(control);
        return false;
    }
    SetText(markup);
    return true;
}

void CXHTMLStatic::Detach()
{
    if (m_hwnd) {
        ::RemoveWindowSubclass(m_hwnd, &CXHTMLStatic::SubclassProc, kSubclassId);
        m_hwnd = nullptr;
    }
}

void CXHTMLStatic::SetText(const std::wstring& markup)
{
    // While bound, the window text is the source and the WM_SETTEXT handler reparses it.
    if (m_hwnd)
        ::SetWindowTextW(m_hwnd, markup.c_str()); // reparsed in WM_SETTEXT
    else
        Reparse(markup);
}

void CXHTMLStatic::SetBkColor(COLORREF colour)
{
    // CLR_INVALID leaves the background to the parent's WM_CTLCOLORSTATIC brush.
    m_bkColour = colour;
    if (m_hwnd)
        ::InvalidateRect(m_hwnd, nullptr, TRUE);
}

void CXHTMLStatic::SetTextColor(COLORREF colour)
{
    m_textColour = colour;
    if (m_hwnd)
        ::InvalidateRect(m_hwnd, nullptr, TRUE);
}

void CXHTMLStatic::SetFont(HFONT font, bool redraw)
{
    // Unbound, the call has no effect; bound, the WM_SETFONT handler rebuilds the fonts.
    if (m_hwnd)
        ::SendMessageW(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
}

void CXHTMLStatic::Reparse(const std::wstring& markup)
{
    m_markup = markup;
    m_document = ParseXHtml(markup);
    // -1 never equals a client width, so the next Layout call lays out again.
    m_layoutWidth = -1;
    // The focused link stays if it still exists, otherwise it is clamped, e.g. focus 3 with two
    // links becomes 1; with no links it is -1.
    m_focusedLink = m_document.Links.empty() ? -1 : std::min<int>(std::max(m_focusedLink, 0), static_cast<int>(m_document.Links.size()) - 1);
    // A press started on the old text must not open a link of the new one.
    m_pressedLink = -1;
    UpdateTabStop();
    if (m_hwnd)
        ::InvalidateRect(m_hwnd, nullptr, TRUE);
}

void CXHTMLStatic::UpdateTabStop()
{
    if (!m_hwnd)
        return;
    const LONG_PTR style = ::GetWindowLongPtrW(m_hwnd, GWL_STYLE);
    // A tab stop only when there are links to focus; the style is written only when it changes.
    const LONG_PTR wanted = m_document.Links.empty() ? (style & ~WS_TABSTOP) : (style | WS_TABSTOP | SS_NOTIFY);
    if (wanted != style)
        ::SetWindowLongPtrW(m_hwnd, GWL_STYLE, wanted);
}

const XHtmlLayout& CXHTMLStatic::Layout()
{
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    // Only the width is compared; text and font changes force a new layout by setting
    // m_layoutWidth to -1.
    if (client.right != m_layoutWidth) {
        HDC dc = ::GetDC(m_hwnd);
        m_layout = LayoutXHtml(dc, m_document, m_fonts, client.right);
        ::ReleaseDC(m_hwnd, dc);
        m_layoutWidth = client.right;
    }
    return m_layout;
}

std::vector<RECT> CXHTMLStatic::LinkAreas(int link)
{
    const XHtmlLayout& layout = Layout();
    return link >= 0 && static_cast<size_t>(link) < layout.LinkAreas.size() ? layout.LinkAreas[link] : std::vector<RECT>{};
}

int CXHTMLStatic::LinkAt(POINT pt)
{
    const XHtmlLayout& layout = Layout();
    // Returns the first link with a rectangle holding the point, or -1.
    for (size_t link = 0; link < layout.LinkAreas.size(); ++link)
        for (const RECT& area : layout.LinkAreas[link])
            if (::PtInRect(&area, pt))
                return static_cast<int>(link);
    return -1;
}

void CXHTMLStatic::OpenLink(int link)
{
    // Out-of-range indices, including -1 when there are no links, are ignored.
    if (link < 0 || static_cast<size_t>(link) >= m_document.Links.size())
        return;
    const std::wstring& href = m_document.Links[link];
    std::wstring key;
    switch (ClassifyXHtmlLink(href, &key)) {
    case XHtmlLinkAction::Open:
        if (!Opener()(m_hwnd, href))
            LogFailure(LinkBatch(), L"link could not be opened: " + href);
        break;
    case XHtmlLinkAction::Goto: {
        NMXHTMLGOTO nm{};
        nm.hdr.hwndFrom = m_hwnd;
        nm.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(m_hwnd));
        nm.hdr.code = XHTMLN_GOTO;
        // The key lives only until this function returns, so the parent must copy it while
        // handling the notification.
        nm.key = key.c_str();
        ::SendMessageW(::GetParent(m_hwnd), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
        break;
    }
    case XHtmlLinkAction::Refuse:
        LogFailure(LinkBatch(), L"link not opened, only http and https targets are: " + href);
        break;
    }
}

void CXHTMLStatic::MoveFocus(int step)
{
    const int count = static_cast<int>(m_document.Links.size());
    if (count == 0)
        return;
    // Focus stops at the ends rather than wrapping, e.g. -1 at link 0 stays at 0.
    m_focusedLink = std::clamp(m_focusedLink + step, 0, count - 1);
    ::InvalidateRect(m_hwnd, nullptr, TRUE);
}

void CXHTMLStatic::OnPaint()
{
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hwnd, &ps);
    if (!dc)
        return;
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    // Colours and background as the parent gives any static control.
    HBRUSH brush = reinterpret_cast<HBRUSH>(
        ::SendMessageW(::GetParent(m_hwnd), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(m_hwnd)));
    // An own background colour wins over the parent's brush.
    if (m_bkColour != CLR_INVALID) {
        HBRUSH own = ::CreateSolidBrush(m_bkColour);
        ::FillRect(dc, &client, own);
        ::DeleteObject(own);
    } else {
        ::FillRect(dc, &client, brush ? brush : ::GetSysColorBrush(COLOR_BTNFACE));
    }
    // Without an own colour, the text colour is whatever the parent's WM_CTLCOLORSTATIC handler
    // set in the DC.
    const COLORREF text = m_textColour != CLR_INVALID ? m_textColour : ::GetTextColor(dc);
    const XHtmlLayout& layout = Layout();
    const int saved = ::SaveDC(dc);
    ::SetBkMode(dc, TRANSPARENT);
    for (const XHtmlPlacedWord& placed : layout.Placed) {
        const XHtmlWord& word = m_document.Words[placed.Word];
        ::SelectObject(dc, m_fonts.Get(word.Bold, word.Big, word.Link >= 0));
        ::SetTextColor(dc, word.Colour ? *word.Colour : (word.Link >= 0 ? kLinkColour : text));
        RECT box = placed.Box;
        ::DrawTextW(dc, word.Text.c_str(), static_cast<int>(word.Text.size()), &box, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    }
    ::RestoreDC(dc, saved);
    // Focus rectangles are drawn only while the control has the keyboard focus.
    if (m_focused && m_focusedLink >= 0 && static_cast<size_t>(m_focusedLink) < layout.LinkAreas.size())
        for (RECT area : layout.LinkAreas[m_focusedLink])
            ::DrawFocusRect(dc, &area);
    ::EndPaint(m_hwnd, &ps);
}

LRESULT CALLBACK CXHTMLStatic::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self)
{
    try {
        // An exception is logged and the message gets default processing, so it never leaves the
        // window procedure.
        return reinterpret_cast<CXHTMLStatic*>(self)->Handle(msg, wp, lp);
    } catch (...) {
        LogCaughtException(GetRootBatch().get(), L"CXHTMLStatic");
        return ::DefSubclassProc(hwnd, msg, wp, lp);
    }
}

LRESULT CXHTMLStatic::Handle(UINT msg, WPARAM wp, LPARAM lp)
{
    HWND hwnd = m_hwnd;
    switch (msg) {
    case WM_PAINT: OnPaint(); return 0;
    // Erasing is skipped because OnPaint fills the whole client area.
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: {
        // The default processing stores the text first, then the same string is parsed; a null
        // text parses as empty.
        const LRESULT r = ::DefSubclassProc(hwnd, msg, wp, lp);
        Reparse(lp ? reinterpret_cast<const wchar_t*>(lp) : L"");
        return r;
    }
    case WM_SETFONT:
        m_font = reinterpret_cast<HFONT>(wp);
        m_fonts.Reset(m_font);
        // New fonts change the measurements, so the layout is made stale.
        m_layoutWidth = -1;
        // The low word of lParam is the redraw flag of WM_SETFONT.
        if (LOWORD(lp))
            ::InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(m_font);
    case WM_SIZE:
        m_layoutWidth = -1;
        ::InvalidateRect(hwnd, nullptr, TRUE);
        // The size change still gets default processing after the relayout is forced.
        break;
    // The whole control counts as client area, so mouse messages come here instead of passing to
    // the window below.
    case WM_NCHITTEST: return HTCLIENT;
    case WM_SETCURSOR: {
        POINT pt{};
        ::GetCursorPos(&pt);
        ::ScreenToClient(hwnd, &pt);
        // The hand cursor shows only over a link; elsewhere the default cursor is kept.
        if (LinkAt(pt) >= 0) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    }
    case WM_LBUTTONDOWN: {
        const int link = LinkAt(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        // A press off any link records -1, so the matching release opens nothing.
        m_pressedLink = link;
        if (link >= 0) {
            m_focusedLink = link;
            ::SetFocus(hwnd);
            ::InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        const int link = LinkAt(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        // A link opens only when pressed and released on it; dragging off cancels.
        const bool open = link >= 0 && link == m_pressedLink;
        m_pressedLink = -1;
        if (open)
            OpenLink(link);
        return 0;
    }
    case WM_GETDLGCODE: {
        // Without links the control takes no keys and the dialog keeps them.
        if (m_document.Links.empty())
            break;
        const MSG* message = reinterpret_cast<const MSG*>(lp);
        LRESULT code = DLGC_WANTARROWS;
        // Enter and Space are asked for on key-down so they open the focused link instead of
        // acting on the dialog.
        if (message && message->message == WM_KEYDOWN && (message->wParam == VK_RETURN || message->wParam == VK_SPACE))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_KEYDOWN:
        // Arrows move focus between links; Enter and Space open the focused one.
        switch (wp) {
        case VK_LEFT:
        case VK_UP: MoveFocus(-1); return 0;
        case VK_RIGHT:
        case VK_DOWN: MoveFocus(1); return 0;
        case VK_RETURN:
        case VK_SPACE: OpenLink(m_focusedLink); return 0;
        default: break;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The focus state decides whether OnPaint draws focus rectangles.
        m_focused = msg == WM_SETFOCUS;
        ::InvalidateRect(hwnd, nullptr, TRUE);
        break;
    case WM_NCDESTROY:
        // The subclass is removed before the window is gone, so m_hwnd never names a destroyed
        // window.
        Detach();
        return ::DefSubclassProc(hwnd, msg, wp, lp);
    }
    return ::DefSubclassProc(hwnd, msg, wp, lp);
}
