#include "ui/ButtonPainter.h"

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
        if (Has(presentSlots, backdrop)) {
            plan.backdrop = backdrop;
            plan.base = Has(presentSlots, state) ? state : ButtonImageSlot::Normal;
        } else {
            plan.base = state;
        }
    }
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
