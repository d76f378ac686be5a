/*
 * Walks every subkey below the parent key in post-order, counting indexes down from the subkey
 * count that Restart reads. Step takes a name and opens that key. If the key has subkeys, Step
 * makes a child link and drains it before returning the key itself; a key without subkeys is
 * returned at once. Restart must run first, because with m_index at 0 EnumNext reports done.
 */
#include "registry/RegKeyReverseIterator.h"
#include "base/Text.h"

CRegKeyReverseIterator::CRegKeyReverseIterator(IKeyIterator* parent, bool ownsParent, LogBatchPtr batch,
                                               ACCESS_MASK access)
    : CBaseKeyIterator(parent, ownsParent, std::move(batch), access)
{
}

CRegKeyReverseIterator::CRegKeyReverseIterator(CRegKeyReverseIterator& creator)
    : CBaseKeyIterator(&creator, false, LogBatchPtr(creator.GetLogBatch()), creator.m_access), m_creator(&creator)
{
}

CRegKeyReverseIterator::~CRegKeyReverseIterator() = default;

const CNtRegKey& CRegKeyReverseIterator::ParentKey() const
{
    return m_creator ? m_creator->m_key : static_cast<IKeyIterator*>(m_parent)->GetCurrent();
}

void CRegKeyReverseIterator::Restart()
{
    ULONG subKeys = 0;
    // A failed count query leaves the index at 0, so this level yields nothing.
    if (ParentKey().QueryInfo(&subKeys, nullptr, nullptr, nullptr) != STATUS_SUCCESS)
        subKeys = 0;
    m_index = subKeys;
    m_child.reset();
    m_childCurrent = false;
}

int CRegKeyReverseIterator::EnumNext()
{
    if (m_index == 0)
        return kStepDone;
    // Pre-decrement: with 3 subkeys the names are read at indexes 2, 1 and 0, and the next call
    // returns kStepDone.
    NTSTATUS status = ParentKey().EnumSubKeyName(--m_index, m_name);
    if (status == STATUS_SUCCESS)
        return kStepItem;
    SetLastResult(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    // Past the end: subkeys were deleted since the count was read.
    if (status == STATUS_NO_MORE_ENTRIES)
        return kStepAgain;
    std::wstring parentPath;
    GetParentPath(parentPath);
    LogFailureText(
        FormatText(L"Error enumerating key %ls: %ls", parentPath.c_str(), StatusText(status).c_str()));
    // A closed or deleted parent ends the level; any other error skips that index, and since
    // m_index has already dropped, the walk still ends at 0.
    if (status == STATUS_INVALID_HANDLE || status == STATUS_KEY_DELETED)
        return kStepDone;
    return kStepAgain;
}

std::unique_ptr<CRegKeyReverseIterator> CRegKeyReverseIterator::CreateChild()
{
    return std::unique_ptr<CRegKeyReverseIterator>(new CRegKeyReverseIterator(*this));
}

int CRegKeyReverseIterator::Step()
{
    for (;;) {
        m_childCurrent = false;
        if (m_child) {
            int result = m_child->Step();
            if (result != kStepDone) {
                m_childCurrent = result == kStepItem;
                return result;
            }
            // Every subkey is done: now the key itself.
            m_child.reset();
            // m_key still holds the key opened before descending, and m_childCurrent stays false,
            // so this link answers for that key.
            return kStepItem;
        }
        int result = EnumNext();
        if (result != kStepItem)
            return result;
        if (IsNameExcluded())
            continue;
        // A key that cannot be opened costs one kStepAgain and is neither presented nor descended
        // into.
        if (OpenItem(ParentKey()) != kStepItem)
            return kStepAgain;
        ULONG subKeys = 0;
        // A key whose count cannot be read is presented as a leaf.
        if (m_key.QueryInfo(&subKeys, nullptr, nullptr, nullptr) != STATUS_SUCCESS || subKeys == 0)
            return kStepItem;
        // The key is not presented yet; the loop goes round and steps the new child first.
        m_child = CreateChild();
        m_child->Restart();
    }
}

const CBaseIterator* CRegKeyReverseIterator::PresentingChild() const
{
    return m_childCurrent ? m_child.get() : nullptr;
}

const CNtRegKey& CRegKeyReverseIterator::GetCurrent() const
{
    return DeepestOf<CRegKeyReverseIterator>()->m_key;
}
