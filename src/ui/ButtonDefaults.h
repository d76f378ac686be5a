#pragma once
// What every picture button starts with: text colours and the default
// pictures, set at start-up before any window is made, and the bold button
// font that the main window makes from its dialog font.
#include "base/Windows.h"
#include <string>

struct ButtonDefaults {
    COLORREF textColor = 0xFFFFFF;
    COLORREF disabledTextColor = 0xC0C0C0;
    std::wstring normalImage = L"IMG_BTN_BLUE";
    std::wstring hoverImage = L"IMG_BTN_BLUE_MOVER";
    std::wstring selectedImage = L"IMG_BTN_BLUE";
};

// The process-wide defaults (user-interface thread only).
ButtonDefaults& DefaultButtonLook();

// The button font: none until MakeButtonFont. Fonts are per DPI, because
// each window draws at its own DPI: the font made from the main window's
// dialog font is scaled for a window at another DPI, made once per DPI.
// Returns null when there is none.
HFONT ButtonFont(UINT dpi = 0);
// Makes the button font from `dialogFont` (the main window's, drawn at
// `dpi`) with weight 800; any earlier button fonts are freed.
void MakeButtonFont(HFONT dialogFont, UINT dpi);
// The LOGFONT the button font was made from, at `dpi`; false when there is none.
bool ButtonLogFont(LOGFONTW& font, UINT dpi = 0);
// Frees every button font (tests, and the end of the main window).
void FreeButtonFonts();
