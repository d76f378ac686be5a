/*
 * Builds a chain of per-level controllers from pattern strings and answers every question about a
 * name by handing it to the first level. AddLevel parses an optional "<" or ">" prefix and a form,
 * creates the matching level type and links the previous level to it, so the vector holds the
 * levels in order and each one points at its successor. A level that accepts a name returns
 * CTRL_DESCEND and CTRL_PRESENT flags and hands back the next level as the child controller; the
 * last level only presents. A recursive "*+" level hands back itself, so it keeps applying at
 * deeper levels until the next level accepts a name.
 */
#include "registry/SimplePatternItCtrl.h"
#include "base/LoggingExceptions.h"

namespace {

[[noreturn]] void UnexpectedPattern()
{
    throw CBaseLoggingException(L"unexpected control pattern");
}

} // namespace

int CSimplePatternItCtrl::BaseCtrl::GetResult(TRefPtr<IIteratorCtrl>& child)
{
    // Cleared first so the last level, which has no successor, never leaves a stale controller in
    // child.
    child.reset();
    if (IsLast())
        return CTRL_PRESENT;
    child = m_next;
    // With "<*" followed by "|a", the first level returns DESCEND|PRESENT and the "|a" level as
    // the child.
    return CTRL_DESCEND | (m_present ? CTRL_PRESENT : 0);
}

int CSimplePatternItCtrl::BaseCtrl::Match(std::wstring_view name, TRefPtr<IIteratorCtrl>& child)
{
    // A rejected name returns 0, so the name is neither presented nor descended into, and child is
    // left empty.
    if (!NameMatches(name)) {
        child.reset();
        return 0;
    }
    return GetResult(child);
}

// "*+": every depth is this level until a name satisfies the next level.
int CSimplePatternItCtrl::StarCtrl::GetResult(TRefPtr<IIteratorCtrl>& child)
{
    if (!m_recursive)
        return BaseCtrl::GetResult(child);
    // Recursive: the child is this level itself, so the walk below the name stays under the star.
    child = TRefPtr<IIteratorCtrl>(this);
    if (IsLast())
        return CTRL_PRESENT | CTRL_DESCEND;
    return CTRL_DESCEND | (Present() ? CTRL_PRESENT : 0);
}

int CSimplePatternItCtrl::StarCtrl::Match(std::wstring_view name, TRefPtr<IIteratorCtrl>& child)
{
    if (!m_recursive)
        return BaseCtrl::Match(name, child);
    // The next level gets the first chance at the name, and its result and child replace the
    // star's. With "*+" followed by "|Run", the name "Run" moves on to the list level, while
    // "Other" falls through to GetResult and stays under the star.
    if (!IsLast()) {
        int next = m_next->Match(name, child);
        if (next != 0)
            return next;
    }
    return GetResult(child);
}

void CSimplePatternItCtrl::AddLevel(std::wstring_view pattern)
{
    bool present = false;
    // At most one prefix character is taken: "<" sets present, and ">" leaves it false.
    if (!pattern.empty() && (pattern.front() == L'<' || pattern.front() == L'>')) {
        present = pattern.front() == L'<';
        pattern.remove_prefix(1);
    }
    size_t position = m_levels.size();
    TRefPtr<BaseCtrl> level;
    // A length of 2 tells "*+" from "*" here, and "G!" from "G" on the next test.
    if (pattern == L"*" || pattern == L"*+")
        level = MakeRef<StarCtrl>(position, present, pattern.size() == 2);
    else if (pattern == L"G" || pattern == L"G!")
        level = MakeRef<GuidCtrl>(position, present, pattern.size() == 2);
    else if (pattern.starts_with(L"R!"))
        level = MakeRef<RegexCtrl>(position, present, pattern.substr(2), true);
    else if (pattern.starts_with(L"R"))
        level = MakeRef<RegexCtrl>(position, present, pattern.substr(1), false);
    else if (pattern.starts_with(L"|"))
        level = MakeRef<StaticListCtrl>(position, present, ParseStaticList(pattern.substr(1)));
    else
        UnexpectedPattern();
    // A throw from an unknown form or a rejected expression happens before this point, so the list
    // is left unchanged.
    if (!m_levels.empty())
        m_levels.back()->m_next = level;
    m_levels.push_back(std::move(level));
}

TRefPtr<ISubsetIterator> CSimplePatternItCtrl::GetSubset()
{
    // An empty controller has no subset.
    return m_levels.empty() ? nullptr : m_levels.front()->GetSubset();
}

int CSimplePatternItCtrl::GetResult(TRefPtr<IIteratorCtrl>& child)
{
    // An empty controller matches nothing and hands back no child.
    if (m_levels.empty()) {
        child.reset();
        return 0;
    }
    return m_levels.front()->GetResult(child);
}

int CSimplePatternItCtrl::Match(std::wstring_view name, TRefPtr<IIteratorCtrl>& child)
{
    if (m_levels.empty()) {
        child.reset();
        return 0;
    }
    return m_levels.front()->Match(name, child);
}
