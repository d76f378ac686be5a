/*
 * Implements the reading order over a token tree. Each node owns its branches in a map keyed by
 * start index, and keeps a second, non-owning map from end index to the same branch so that
 * backward steps can find it. Next and Prev climb to the parent when they run off a branch's text,
 * and they enter branches when they land on a start or end index. Enter descends through nested
 * branches, and CTokenSpan uses Next to measure a run of one token up to its next branch.
 */
#include "scanners/TokenTree.h"
#include "base/LoggingExceptions.h"

bool CTokenPos::IsValid() const noexcept
{
    return token != nullptr && index < token->Text().size();
}

wchar_t CTokenPos::Char() const
{
    if (!IsValid())
        throw CMessageException(L"A Fit");
    return token->Text()[index];
}

CTokenPos CTokenPos::Enter(CTokenNode* token, size_t index)
{
    while (CTokenNode* branch = token->BranchAt(index)) {
        token = branch;
        index = 0;
    }
    return {token, index};
}

CTokenPos CTokenPos::Next() const
{
    if (token == nullptr)
        return *this;
    CTokenNode* t = token;
    size_t i = index + 1; // before-start wraps round to 0
    // When a branch runs out, reading resumes just after its replaced range in the parent. For
    // example, a branch replacing 3..5 continues at parent index 6. The loop repeats because that
    // parent may be exhausted too.
    while (i >= t->Text().size() && t->Parent() != nullptr) {
        i = t->ReplacedTo() + 1;
        t = t->Parent();
    }
    // Past the end of the root the index equals the text size, which IsValid rejects.
    if (i >= t->Text().size())
        return {t, t->Text().size()};
    return Enter(t, i);
}

CTokenPos CTokenPos::Prev() const
{
    if (token == nullptr || index == kBeforeStart)
        return *this;
    CTokenNode* t = token;
    size_t i = index;
    // This mirrors Next. A step back from a branch's first character lands on the parent's
    // character before ReplacedFrom: for a range of 3..5, that is index 2.
    while (i == 0 && t->Parent() != nullptr) {
        i = t->ReplacedFrom();
        t = t->Parent();
    }
    if (i == 0)
        return {t, kBeforeStart};
    --i;
    while (CTokenNode* branch = t->BranchEndingAt(i)) {
        // An empty branch has no last character to enter, so the position becomes before its
        // start.
        if (branch->Text().empty())
            return {branch, kBeforeStart};
        t = branch;
        i = branch->Text().size() - 1;
    }
    return {t, i};
}

CTokenPos CTokenPos::NextBoundary() const
{
    return CTokenSpan(*this).end;
}

CTokenNode::CTokenNode(std::wstring text) : m_text(std::move(text)) {}

CTokenNode::CTokenNode(CTokenNode* parent, size_t from, size_t to, std::wstring text, DWORD flags)
    : m_flags(flags), m_text(std::move(text)), m_parent(parent), m_from(from), m_to(to)
{
}

CTokenNode::~CTokenNode() = default;

CTokenNode& CTokenNode::AddBranch(size_t from, size_t to, std::wstring text, DWORD setFlags, DWORD clearFlags)
{
    // For example, a parent with flags 0x201, setFlags 0x40 and clearFlags 0x1 gives the branch
    // 0x240.
    DWORD flags = setFlags | (m_flags & ~clearFlags);
    std::unique_ptr<CTokenNode> branch(new CTokenNode(this, from, to, std::move(text), flags));
    CTokenNode& added = *branch;
    // m_starting owns the branch, and m_ending only points at it.
    m_starting[from] = std::move(branch);
    m_ending[to] = &added;
    return added;
}

CTokenNode* CTokenNode::BranchAt(size_t index) const noexcept
{
    auto it = m_starting.find(index);
    return it == m_starting.end() ? nullptr : it->second.get();
}

CTokenNode* CTokenNode::BranchEndingAt(size_t index) const noexcept
{
    auto it = m_ending.find(index);
    return it == m_ending.end() ? nullptr : it->second;
}

CTokenNode* CTokenNode::FirstBranchFrom(size_t index, size_t& start) const noexcept
{
    auto it = m_starting.lower_bound(index);
    if (it == m_starting.end())
        return nullptr;
    start = it->first;
    return it->second.get();
}

CTokenSpan::CTokenSpan(const CTokenPos& from) : start(from), end(from)
{
    if (!from.IsValid())
        return;
    const std::wstring& text = from.token->Text();
    flags = from.token->Flags();
    size_t stop = text.size();
    // stop starts at the text size, so without a later branch the span covers the rest of the
    // token. FirstBranchFrom overwrites it with the branch's start.
    if (CTokenNode* branch = from.token->FirstBranchFrom(from.index, stop))
        end = CTokenPos::Enter(branch, 0);
    else
        end = CTokenPos{from.token, text.size() - 1}.Next();
    // For example, text "abcdef" read from index 1 with a branch at 4 gives the span "bcd".
    this->text = std::wstring_view(text).substr(from.index, stop - from.index);
}
