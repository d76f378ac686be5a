/*
 * Splits location text into components, each keeping the separator that follows it, and tests
 * whether a rule's path matches the start of a control's path, with "*" standing for any name.
 */
#include "brand/LocationPath.h"
#include "base/Text.h"
#include "base/Windows.h"
#include <cwctype>

std::wstring_view TrimSpaces(std::wstring_view text)
{
    while (!text.empty() && std::iswspace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && std::iswspace(text.back()))
        text.remove_suffix(1);
    return text;
}

LocationPath LocationPath::Parse(std::wstring_view text)
{
    text = TrimSpaces(text);
    LocationPath path;
    size_t begin = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        // "main/list.item" gives ("main", '/'), ("list", '.') and ("item", 0).
        if (c == L'/' || c == L'\\' || c == L'.' || c == L':') {
            path.m_components.push_back({std::wstring(text.substr(begin, i - begin)), c});
            begin = i + 1;
        }
    }
    // There is always at least one component: empty text gives one empty name.
    path.m_components.push_back({std::wstring(text.substr(begin)), 0});
    return path;
}

void LocationPath::Append(std::wstring_view name, wchar_t separator)
{
    if (m_components.empty())
        m_components.push_back({});
    // The separator goes on the current last component, as in Parse. An empty path first gets an
    // empty component to carry it.
    m_components.back().separator = separator;
    m_components.push_back({std::wstring(name), 0});
}

bool LocationPath::MatchesStartOf(const LocationPath& control) const
{
    if (m_components.size() > control.m_components.size())
        return false;
    for (size_t i = 0; i < m_components.size(); ++i) {
        const Component& mine = m_components[i];
        const Component& theirs = control.m_components[i];
        if (mine.separator != 0 && mine.separator != theirs.separator)
            return false;
        if (mine.name != L"*" && !EqualsNoCase(mine.name, theirs.name))
            return false;
    }
    return true;
}
