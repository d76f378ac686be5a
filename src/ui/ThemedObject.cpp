/*
 * Keeps the theme rules chosen for one control, found by its dialog path plus its own name, and
 * answers colour questions from them.
 */
#include "ui/ThemedObject.h"
#include "ui/BaseDlg.h"
#include "ui/HighContrast.h"

void CThemedObject::AttachTheme(const CBrandDataXMLParser* theme, std::wstring_view controlName)
{
    ThemeSelection selection;
    // A null theme leaves the selection empty and the last stored location unchanged.
    if (theme) {
        LocationPath path;
        BuildLocation(path);
        path.Append(controlName, L'.');
        selection = SelectThemeElements(*theme, GetThemeClass(), path);
        m_location = std::move(path);
    }
    // ApplyTheme is skipped only when the control had no rules and still has none.
    if (selection.empty() && m_attached.empty())
        return;
    m_attached = std::move(selection);
    ApplyTheme();
}

const CBrandDataXMLParser::CBaseThemeElement* CThemedObject::FindElement(std::wstring_view kind,
                                                                         const ThemeStates& states) const
{
    if (m_attached.empty() || IsHighContrast())
        return nullptr;
    return FindThemeElement(m_attached, kind, states);
}

std::optional<COLORREF> CThemedObject::ThemeTextColor(const ThemeStates& states) const
{
    const auto* element = dynamic_cast<const CBrandDataXMLParser::CColorElement*>(FindElement(kThemeTextColor, states));
    if (!element)
        return std::nullopt;
    // Only the low 24 bits are kept: 0xFF336699 becomes 0x00336699.
    return static_cast<COLORREF>(element->Color() & 0x00FFFFFF);
}

void BuildControlLocation(HWND control, LocationPath& path)
{
    if (CBaseDlg* dialog = CBaseDlg::FromHandle(::GetParent(control)))
        dialog->BuildLocation(path);
    else
        path.Clear();
}
