/*
 * A static-derived text label that keeps its own text, makes its own font from a LOGFONTW at the
 * window's DPI, and draws it in DrawContent with colours chosen by state and theme. Each setter
 * stores its value and calls Repaint, which invalidates only once a window exists, so settings
 * made before creation appear at the first paint. OnAttached takes over the dialog's font and
 * empties the system control's text; from then on WindowProc answers the text messages from
 * m_text. A click either notifies the parent through WM_NOTIFY or opens a web or mail link through
 * g_shellOpen, a function pointer that ScopedShellOpen swaps for a scope.
 */
#include "ui/Label.h"
#include "logs/DebuggingLog.h"
#include "ui/BaseDlg.h"
#include "ui/Dpi.h"
#include "ui/HighContrast.h"
#include "ui/LabelFormat.h"
#include <shellapi.h>
#include <algorithm>
#include <cwctype>

namespace {

// ShellExecuteW returns a value above 32 on success and a smaller error code otherwise, so the
// handle is compared as an integer.
bool ShellOpen(HWND owner, const wchar_t* verb, const std::wstring& target)
{
    const auto result =
        reinterpret_cast<INT_PTR>(::ShellExecuteW(owner, verb, target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

// Every link opens through this pointer; ScopedShellOpen saves it, installs its own function and
// restores the saved one, so nested scopes unwind in reverse order.
ShellOpenFunction g_shellOpen = &ShellOpen;

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
}

// A web link opens only as a web address: the text comes from language and
// brand files, and handed to the shell as it is a path would start a program.
// A bare host name gets "http://"; anything with another scheme, a drive or a
// backslash is refused (empty result).
std::wstring WebAddress(std::wstring_view text)
{
    // A text that starts with either scheme, in any case, is returned unchanged.
    if (StartsWithNoCase(text, L"http://") || StartsWithNoCase(text, L"https://"))
        return std::wstring(text);
    // A colon anywhere catches both another scheme (mailto:) and a drive (C:); a leading slash
    // catches rooted paths.
    if (text.empty() || text.find_first_of(L":\\") != std::wstring_view::npos || text.front() == L'/')
        return {};
    return L"http://" + std::wstring(text);
}

} // namespace

ScopedShellOpen::ScopedShellOpen(ShellOpenFunction open) : m_previous(g_shellOpen)
{
    g_shellOpen = open;
}

ScopedShellOpen::~ScopedShellOpen()
{
    g_shellOpen = m_previous;
}

// The text colour starts as the system's window-text colour until SetStyle or SetTextColor
// replaces it.
CLabel::CLabel() : m_textColor(::GetSysColor(COLOR_WINDOWTEXT)) {}

bool CLabel::SetStyle(bool backgroundFromParent, std::wstring_view faceName, int pointSize, COLORREF textColor,
                      COLORREF backgroundColor)
{
    BackgroundColor = backgroundColor;
    // Null here means the label fills its background with BackgroundColor.
    BackgroundSource = backgroundFromParent ? CBaseDlg::FromHandle(Parent()) : nullptr;
    // LOGFONT holds 31 characters and the terminator; a longer name is cut.
    const size_t length = std::min(faceName.size(), size_t{LF_FACESIZE - 1});
    // Clearing the whole array first leaves a terminator after any copied name and no trace of a
    // longer earlier name; a 40-character name keeps its first 31.
    std::fill(std::begin(m_logFont.lfFaceName), std::end(m_logFont.lfFaceName), L'\0');
    std::copy_n(faceName.begin(), length, m_logFont.lfFaceName);
    m_logFont.lfCharSet = 0;
    m_textColor = textColor;
    // SetPointSize makes the font and repaints, so SetStyle needs no MakeFont of its own.
    SetPointSize(pointSize);
    return true;
}

bool CLabel::AttachThemeAndStyle(const CBrandDataXMLParser* theme, std::wstring_view controlName,
                                 bool backgroundFromParent, std::wstring_view faceName, int pointSize,
                                 COLORREF textColor, COLORREF backgroundColor)
{
    AttachTheme(theme, controlName);
    return SetStyle(backgroundFromParent, faceName, pointSize, textColor, backgroundColor);
}

void CLabel::SetPointSize(int pointSize)
{
    m_pointSize = pointSize;
    // Before the window exists the screen DPI is used; WM_DPICHANGED_AFTERPARENT later rebuilds
    // the font from m_pointSize at the window's DPI.
    m_fontDpi = m_hwnd ? WindowDpi(m_hwnd) : ScreenDpiY();
    m_logFont.lfHeight = FontHeightForDpi(pointSize, m_fontDpi);
    m_logFont.lfWidth = 0;
    MakeFont();
    Repaint();
}

void CLabel::SetWeight(LONG weight)
{
    // An unchanged weight returns early, so no new font is made and nothing repaints.
    if (m_logFont.lfWeight == weight)
        return;
    m_logFont.lfWeight = weight;
    MakeFont();
    Repaint();
}

void CLabel::SetLogFont(const LOGFONTW& font)
{
    m_logFont = font;
    // Zero marks the height as pixels: on a DPI change it is scaled with MulDiv instead of being
    // recomputed from points.
    m_pointSize = 0;
    m_fontDpi = m_hwnd ? WindowDpi(m_hwnd) : ScreenDpiY();
    MakeFont();
    Repaint();
}

void CLabel::MakeFont()
{
    // If CreateFontIndirectW fails, m_font holds null and DrawContent keeps the DC's own font.
    m_font.reset(::CreateFontIndirectW(&m_logFont));
}

void CLabel::SetTextColor(COLORREF color)
{
    m_textColor = color;
    Repaint();
}

void CLabel::SetHoverColor(COLORREF color)
{
    m_hoverColor = color;
    Repaint();
}

void CLabel::SetShadow(bool shadow, bool downRight, COLORREF color)
{
    m_shadow = shadow;
    m_shadowDownRight = downRight;
    m_shadowColor = color;
    Repaint();
}

void CLabel::SetLink(LinkKind kind, std::wstring target)
{
    m_linkKind = kind;
    // No repaint: the link only matters at the next click.
    m_linkTarget = std::move(target);
}

void CLabel::SetBaselineCentred(bool centred)
{
    m_baselineCentred = centred;
    Repaint();
}

void CLabel::Repaint() const
{
    // FALSE leaves the background unerased, because the label paints its whole area itself.
    if (m_hwnd)
        ::InvalidateRect(m_hwnd, nullptr, FALSE);
}

void CLabel::BuildLocation(LocationPath& path)
{
    BuildControlLocation(m_hwnd, path);
}

void CLabel::ApplyTheme()
{
    // Themed colours are read at paint time in CurrentTextColor, so a repaint is all a theme
    // change needs.
    Repaint();
}

void CLabel::OnAttached()
{
    // The label draws with the font the dialog gave the control.
    auto font = reinterpret_cast<HFONT>(DefProc(WM_GETFONT, 0, 0));
    if (!font)
        font = static_cast<HFONT>(::GetStockObject(SYSTEM_FONT));
    LOGFONTW logFont{};
    // The font is taken only when GetObjectW fills the whole structure; otherwise m_logFont keeps
    // its earlier values.
    if (::GetObjectW(font, sizeof logFont, &logFont) == sizeof logFont)
        m_logFont = logFont;
    m_fontDpi = WindowDpi(m_hwnd);
    // The dialog's height is already in this window's pixels, so the point size is zero and a DPI
    // change scales it.
    m_pointSize = 0;
    MakeFont();
    // From now on the label holds the text; the template's text is not shown.
    DefProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    // DefProc bypasses this class's WM_SETTEXT handling, so m_text must be cleared separately.
    m_text.clear();
}

void CLabel::Notify(UINT code)
{
    NMHDR header{};
    header.hwndFrom = m_hwnd;
    // The control's ID goes both in the header and in WPARAM, as WM_NOTIFY expects.
    header.idFrom = static_cast<UINT_PTR>(ControlId());
    header.code = code;
    ::SendMessageW(Parent(), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

void CLabel::OpenLink()
{
    if (m_linkKind == LinkKind::Web) {
        // A non-empty target wins; otherwise the label's shown text is the address.
        const std::wstring address = WebAddress(m_linkTarget.empty() ? m_text : m_linkTarget);
        if (address.empty()) {
            // A refused address is only logged; nothing opens.
            LogFailure(GetRootBatch().get(), L"A label's link is not a web address; it was not opened");
            return;
        }
        g_shellOpen(m_hwnd, L"open", address);
    } else if (m_linkKind == LinkKind::Mail) {
        // A mail link always uses the label's text, not m_linkTarget, and passes a null verb so
        // the shell uses its default.
        g_shellOpen(m_hwnd, nullptr, L"mailto:" + m_text);
    }
}

COLORREF CLabel::CurrentTextColor() const
{
    // A label without a window counts as enabled.
    const bool disabled = m_hwnd && !::IsWindowEnabled(m_hwnd);
    // High contrast ignores theme and hover and uses only the two system colours.
    if (IsHighContrast())
        return ::GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    ThemeStates states;
    if (m_hovered)
        states.insert(kThemeStateMouseOver);
    if (disabled)
        states.insert(kThemeStateDisabled);
    // A themed colour for the current hover and disabled states takes precedence over the label's
    // own colours.
    if (const std::optional<COLORREF> themed = ThemeTextColor(states))
        return *themed;
    // The hover colour marks a link; a notifying label keeps its colour.
    return m_hovered && !m_notifyParent ? m_hoverColor : m_textColor;
}

void CLabel::DrawContent(HDC dc, SIZE size)
{
    SavedDC saved(dc);
    ::SetBkMode(dc, TRANSPARENT);
    if (m_font)
        ::SelectObject(dc, m_font.get());
    const COLORREF color = CurrentTextColor();
    // Baseline-centred text is drawn once at the moved origin: no shadow, no wrapping, no style
    // format.
    if (m_baselineCentred) {
        ::SetTextAlign(dc, TA_BASELINE | TA_CENTER);
        ::SetViewportOrgEx(dc, size.cx / 2, size.cy / 2, nullptr);
        ::SetTextColor(dc, color);
        ::TextOutW(dc, 0, 0, m_text.c_str(), static_cast<int>(m_text.size()));
        return;
    }
    const UINT format = LabelTextFormat(static_cast<DWORD>(Style()), m_text);
    RECT area{0, 0, size.cx, size.cy};
    if (m_shadow) {
        // The shadow lies under the text, one pixel aside.
        const int shift = m_shadowDownRight ? 1 : -1;
        // The shadow is drawn first so the text covers it; downRight moves it by (+1, +1),
        // otherwise by (-1, -1).
        RECT shadow = area;
        ::OffsetRect(&shadow, shift, shift);
        ::SetTextColor(dc, m_shadowColor);
        ::DrawTextW(dc, m_text.c_str(), static_cast<int>(m_text.size()), &shadow, format);
    }
    ::SetTextColor(dc, color);
    ::DrawTextW(dc, m_text.c_str(), static_cast<int>(m_text.size()), &area, format);
}

LRESULT CLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT:
        // A null text empties the label; DefProc is not called, so the system control keeps no
        // text.
        m_text = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
        Repaint();
        return 1;
    case WM_GETTEXT: {
        // A buffer of no characters has no room even for the terminator.
        if (wParam == 0 || lParam == 0)
            return 0;
        // Room is left for the terminator: with wParam 5 and text "Restore", 4 characters "Rest"
        // are copied and 4 is returned.
        const size_t copied = std::min(m_text.size(), static_cast<size_t>(wParam) - 1);
        auto* buffer = reinterpret_cast<wchar_t*>(lParam);
        std::copy_n(m_text.data(), copied, buffer);
        buffer[copied] = L'\0';
        return static_cast<LRESULT>(copied);
    }
    case WM_GETTEXTLENGTH:
        // The length counts characters without the terminator.
        return static_cast<LRESULT>(m_text.size());
    case WM_GETDLGCODE:
        // A text shown as it is has no mnemonic ("Sound & App Events"); Wine's
        // dialog manager would still take "& " as one, so the label does not
        // present itself as a static then.
        if (Style() & SS_NOPREFIX)
            return 0;
        return CTransStatic::WindowProc(message, wParam, lParam);
    case WM_MOUSEMOVE: {
        // Default processing runs first and its result is returned after the hover work.
        const LRESULT result = DefProc(message, wParam, lParam);
        if (!m_hovered) {
            // TME_LEAVE asks for WM_MOUSELEAVE; m_hovered is set only when tracking succeeds, so a
            // failed request is retried at the next move.
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hwnd, 1};
            m_hovered = ::TrackMouseEvent(&track) != FALSE;
            if (m_hovered)
                Notify(LN_MOUSEENTER);
            Repaint();
        }
        return result;
    }
    case WM_MOUSELEAVE:
        m_hovered = false;
        Notify(LN_MOUSELEAVE);
        Repaint();
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: // the static class turns a quick second click into this
        ::ReleaseCapture();
        // Notify mode and links are exclusive: a click is reported or a link opens, never both.
        if (m_notifyParent)
            Notify(LN_CLICKED);
        else
            OpenLink();
        // The click still reaches the default procedure after the label has acted on it.
        return DefProc(message, wParam, lParam);
    case WM_SETCURSOR:
        // A set cursor replaces the class cursor; TRUE stops the default procedure from resetting
        // it.
        if (m_cursor) {
            ::SetCursor(m_cursor);
            return TRUE;
        }
        return DefProc(message, wParam, lParam);
    case WM_SYSCOLORCHANGE:
        // CurrentTextColor may read system colours, so the label repaints when they change.
        Repaint();
        return DefProc(message, wParam, lParam);
    case WM_UPDATEUISTATE:
        // The label draws its own text; the system must not repaint it.
        return 0;
    case WM_DPICHANGED_AFTERPARENT: {
        const UINT dpi = WindowDpi(m_hwnd);
        if (m_pointSize != 0) {
            // A point size is rebuilt for the new DPI, which makes the font and repaints.
            SetPointSize(m_pointSize);
        } else if (dpi != m_fontDpi) {
            // A pixel height is scaled instead: -16 at 96 DPI becomes MulDiv(-16, 144, 96) = -24
            // at 144 DPI.
            m_logFont.lfHeight = ::MulDiv(m_logFont.lfHeight, static_cast<int>(dpi), static_cast<int>(m_fontDpi));
            m_fontDpi = dpi;
            MakeFont();
            Repaint();
        }
        return DefProc(message, wParam, lParam);
    }
    default:
        return CTransStatic::WindowProc(message, wParam, lParam);
    }
}
