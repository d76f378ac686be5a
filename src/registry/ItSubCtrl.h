#pragma once
// The name tests of the pattern controllers: a list of names, the braced
// GUID form, a regular expression.
#include "registry/IteratorCtrl.h"
#include <memory>
#include <regex>
#include <vector>

// The names of a static list pattern (the text after the leading "|"):
// split at every "|", empty tokens dropped, "°" standing for the empty name.
std::vector<std::wstring> ParseStaticList(std::wstring_view text);

class CItSubCtrlStaticList : public IIterationSubCtrl {
public:
    explicit CItSubCtrlStaticList(std::vector<std::wstring> names);
    // Equal, character for character, to one of the names (case matters).
    bool Matches(std::wstring_view name) const override;
    // The names as a subset, in list order.
    TRefPtr<ISubsetIterator> CreateSubset() const;

private:
    std::shared_ptr<const std::vector<std::wstring>> m_names;
};

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" with hexadecimal digits of either case.
class CItSubCtrlGuid : public IIterationSubCtrl {
public:
    explicit CItSubCtrlGuid(bool negate) : m_negate(negate) {}
    bool Matches(std::wstring_view name) const override;
    static bool IsBracedGuid(std::wstring_view name) noexcept;

private:
    bool m_negate;
};

// The expression (compiled once, case-insensitive) finds a match in the name.
class CItSubCtrlRegex : public IIterationSubCtrl {
public:
    // Throws std::regex_error for an expression the engine rejects.
    CItSubCtrlRegex(std::wstring_view expression, bool negate);
    bool Matches(std::wstring_view name) const override;

private:
    std::wregex m_expression;
    bool m_negate;
};
