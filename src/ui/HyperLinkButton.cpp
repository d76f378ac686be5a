/*
 * Draws an owner-drawn link button. Attaching forces BS_OWNERDRAW, and the reflected WM_DRAWITEM
 * paints the background, the optional bitmap, the text and the focus rectangle. Mouse tracking
 * sets the hover flag, which together with the underline mode picks the underlined font and the
 * hover colour. Fonts are rebuilt from the stored face and size when the font is set and when the
 * DPI changes. Theme colours replace the set ones in ApplyTheme, and high contrast overrides both
 * at paint time.
 */
#include "ui/HyperLinkButton.h"
#include "ui/BackgroundPaint.h"
#include "ui/BaseDlg.h"
#include "ui/ButtonDefaults.h"
#include "ui/Dpi.h"
#include "ui/HighContrast.h"
#include <algorithm>

// Any mode other than 1 or -1 is never emphasised.
bool LinkEmphasised(int underlineMode, UINT itemState, bool hovered)
{
    if (underlineMode == kLinkUnderlineAlways)
        return true;
    if (underlineMode != kLinkUnderlineHover)
        return false;
    return hovered || (itemState & (ODS_SELECTED | ODS_DEFAULT)) != 0;
}

// The white brush matches the default m_backgroundColor of 0xFFFFFF.
CHyperLinkButton::CHyperLinkButton()
    : m_backgroundBrush(::CreateSolidBrush(0xFFFFFF)),
      // Every supported system has the hand cursor.
      m_cursor(::LoadCursorW(nullptr, IDC_HAND))
{
    m_disabledColor = DefaultButtonLook().disabledTextColor;
}

void CHyperLinkButton::OnAttached()
{
    LONG_PTR style = Style();
    // The BS_TYPEMASK bits hold a single type value, so they are cleared before BS_OWNERDRAW is
    // set.
    style = (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW | WS_TABSTOP;
    ::SetWindowLongPtrW(m_hwnd, GWL_STYLE, style);
    // Fonts made before the window existed used the screen DPI; they are remade here at the
    // window's DPI, but only if a face has been set.
    if (!m_face.empty())
        MakeFonts();
}

void CHyperLinkButton::SetLinkFont(const std::wstring& face, int tenthsOfPoint, bool bold)
{
    m_face = face.substr(0, LF_FACESIZE - 1);
    m_size = tenthsOfPoint;
    m_bold = bold;
    MakeFonts();
    if (m_hwnd)
        Invalidate();
    // Because ApplyTheme runs here, theme colours, where the theme has them, replace any colours
    // given earlier to SetColors.
    ApplyTheme();
}

void CHyperLinkButton::MakeFonts()
{
    LOGFONTW font{};
    font.lfHeight = FontHeightForDpi(m_size, m_hwnd ? WindowDpi(m_hwnd) : ScreenDpiY());
    font.lfWeight = m_bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    // The face is at most LF_FACESIZE-1 = 31 characters, so the zeroed LOGFONTW keeps its
    // terminator.
    m_face.copy(font.lfFaceName, LF_FACESIZE - 1);
    m_plainFont.reset(::CreateFontIndirectW(&font));
    font.lfUnderline = TRUE;
    m_underlinedFont.reset(::CreateFontIndirectW(&font));
}

void CHyperLinkButton::SetColors(COLORREF normal, COLORREF hover)
{
    m_normalColor = normal;
    m_hoverColor = hover;
    if (m_hwnd)
        Invalidate();
}

void CHyperLinkButton::SetBackgroundColor(COLORREF color)
{
    m_backgroundColor = color;
    m_backgroundBrush.reset(::CreateSolidBrush(color));
    if (m_hwnd)
        Invalidate();
}

void CHyperLinkButton::SetBitmap(HBITMAP bitmap, COLORREF transparentColor)
{
    m_bitmap = bitmap;
    m_bitmapTransparent = transparentColor;
    if (m_hwnd)
        Invalidate();
}

void CHyperLinkButton::BuildLocation(LocationPath& path)
{
    BuildControlLocation(m_hwnd, path);
}

void CHyperLinkButton::ApplyTheme()
{
    // Masking with 0xFFFFFF keeps only the RGB bytes; a state the theme lacks leaves the current
    // colour.
    if (auto normal = ThemeTextColor({}))
        m_normalColor = *normal & 0xFFFFFF;
    if (auto hover = ThemeTextColor({kThemeStateMouseOver}))
        m_hoverColor = *hover & 0xFFFFFF;
    if (auto disabled = ThemeTextColor({kThemeStateDisabled}))
        m_disabledColor = *disabled & 0xFFFFFF;
    if (m_hwnd)
        Invalidate();
}

bool CHyperLinkButton::OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (message == WM_DRAWITEM) {
        DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        result = TRUE;
        return true;
    }
    return CWindow::OnReflectedMessage(message, wParam, lParam, result);
}

void CHyperLinkButton::DrawItem(const DRAWITEMSTRUCT& item)
{
    HDC dc = item.hDC;
    const bool highContrast = IsHighContrast();
    const COLORREF background = highContrast ? ::GetSysColor(COLOR_WINDOW) : m_backgroundColor;
    if (!m_transparent) {
        if (highContrast)
            ::FillRect(dc, &item.rcItem, ::GetSysColorBrush(COLOR_WINDOW));
        else
            ::FillRect(dc, &item.rcItem, m_backgroundBrush.get());
    }
    RECT text = item.rcItem;
    if (m_bitmap) {
        BITMAP info{};
        ::GetObjectW(m_bitmap, sizeof(info), &info);
        const LONG height = item.rcItem.bottom - item.rcItem.top;
        // Centring uses the client rect: for a height of 24 and a bitmap 16 high, y is (24-16)/2 =
        // 4. A bitmap at least as tall as the item starts at the top.
        const int y = info.bmHeight < height ? (ClientRect().bottom - info.bmHeight) / 2 : 0;
        UniqueMemoryDC source(::CreateCompatibleDC(dc));
        if (source) {
            SelectedObject selected(source.get(), m_bitmap);
            ::GdiTransparentBlt(dc, 0, y, info.bmWidth, info.bmHeight, source.get(), 0, 0, info.bmWidth, info.bmHeight,
                                m_bitmapTransparent);
        }
        // The text starts after the bitmap plus a 5-pixel gap scaled to the window's DPI.
        text.left += info.bmWidth + ScaleForWindow(m_gap, m_hwnd);
    }
    // A disabled link must not look clickable: no emphasis, the disabled colour.
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    const bool emphasised = !disabled && LinkEmphasised(m_underlineMode, item.itemState, m_hovered);
    COLORREF color = disabled ? m_disabledColor : emphasised ? m_hoverColor : m_normalColor;
    if (highContrast)
        color = ::GetSysColor((item.itemState & ODS_DISABLED) ? COLOR_GRAYTEXT : COLOR_HOTLIGHT);
    SelectedObject font(dc, emphasised ? m_underlinedFont.get() : m_plainFont.get());
    const int oldMode = ::SetBkMode(dc, m_transparent ? TRANSPARENT : OPAQUE);
    const COLORREF oldBack = ::SetBkColor(dc, background);
    const COLORREF oldColor = ::SetTextColor(dc, color);
    const std::wstring label = Text();
    const UINT uiState = static_cast<UINT>(::SendMessageW(m_hwnd, WM_QUERYUISTATE, 0, 0));
    // When keyboard cues are hidden, DT_HIDEPREFIX hides the accelerator underline while '&' still
    // works as a prefix.
    UINT format = TextFormat | ((uiState & UISF_HIDEACCEL) ? DT_HIDEPREFIX : 0);
    ::DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &text, format);
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        // The focus rectangle goes round the text itself.
        RECT measure = text;
        ::DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &measure, format | DT_CALCRECT);
        const LONG textHeight = measure.bottom - measure.top;
        // For a text area 20 high and a measured height of 14, the rectangle starts 3-1 = 2 below
        // the top and is 16 high; its right edge never passes the text area.
        RECT focus{text.left - 1, text.top + (text.bottom - text.top - textHeight) / 2 - 1,
                   std::min(measure.right + 1, text.right), 0};
        focus.bottom = focus.top + textHeight + 2;
        ::DrawFocusRect(dc, &focus);
    }
    ::SetTextColor(dc, oldColor);
    ::SetBkColor(dc, oldBack);
    ::SetBkMode(dc, oldMode);
}

LRESULT CHyperLinkButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: {
        const RECT client = ClientRect();
        HDC dc = reinterpret_cast<HDC>(wParam);
        // With transparency the parent's background is painted behind the button; when that fails,
        // or without transparency, the brush fills. Returning 1 stops the default erase.
        if (!m_transparent || !PaintBackgroundBehind(m_hwnd, dc, client, {0, 0}))
            ::FillRect(dc, &client, m_backgroundBrush.get());
        return 1;
    }
    case WM_MOUSEMOVE:
        if (!m_tracking) {
            // A hover time of 1 ms makes WM_MOUSEHOVER arrive almost at once; m_tracking keeps
            // tracking from being requested again until WM_MOUSELEAVE clears it.
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE | TME_HOVER, m_hwnd, 1};
            m_tracking = ::TrackMouseEvent(&track) != FALSE;
        }
        break;
    case WM_MOUSEHOVER:
        m_hovered = true;
        Invalidate();
        break;
    case WM_MOUSELEAVE:
        m_tracking = false;
        m_hovered = false;
        Invalidate();
        break;
    case WM_SETCURSOR:
        if (m_cursor) {
            ::SetCursor(m_cursor);
            return TRUE;
        }
        return FALSE;
    case WM_UPDATEUISTATE: {
        // Default handling updates the UI state first, so the repaint's WM_QUERYUISTATE sees the
        // new cue setting.
        const LRESULT result = DefProc(message, wParam, lParam);
        Invalidate();
        return result;
    }
    case WM_DPICHANGED_AFTERPARENT:
        if (!m_face.empty())
            MakeFonts();
        Invalidate();
        break;
    default:
        break;
    }
    return DefProc(message, wParam, lParam);
}
