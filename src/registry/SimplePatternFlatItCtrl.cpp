/*
 * Picks one level test from the pattern's prefix and keeps it; the controller's Match and
 * GetSubset forward to that test, and only a static list supplies a subset.
 */
#include "registry/SimplePatternFlatItCtrl.h"
#include "base/LoggingExceptions.h"

std::unique_ptr<CSimplePatternFlatItCtrl::BaseCtrl> ParseFlatPattern(std::wstring_view pattern)
{
    using C = CSimplePatternFlatItCtrl;
    // "G!" sets negate and is told apart from "G" by its length.
    if (pattern == L"G" || pattern == L"G!")
        return std::make_unique<C::GuidCtrl>(pattern.size() == 2);
    // "R!" is checked before "R" because "R" is also a prefix of "R!"; for example, "R!^a" gives
    // the expression "^a", negated.
    if (pattern.starts_with(L"R!"))
        return std::make_unique<C::RegexCtrl>(pattern.substr(2), true);
    if (pattern.starts_with(L"R"))
        return std::make_unique<C::RegexCtrl>(pattern.substr(1), false);
    if (pattern.starts_with(L"|"))
        return std::make_unique<C::StaticListCtrl>(ParseStaticList(pattern.substr(1)));
    throw CBaseLoggingException(L"unexpected control pattern");
}

CSimplePatternFlatItCtrl::CSimplePatternFlatItCtrl(std::wstring_view pattern) : m_level(ParseFlatPattern(pattern))
{
}
