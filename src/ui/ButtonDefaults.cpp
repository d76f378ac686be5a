/*
 * Keeps one base LOGFONT of the button font and, per DPI, a font made from it on first request.
 * MakeButtonFont replaces the base and FreeButtonFonts drops it; both free every per-DPI font.
 */
#include "ui/ButtonDefaults.h"
#include "base/Unique.h"
#include <map>

namespace {

struct ButtonFonts {
    LOGFONTW base{};
    UINT baseDpi = 0; // 0: no button font
    std::map<UINT, UniqueFont> byDpi;
};

ButtonFonts& Fonts()
{
    static ButtonFonts fonts;
    return fonts;
}

} // namespace

ButtonDefaults& DefaultButtonLook()
{
    static ButtonDefaults defaults;
    return defaults;
}

bool ButtonLogFont(LOGFONTW& font, UINT dpi)
{
    const ButtonFonts& fonts = Fonts();
    if (fonts.baseDpi == 0)
        return false;
    font = fonts.base;
    // Example: a height of -12 at base DPI 96 becomes -18 at 144; a DPI of 0 keeps the base
    // height.
    if (dpi != 0 && dpi != fonts.baseDpi)
        font.lfHeight = ::MulDiv(fonts.base.lfHeight, static_cast<int>(dpi), static_cast<int>(fonts.baseDpi));
    return true;
}

HFONT ButtonFont(UINT dpi)
{
    ButtonFonts& fonts = Fonts();
    if (fonts.baseDpi == 0)
        return nullptr;
    if (dpi == 0)
        dpi = fonts.baseDpi;
    // operator[] inserts an empty slot on first use; the font is then made once for that DPI.
    auto& slot = fonts.byDpi[dpi];
    if (!slot) {
        LOGFONTW font;
        ButtonLogFont(font, dpi);
        slot.reset(::CreateFontIndirectW(&font));
    }
    return slot.get();
}

void MakeButtonFont(HFONT dialogFont, UINT dpi)
{
    ButtonFonts& fonts = Fonts();
    LOGFONTW font{};
    // Without a dialog font, or one that cannot be read, the stock GUI font is the base.
    if (!dialogFont || ::GetObjectW(dialogFont, sizeof(font), &font) != sizeof(font))
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
    font.lfWeight = 800;
    fonts.byDpi.clear();
    fonts.base = font;
    fonts.baseDpi = dpi ? dpi : 96;
}

void FreeButtonFonts()
{
    ButtonFonts& fonts = Fonts();
    fonts.byDpi.clear();
    fonts.baseDpi = 0;
}
