/*
 * Paints a picture button in two steps. PlanButtonPaint, a pure function of the state flags, the
 * slots holding a picture and high contrast, chooses the backdrop, the base picture, its alpha and
 * whether to fall back to a system push-button frame. Paint then draws that plan, the text and the
 * focus rectangle. Each slot keeps its picture's name beside it, so ReloadImages can open every
 * named picture again for a new DPI.
 */
#include "ui/ButtonPainter.h"
#include "ui/Dpi.h"
#include "ui/HighContrast.h"
#include "ui/ThemedObject.h"
#include "base/Unique.h"
#include <algorithm>

namespace {

bool Has(unsigned present, ButtonImageSlot slot)
{
    return (present & SlotBit(slot)) != 0;
}

} // namespace

ButtonPaintPlan PlanButtonPaint(UINT flags, unsigned presentSlots, bool highContrast)
{
    ButtonPaintPlan plan;
    plan.base = ButtonImageSlot::Normal;
    // Disabled wins over every other flag; without a disabled picture the normal one is drawn at
    // alpha 127.
    if (flags & kBtnDisabled) {
        plan.disabledTextColor = true;
        if (Has(presentSlots, ButtonImageSlot::Disabled)) {
            plan.base = ButtonImageSlot::Disabled;
        } else {
            plan.alpha = 127;
        }
    } else if (flags & (kBtnSelected | kBtnMouseOver | kBtnFocus)) {
        const bool selected = (flags & kBtnSelected) != 0;
        const ButtonImageSlot backdrop = selected ? ButtonImageSlot::SelectedBackdrop : ButtonImageSlot::HoverBackdrop;
        const ButtonImageSlot state = selected ? ButtonImageSlot::Selected : ButtonImageSlot::Hover;
        // With a backdrop, the state picture goes on top of it, or the normal one when the state
        // picture is missing; without a backdrop the state picture stands alone.
        if (Has(presentSlots, backdrop)) {
            plan.backdrop = backdrop;
            plan.base = Has(presentSlots, state) ? state : ButtonImageSlot::Normal;
        } else {
            plan.base = state;
        }
    }
    // A plain frame when no pictures were assigned, in high contrast, or when the chosen base
    // picture is missing; the disabled text colour choice is kept.
    if (!(flags & kBtnImagesAssigned) || highContrast || !Has(presentSlots, plan.base)) {
        plan.backdrop = ButtonImageSlot::None;
        plan.base = ButtonImageSlot::None;
        plan.alpha = 255;
        plan.plainFrame = true;
    }
    return plan;
}

ThemeStates ButtonStateWords(UINT flags)
{
    ThemeStates states;
    if (flags & kBtnMouseOver)
        states.emplace(kThemeStateMouseOver);
    if (flags & kBtnSelected)
        states.emplace(kThemeStateSelected);
    if (flags & kBtnFocus)
        states.emplace(kThemeStateHasFocus);
    if (flags & kBtnDisabled)
        states.emplace(kThemeStateDisabled);
    return states;
}

void CButtonPainter::Load(ButtonImageSlot slot, const wchar_t* name, UINT dpi)
{
    // The name is stored even when the picture does not open, so ReloadImages tries it again at
    // the next DPI.
    m_names[Index(slot)] = name;
    if (!m_images[Index(slot)].SetImage(name, dpi))
        m_images[Index(slot)].Release();
}

void CButtonPainter::SetImages(const wchar_t* normal, const wchar_t* hover, const wchar_t* selected,
                               const wchar_t* hoverBackdrop, UINT dpi)
{
    // A second call clears the earlier normal, hover and selected pictures; the hover backdrop,
    // disabled and selected backdrop slots keep theirs unless replaced.
    if (m_flags & kBtnImagesAssigned) {
        for (ButtonImageSlot slot : {ButtonImageSlot::Normal, ButtonImageSlot::Hover, ButtonImageSlot::Selected}) {
            m_images[Index(slot)].Release();
            m_names[Index(slot)].clear();
        }
        m_flags &= ~kBtnImagesAssigned;
    }
    if (normal)
        Load(ButtonImageSlot::Normal, normal, dpi);
    if (hover)
        Load(ButtonImageSlot::Hover, hover, dpi);
    if (selected)
        Load(ButtonImageSlot::Selected, selected, dpi);
    if (hoverBackdrop)
        Load(ButtonImageSlot::HoverBackdrop, hoverBackdrop, dpi);
    m_flags |= kBtnImagesAssigned;
}

void CButtonPainter::SetDisabledImage(const wchar_t* name, UINT dpi)
{
    // A null name is passed on as an empty one; ReloadImages skips a slot whose name is empty.
    Load(ButtonImageSlot::Disabled, name ? name : L"", dpi);
}

void CButtonPainter::SetSelectedBackdrop(const wchar_t* name, UINT dpi)
{
    Load(ButtonImageSlot::SelectedBackdrop, name ? name : L"", dpi);
}

void CButtonPainter::ReloadImages(UINT dpi)
{
    for (size_t i = 0; i < m_images.size(); ++i) {
        // Slots never named are skipped.
        if (m_names[i].empty())
            continue;
        // Keep the source rectangle an owner may have narrowed the picture to.
        const RECT source = m_images[i].SourceRect();
        if (!m_images[i].SetImage(m_names[i], dpi))
            m_images[i].Release();
        m_images[i].SetSourceRect(source);
    }
}

unsigned CButtonPainter::PresentSlots() const
{
    unsigned present = 0;
    for (size_t i = 0; i < m_images.size(); ++i) {
        if (!m_images[i].IsEmpty())
            present |= 1u << i;
    }
    return present;
}

SIZE CButtonPainter::LargestImageSize(UINT dpi) const
{
    SIZE largest{0, 0};
    for (const CBkgImage& image : m_images) {
        if (image.IsEmpty())
            continue;
        // The widest and the tallest picture may differ; each dimension takes its own maximum.
        const SIZE size = image.ScaledSize(dpi);
        largest.cx = std::max(largest.cx, size.cx);
        largest.cy = std::max(largest.cy, size.cy);
    }
    return largest;
}

void CButtonPainter::Paint(HDC dc, const RECT& r, UINT dpi, UINT uiState)
{
    const bool highContrast = IsHighContrast();
    const ButtonPaintPlan plan = PlanButtonPaint(m_flags, PresentSlots(), highContrast);
    COLORREF color = plan.disabledTextColor ? DisabledTextColor : TextColor;
    if (plan.plainFrame) {
        UINT state = DFCS_BUTTONPUSH;
        if (m_flags & kBtnSelected)
            state |= DFCS_PUSHED;
        if (m_flags & kBtnDisabled)
            state |= DFCS_INACTIVE;
        RECT frame = r;
        ::DrawFrameControl(dc, &frame, DFC_BUTTON, state);
        // With the system frame the text takes system colours as well.
        color = ::GetSysColor(plan.disabledTextColor ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    } else {
        if (Theme) {
            // The theme's colour for the current state words replaces the default; the mask keeps
            // only the RGB bytes.
            if (auto themed = Theme->ThemeTextColor(ButtonStateWords(m_flags)))
                color = *themed & 0xFFFFFF;
        }
        if (plan.backdrop != ButtonImageSlot::None)
            Image(plan.backdrop).DrawStretched(dc, r);
        if (plan.alpha < 255)
            Image(plan.base).DrawAlpha(r, dc, plan.alpha);
        else
            Image(plan.base).DrawStretched(dc, r);
    }
    DrawText(dc, r, dpi, uiState, color);
    // The focus rectangle is drawn only while focused and while keyboard cues are shown, inset by
    // 3 logical pixels.
    if ((m_flags & kBtnFocus) && !(uiState & UISF_HIDEFOCUS)) {
        RECT focus = r;
        const int inset = ScaleForDpi(3, dpi);
        ::InflateRect(&focus, -inset, -inset);
        ::DrawFocusRect(dc, &focus);
    }
}

void CButtonPainter::DrawText(HDC dc, const RECT& r, UINT dpi, UINT uiState, COLORREF color)
{
    const std::wstring text = GetText();
    if (text.empty())
        return;
    RECT area = r;
    // Text keeps 4 logical pixels from each edge before TextLayout places it.
    const int inset = ScaleForDpi(4, dpi);
    ::InflateRect(&area, -inset, -inset);
    area = LayoutRect(area, TextLayout);

    SelectedObject font(dc, GetFont());
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = ::SetTextColor(dc, color);
    UINT format = TextFormat;
    // Ampersand underlines are hidden while the window hides accelerator cues.
    if (uiState & UISF_HIDEACCEL)
        format |= DT_HIDEPREFIX;
    if ((format & (DT_VCENTER | DT_BOTTOM)) && !(format & DT_SINGLELINE)) {
        // DrawTextW centres only single lines: measure and move the top.
        const bool bottom = (format & DT_BOTTOM) && !(format & DT_VCENTER);
        format &= ~(DT_VCENTER | DT_BOTTOM);
        RECT measure = area;
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measure, format | DT_CALCRECT);
        // Example: a 40-high area and 20-high text give 20 spare pixels; the top moves 10 to
        // centre or 20 for the bottom, and DT_VCENTER wins when both are set.
        const LONG spare = (area.bottom - area.top) - (measure.bottom - measure.top);
        area.top += bottom ? spare : spare / 2;
    }
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, format);
    ::SetTextColor(dc, oldColor);
    ::SetBkMode(dc, oldMode);
}
