#pragma once
// The painter of picture buttons: a base picture for the button's state
// (with a backdrop under it for hover and selection), then the text over it.
// Used by the push button, the tab button and the button box.
#include "ui/BkgImage.h"
#include "ui/LayoutRect.h"
#include "brand/BrandDataXMLParser.h"
#include "base/Windows.h"
#include <array>
#include <cstdint>
#include <string>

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

class CThemedObject;

class CButtonPainter {
public:
    CButtonPainter() = default;
    virtual ~CButtonPainter() = default;
    CButtonPainter(const CButtonPainter&) = delete;
    CButtonPainter& operator=(const CButtonPainter&) = delete;

    // Releases the normal, hover and selected pictures when pictures were
    // assigned before, then loads each name given (null: the slot stays as
    // it is) for a window of `dpi` and marks the pictures assigned.
    void SetImages(const wchar_t* normal, const wchar_t* hover, const wchar_t* selected, const wchar_t* hoverBackdrop,
                   UINT dpi);
    void SetDisabledImage(const wchar_t* name, UINT dpi);
    void SetSelectedBackdrop(const wchar_t* name, UINT dpi);
    // Loads every named picture again for another DPI.
    void ReloadImages(UINT dpi);

    CBkgImage& Image(ButtonImageSlot slot) { return m_images[Index(slot)]; }
    const CBkgImage& Image(ButtonImageSlot slot) const { return m_images[Index(slot)]; }
    // SlotBit() of every slot holding a picture.
    unsigned PresentSlots() const;
    // The largest width and height over the pictures, on a window of `dpi`.
    SIZE LargestImageSize(UINT dpi) const;

    UINT Flags() const noexcept { return m_flags; }
    void SetFlag(UINT flag, bool on) noexcept { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    void SetFlags(UINT flags) noexcept { m_flags = flags; }

    LayoutSpec TextLayout;
    UINT TextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    COLORREF TextColor = 0;
    COLORREF DisabledTextColor = 0;
    // The owner's theme rules, borrowed; the owner clears it before they go.
    const CThemedObject* Theme = nullptr;

    // Paints the button into dc over r: backdrop, picture, text, focus.
    // `dpi` scales the text inset; `uiState` is the window's WM_QUERYUISTATE
    // answer (hidden mnemonics and focus cues).
    void Paint(HDC dc, const RECT& r, UINT dpi, UINT uiState);

    virtual std::wstring GetText() = 0;
    virtual HFONT GetFont() = 0;

private:
    static size_t Index(ButtonImageSlot slot) { return static_cast<size_t>(slot); }
    void Load(ButtonImageSlot slot, const wchar_t* name, UINT dpi);
    void DrawText(HDC dc, const RECT& r, UINT dpi, UINT uiState, COLORREF color);

    UINT m_flags = 0;
    std::array<CBkgImage, 7> m_images;
    std::array<std::wstring, 7> m_names;
};
