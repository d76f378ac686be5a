#pragma once
// A place in the window tree: components, each a name and the separator
// that follows it (0 after the last). A control's path reads like
// ("", '/'), ("dlgMainWindow", '/'), ("pgOverView", '.'), ("lblErrorsFound", 0).
#include <string>
#include <string_view>
#include <vector>

class LocationPath {
public:
    struct Component {
        std::wstring name;
        wchar_t separator = 0;
        bool operator==(const Component&) const = default;
    };

    // Splits text (trimmed first) at every '/', '\', '.' and ':'; empty
    // components are kept, each keeps the separator that followed it.
    static LocationPath Parse(std::wstring_view text);

    // Appends a name: the last component's separator becomes `separator`;
    // an empty path first gets an empty component.
    void Append(std::wstring_view name, wchar_t separator);
    void Clear() noexcept { m_components.clear(); }

    bool Empty() const noexcept { return m_components.empty(); }
    const std::vector<Component>& Components() const noexcept { return m_components; }

    // True when this (a theme rule's) path matches the beginning of a
    // control's path: component by component, a separator of 0 matches any,
    // a name "*" matches any, other names compare ignoring case. An empty
    // path matches every control.
    bool MatchesStartOf(const LocationPath& control) const;

    bool operator==(const LocationPath&) const = default;

private:
    std::vector<Component> m_components;
};

// The text without the white space around it; theme attributes and
// locations are read through it.
std::wstring_view TrimSpaces(std::wstring_view text);
