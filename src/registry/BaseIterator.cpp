/*
 * Implements the stepping, filtering and path logic shared by iterator links. Advance drives a
 * link and, recursively, its parent. When the link runs out below the parent's item, it advances
 * the parent and calls Restart, passing the parent's state up when that state is not kStepItem.
 * Queries for filter, path, name and last result go to the deepest presenting link, while paths
 * are built upward through the Creator or the parent. Whitelist filters are copied down the chain
 * and fed one name per level.
 */
#include "registry/BaseIterator.h"

std::wstring StatusText(NTSTATUS status)
{
    return SystemErrorText(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
}

// An owned parent is also held in m_ownedParent; a parent that is not owned must outlive this
// link.
CBaseIterator::CBaseIterator(CBaseIterator* parent, bool ownsParent, LogBatchPtr batch)
    : m_parent(parent), m_ownedParent(ownsParent ? parent : nullptr), m_logBatch(std::move(batch))
{
}

CBaseIterator::~CBaseIterator()
{
    // The chain above goes before this link's own filter and batch.
    m_ownedParent.reset();
}

void CBaseIterator::SetParent(std::unique_ptr<CBaseIterator> parent)
{
    m_parent = parent.get();
    m_ownedParent = std::move(parent);
}

void CBaseIterator::ResetWalk() noexcept
{
    m_parentState = kStepItem;
    m_started = false;
}

int CBaseIterator::Advance()
{
    // Once the parent has reported done, every later call returns done without stepping.
    if (m_parentState == kStepDone)
        return kStepDone;
    for (;;) {
        // Any step result other than done is checked against the whitelist, and excluded items are
        // skipped by looping, so kStepAgain reaches the caller unless its item is excluded.
        if (m_parentState == kStepItem && m_started) {
            int result = Step();
            if (result != kStepDone) {
                if (IsExcluded())
                    continue;
                return result;
            }
        } else if (m_parentState == kStepItem && !m_started) {
            m_started = true;
            // A link without a parent restarts once and then steps, and returns done when it is
            // exhausted.
            if (!m_parent) {
                Restart();
                continue;
            }
        }
        if (!m_parent)
            return kStepDone;
        m_parentState = m_parent->Advance();
        // kStepAgain from the parent is passed up without restarting this link. The next call then
        // advances the parent again, because m_parentState is not kStepItem.
        if (m_parentState != kStepItem)
            return m_parentState;
        Restart();
    }
}

void CBaseIterator::RefreshFilter()
{
    // A created link copies its creator's own filter, which is the state at the creator's item
    // rather than what the creator presents. An ordinary link copies the filter of its parent's
    // deepest link.
    if (const CBaseIterator* creator = Creator()) {
        const CWhiteListFilter* source = creator->m_filter.get();
        m_filter = source ? source->Clone() : nullptr;
    } else if (m_parent) {
        const CWhiteListFilter* source = m_parent->GetFilter();
        m_filter = source ? source->Clone() : nullptr;
    } else if (m_filter) {
        // At the top of a chain nothing is copied, so the link's own filter is rewound to its
        // start.
        m_filter->Rewind();
    }
}

// The filter continues from the parent's state with "\" + this link's name
// (the name alone at the top of a chain), so a match runs along the whole
// path without starting over. The link's own name is used, never a
// descendant's: descendants feed their own names from this state.
bool CBaseIterator::IsNameExcluded()
{
    RefreshFilter();
    if (!m_filter)
        return false;
    if (m_parent)
        m_filter->Feed(L"\\");
    return m_filter->Feed(m_name);
}

bool CBaseIterator::IsExcluded()
{
    return IsNameExcluded();
}

const CBaseIterator* CBaseIterator::Deepest() const
{
    const CBaseIterator* link = this;
    // Follows presenting children down to the link that shows the current item.
    while (const CBaseIterator* child = link->PresentingChild())
        link = child;
    return link;
}

const CWhiteListFilter* CBaseIterator::GetFilter() const
{
    return Deepest()->m_filter.get();
}

void CBaseIterator::GetParentPath(std::wstring& path) const
{
    // Each level adds its name and a backslash, e.g. a top link "HKLM" with a child "Software"
    // gives "HKLM\Software\".
    if (const CBaseIterator* creator = Creator())
        creator->OwnPath(path);
    else if (m_parent)
        m_parent->GetPath(path);
    else
        path.clear();
}

// Uses this link's own m_name even when a child presents the item, unlike GetPath.
void CBaseIterator::OwnPath(std::wstring& path) const
{
    GetParentPath(path);
    path += m_name;
    path += L'\\';
}

void CBaseIterator::GetPath(std::wstring& path) const
{
    Deepest()->OwnPath(path);
}

const std::wstring& CBaseIterator::GetName() const
{
    return Deepest()->m_name;
}

ResultPair CBaseIterator::GetLastResult() const
{
    return Deepest()->m_lastResult;
}

CBaseIterator* CBaseIterator::GetParent() const
{
    return m_parent;
}

void CBaseIterator::LogFailureText(const std::wstring& text) const
{
    LogFailure(m_logBatch.get(), text);
}
