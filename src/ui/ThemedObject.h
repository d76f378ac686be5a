#pragma once
// The base of controls a brand theme can recolour: the theme rules that
// apply to the control, chosen once when it is attached, asked by state.
// In high contrast no rule is used: the system colours stand.
#include "brand/BrandDataXMLParser.h"
#include "base/Windows.h"
#include <optional>
#include <string_view>

class CThemedObject {
public:
    CThemedObject() = default;
    virtual ~CThemedObject() = default;
    CThemedObject(const CThemedObject&) = delete;
    CThemedObject& operator=(const CThemedObject&) = delete;

    // Fills the path with the control's dialogs (BuildControlLocation).
    virtual void BuildLocation(LocationPath& path) = 0;
    // "label", "button", "link_button".
    virtual const wchar_t* GetThemeClass() const = 0;
    // After the attached rules changed.
    virtual void ApplyTheme() {}

    // Selects the rules of `theme` (none: null) for this control, named
    // `controlName` in its dialog; calls ApplyTheme when anything changed.
    void AttachTheme(const CBrandDataXMLParser* theme, std::wstring_view controlName);

    // The first attached rule of the kind that fits the states; null when
    // none or in high contrast.
    const CBrandDataXMLParser::CBaseThemeElement* FindElement(std::wstring_view kind,
                                                              const ThemeStates& states) const;
    // The colour of the fitting "text_color" rule, if any.
    std::optional<COLORREF> ThemeTextColor(const ThemeStates& states) const;

    const ThemeSelection& Attached() const noexcept { return m_attached; }
    // The path of the last attach (its own name included).
    const LocationPath& AttachedLocation() const noexcept { return m_location; }

private:
    ThemeSelection m_attached;
    LocationPath m_location;
};

// The location of a control: its parent dialog's path (empty when the parent
// is not a skinned dialog).
void BuildControlLocation(HWND control, LocationPath& path);
