/*
 * Implements the name tests of the pattern controllers. A static list answers by exact comparison
 * and can also be walked as a subset sharing the same name vector. The GUID test compares the name
 * with a fixed braced shape. The regex test searches the name with an expression compiled once.
 * The GUID and regex tests can be negated.
 */
#include "registry/ItSubCtrl.h"
#include "registry/RegexSearch.h"
#include <algorithm>

namespace {

constexpr wchar_t kEmptyNameToken[] = L"\u00B0";

class CStaticListSubset : public ISubsetIterator {
public:
    // The vector is shared with the controller, so every subset reads the same names without
    // copying them.
    explicit CStaticListSubset(std::shared_ptr<const std::vector<std::wstring>> names)
        : m_names(std::move(names))
    {
    }
    bool Next() override
    {
        if (m_next >= m_names->size())
            return false;
        m_current = m_next++;
        return true;
    }
    // Valid only after Next has returned true.
    const std::wstring& Current() const override { return (*m_names)[m_current]; }

private:
    std::shared_ptr<const std::vector<std::wstring>> m_names;
    size_t m_next = 0;
    size_t m_current = 0;
};

bool IsHex(wchar_t c) noexcept
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

} // namespace

std::vector<std::wstring> ParseStaticList(std::wstring_view text)
{
    std::vector<std::wstring> names;
    size_t start = 0;
    // Using <= lets the text after the last "|" be handled as a token too. For "a|°|" this yields
    // "a", then the empty name; the empty token at the end is dropped.
    while (start <= text.size()) {
        size_t end = text.find(L'|', start);
        if (end == std::wstring_view::npos)
            end = text.size();
        std::wstring_view token = text.substr(start, end - start);
        if (token == kEmptyNameToken)
            names.emplace_back();
        else if (!token.empty())
            names.emplace_back(token);
        start = end + 1;
    }
    return names;
}

CItSubCtrlStaticList::CItSubCtrlStaticList(std::vector<std::wstring> names)
    : m_names(std::make_shared<const std::vector<std::wstring>>(std::move(names)))
{
}

bool CItSubCtrlStaticList::Matches(std::wstring_view name) const
{
    return std::find(m_names->begin(), m_names->end(), name) != m_names->end();
}

TRefPtr<ISubsetIterator> CItSubCtrlStaticList::CreateSubset() const
{
    return MakeRef<CStaticListSubset>(m_names);
}

bool CItSubCtrlGuid::IsBracedGuid(std::wstring_view name) noexcept
{
    // ^\{[a-fA-F0-9]{8}(-[a-fA-F0-9]{4}){3}-[a-fA-F0-9]{12}\}$
    constexpr std::wstring_view kShape = L"{________-____-____-____-____________}";
    if (name.size() != kShape.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        wchar_t want = kShape[i];
        // An underscore in the shape takes any hexadecimal digit. Every other position must match
        // exactly, so the braces and hyphens are fixed.
        if (want == L'_' ? !IsHex(name[i]) : name[i] != want)
            return false;
    }
    return true;
}

bool CItSubCtrlGuid::Matches(std::wstring_view name) const
{
    // Comparing with m_negate inverts the answer when negation is set.
    return IsBracedGuid(name) != m_negate;
}

CItSubCtrlRegex::CItSubCtrlRegex(std::wstring_view expression, bool negate)
    : m_expression(expression.begin(), expression.end(), kPatternRegexFlags), m_negate(negate)
{
}

bool CItSubCtrlRegex::Matches(std::wstring_view name) const
{
    // The expression may match anywhere in the name, and negation inverts the answer the same way
    // as the GUID test.
    return RegexSearch(m_expression, name) != m_negate;
}
