/*
 * Owner-drawn picture push button. The parent reflects WM_DRAWITEM to OnReflectedMessage, and
 * DrawItem then does the painting in a fixed order: the background (the dialog's picture behind
 * the button, or a plain fill), the painter's flags taken from the item state, then the painter's
 * pictures, text and focus into a buffer that is copied out. WindowProc keeps the painter's hover
 * flag in step with mouse tracking, and lets the focused button take Enter itself. The Painter
 * reads its text, font and DPI back from this button, so it must not outlive it.
 */
#include "ui/XPButton.h"
#include "ui/BackgroundPaint.h"
#include "ui/BaseDlg.h"
#include "ui/ButtonDefaults.h"
#include "ui/Dpi.h"
#include "ui/HighContrast.h"
#include <cstdlib>

std::wstring CXPButton::Painter::GetText()
{
    return m_owner.Text();
}

// Font order: the painter's own font, then the shared button font for this DPI, and only when
// neither exists the parent's WM_GETFONT font.
HFONT CXPButton::Painter::GetFont()
{
    if (Font)
        return Font;
    if (HFONT font = ButtonFont(m_owner.Dpi()))
        return font;
    return reinterpret_cast<HFONT>(::SendMessageW(m_owner.Parent(), WM_GETFONT, 0, 0));
}

// Only text format and colours are set here; the default pictures are loaded in OnAttached, once a
// window gives the real DPI.
CXPButton::CXPButton() : m_painter(*this)
{
    const ButtonDefaults& defaults = DefaultButtonLook();
    m_painter.TextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    m_painter.TextColor = defaults.textColor;
    m_painter.DisabledTextColor = defaults.disabledTextColor;
}

CXPButton::~CXPButton()
{
    // The painter borrows the rules this object frees.
    m_painter.Theme = nullptr;
}

// Before a window is attached the screen DPI is used, so pictures set that early are loaded for
// it.
UINT CXPButton::Dpi() const
{
    return m_hwnd ? WindowDpi(m_hwnd) : ScreenDpi();
}

// Replacing the button-type bits with BS_OWNERDRAW is what makes the parent send WM_DRAWITEM;
// WS_TABSTOP keeps keyboard focus reachable.
void CXPButton::OnAttached()
{
    LONG_PTR style = Style();
    style = (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW | WS_TABSTOP;
    ::SetWindowLongPtrW(m_hwnd, GWL_STYLE, style);
    const ButtonDefaults& defaults = DefaultButtonLook();
    SetImages(defaults.normalImage.c_str(), defaults.hoverImage.c_str(), defaults.selectedImage.c_str());
}

void CXPButton::SetImages(const wchar_t* normal, const wchar_t* hover, const wchar_t* selected,
                          const wchar_t* hoverBackdrop)
{
    m_painter.SetImages(normal, hover, selected, hoverBackdrop, Dpi());
    if (m_hwnd)
        Invalidate();
}

// The tolerance is 3 pixels scaled for the DPI. A painter with no picture size (0 in either
// direction) leaves the button alone.
void CXPButton::SnapToImageSize()
{
    const UINT dpi = Dpi();
    const SIZE target = m_painter.LargestImageSize(dpi);
    if (target.cx == 0 || target.cy == 0)
        return;
    if (auto snapped = SnapRectToImageSize(RectInParent(), target, ScaleForDpi(3, dpi)))
        ::SetWindowPos(m_hwnd, nullptr, snapped->left, snapped->top, snapped->right - snapped->left,
                       snapped->bottom - snapped->top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CXPButton::BuildLocation(LocationPath& path)
{
    BuildControlLocation(m_hwnd, path);
}

// The painter holds this object as its theme; the destructor clears that pointer before the rules
// go away.
void CXPButton::ApplyTheme()
{
    m_painter.Theme = this;
    if (m_hwnd)
        Invalidate();
}

bool CXPButton::OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (message == WM_DRAWITEM) {
        DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        result = TRUE;
        return true;
    }
    return CWindow::OnReflectedMessage(message, wParam, lParam, result);
}

UINT CXPButton::UiState() const
{
    return static_cast<UINT>(::SendMessageW(m_hwnd, WM_QUERYUISTATE, 0, 0));
}

void CXPButton::FlagsFromItemState(UINT itemState)
{
    m_painter.SetFlag(kBtnFocus, (itemState & ODS_FOCUS) != 0);
    m_painter.SetFlag(kBtnSelected, (itemState & ODS_SELECTED) != 0);
    m_painter.SetFlag(kBtnDisabled, (itemState & ODS_DISABLED) != 0);
}

// Once the parent turns out not to be a CBaseDlg, the flag stays off for good. The opaque fill,
// white or COLOR_BTNFACE in high contrast, is also used when painting behind fails. It covers the
// area's size from the DC's origin.
void CXPButton::PaintBackground(HDC dc, const RECT& area)
{
    if (m_backgroundFromParent && !CBaseDlg::FromHandle(Parent()))
        m_backgroundFromParent = false; // only a skinned dialog can paint behind us
    if (!m_backgroundFromParent || !PaintBackgroundBehind(m_hwnd, dc, area, {area.left, area.top})) {
        RECT fill{0, 0, area.right - area.left, area.bottom - area.top};
        ::SetBkColor(dc, IsHighContrast() ? ::GetSysColor(COLOR_BTNFACE) : 0xFFFFFF);
        ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &fill, nullptr, 0, nullptr);
    }
}

// The background must be drawn first, because the painter draws over it.
void CXPButton::DrawItem(const DRAWITEMSTRUCT& item)
{
    BufferedPaint paint(item.hDC, item.rcItem);
    PaintBackground(paint.Dc(), item.rcItem);
    FlagsFromItemState(item.itemState);
    // The buffer's coordinates start at 0,0, not at rcItem's corner.
    const RECT area{0, 0, paint.width, paint.height};
    m_painter.Paint(paint.Dc(), area, Dpi(), UiState());
    paint.Copy();
}

LRESULT CXPButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE:
        // Only the first move of a hover starts tracking. If TrackMouseEvent fails, m_tracking
        // stays false and the next move tries again.
        if (!m_tracking) {
            m_painter.SetFlag(kBtnMouseOver, true);
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, m_hwnd, 1};
            m_tracking = ::TrackMouseEvent(&track) != FALSE;
            Invalidate();
        }
        break;
    case WM_MOUSELEAVE:
        m_tracking = false;
        m_painter.SetFlag(kBtnMouseOver, false);
        Invalidate();
        break;
    // Returns 1 even when nothing could be painted behind, so the default erase never runs.
    case WM_ERASEBKGND: {
        RECT client = ClientRect();
        PaintBackgroundBehind(m_hwnd, reinterpret_cast<HDC>(wParam), client, {0, 0});
        return 1;
    }
    // The painter is given UiState(), so a change to mnemonic or focus-rectangle visibility needs
    // a repaint.
    case WM_UPDATEUISTATE: {
        const LRESULT result = DefProc(message, wParam, lParam);
        Invalidate();
        return result;
    }
    case WM_DPICHANGED_AFTERPARENT:
        m_painter.ReloadImages(Dpi());
        Invalidate();
        break;
    // An owner-drawn button is no push button to the dialog manager, which
    // would turn Enter into IDOK: the focused button takes Enter itself.
    case WM_GETDLGCODE: {
        const auto* pending = reinterpret_cast<const MSG*>(lParam);
        LRESULT code = DefProc(message, wParam, lParam);
        if (pending && pending->message == WM_KEYDOWN && pending->wParam == VK_RETURN)
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    // A disabled button lets Enter fall through to DefProc.
    case WM_KEYDOWN:
        if (wParam == VK_RETURN && IsEnabled()) {
            Send(BM_CLICK);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefProc(message, wParam, lParam);
}

// Example: a 100×30 button at left 10 and a 102×29 target with tolerance 3 give dw = 2 and dh =
// -1. Left becomes 9, top is unchanged (-1 / 2 truncates to 0), and right becomes 111.
std::optional<RECT> SnapRectToImageSize(const RECT& button, SIZE target, int tolerance)
{
    const LONG dw = target.cx - (button.right - button.left);
    const LONG dh = target.cy - (button.bottom - button.top);
    if (std::labs(dw) > tolerance || std::labs(dh) > tolerance || (dw == 0 && dh == 0))
        return std::nullopt;
    RECT r;
    r.left = button.left - dw / 2;
    r.top = button.top - dh / 2;
    r.right = r.left + target.cx;
    r.bottom = r.top + target.cy;
    return r;
}
