#pragma once
// The painter of picture buttons: a base picture for the button's state
// (with a backdrop under it for hover and selection), then the text over it.
// Used by the push button, the tab button and the button box.
#include "brand/BrandDataXMLParser.h"
#include "base/Windows.h"
#include <cstdint>

// Painter flags.
inline constexpr UINT kBtnMouseOver = 0x01;
inline constexpr UINT kBtnSelected = 0x02;
inline constexpr UINT kBtnImagesAssigned = 0x04;
inline constexpr UINT kBtnFocus = 0x08;
inline constexpr UINT kBtnDisabled = 0x10;

// The painter's image slots.
enum class ButtonImageSlot : uint8_t {
    None,
    Normal,
    Hover,
    Selected,
    Disabled,
    HoverBackdrop,
    SelectedBackdrop,
};
inline constexpr unsigned SlotBit(ButtonImageSlot slot)
{
    return 1u << static_cast<unsigned>(slot);
}

// What one paint draws, decided from the flags and the slots that hold a
// picture. Without a base picture (none assigned, one that failed to load,
// or high contrast) the button is drawn as a plain push button in system
// colours, so it never becomes an invisible area that still takes clicks.
struct ButtonPaintPlan {
    ButtonImageSlot backdrop = ButtonImageSlot::None;
    ButtonImageSlot base = ButtonImageSlot::None;
    BYTE alpha = 255;
    bool disabledTextColor = false; // the disabled text colour instead of the text colour
    bool plainFrame = false;        // draw a push-button frame instead of pictures
};

// `presentSlots` holds SlotBit() of every slot with a picture.
ButtonPaintPlan PlanButtonPaint(UINT flags, unsigned presentSlots, bool highContrast);

// The theme state words of the flags ("mouse_down" is never one of them).
ThemeStates ButtonStateWords(UINT flags);
