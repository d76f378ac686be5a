/*
 * Walks the subkeys below a parent key, level by level, as a controller chooses. Restart reads the
 * parent's subkey count, resets the child link and asks the controller for a fixed subset of
 * names. Step then takes names either from that subset or by enumerating indexes, and prunes
 * excluded names. It asks the controller for flags, opens the key and, for CTRL_DESCEND, builds a
 * child link; later calls to Step drain that child before this level takes its next name. Restart
 * sets up the state that Step reads, so it runs first.
 */
#include "registry/RegKeyIterator.h"
#include "base/Text.h"

CRegKeyIterator::CRegKeyIterator(IKeyIterator* parent, bool ownsParent, LogBatchPtr batch,
                                 TRefPtr<IIteratorCtrl> controller, ACCESS_MASK access)
    : CBaseKeyIterator(parent, ownsParent, std::move(batch), access), m_controller(std::move(controller))
{
}

CRegKeyIterator::CRegKeyIterator(CRegKeyIterator& creator, TRefPtr<IIteratorCtrl> controller)
    : CBaseKeyIterator(&creator, false, LogBatchPtr(creator.GetLogBatch()), creator.m_access),
      m_creator(&creator), m_controller(std::move(controller))
{
}

CRegKeyIterator::~CRegKeyIterator() = default;

const CNtRegKey& CRegKeyIterator::ParentKey() const
{
    // A child link reads its creator's open key; the first link reads the parent iterator's
    // current key, so that parent must have a current item.
    return m_creator ? m_creator->m_key : static_cast<IKeyIterator*>(m_parent)->GetCurrent();
}

void CRegKeyIterator::Restart()
{
    ULONG subKeys = 0;
    NTSTATUS status = ParentKey().QueryInfo(&subKeys, nullptr, nullptr, nullptr);
    if (status == STATUS_SUCCESS) {
        m_subKeyCount = static_cast<LONG>(subKeys);
    } else {
        LogFailureText(FormatText(L"RegQueryInfoKey failed: (%ls)", StatusText(status).c_str()));
        // -1 marks the count as unknown; EnumNext then ends the level at the first error that is
        // not the end of the list.
        m_subKeyCount = -1;
    }
    m_index = 0;
    m_child.reset();
    m_childCurrent = false;
    // A non-null subset replaces index enumeration in Step; with null, every subkey name is
    // enumerated.
    m_subset = m_controller ? m_controller->GetSubset() : nullptr;
}

int CRegKeyIterator::EnumNext()
{
    // The index is advanced before the call, so a failing index is skipped, not retried, on the
    // next call.
    ULONG index = m_index++;
    NTSTATUS status = ParentKey().EnumSubKeyName(index, m_name);
    if (status == STATUS_SUCCESS)
        return kStepItem;
    SetLastResult(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    if (status == STATUS_NO_MORE_ENTRIES)
        return kStepDone;
    std::wstring parentPath;
    GetParentPath(parentPath);
    LogFailureText(
        FormatText(L"Error enumerating key %ls: %ls", parentPath.c_str(), StatusText(status).c_str()));
    // A parent key that is gone or closed has nothing more to give; neither
    // has one whose size is unknown (a retry could fail for ever).
    if (status == STATUS_INVALID_HANDLE || status == STATUS_KEY_DELETED || m_subKeyCount < 0 ||
        m_index >= static_cast<ULONG>(m_subKeyCount))
        return kStepDone;
    // Example: with 5 subkeys and index 2 failing, m_index is already 3, so the next call reads
    // index 3, and the level ends once m_index reaches 5.
    return kStepAgain;
}

std::unique_ptr<CRegKeyIterator> CRegKeyIterator::CreateChild(TRefPtr<IIteratorCtrl> controller)
{
    return std::unique_ptr<CRegKeyIterator>(new CRegKeyIterator(*this, std::move(controller)));
}

int CRegKeyIterator::Step()
{
    for (;;) {
        m_childCurrent = false;
        if (m_child) {
            int result = m_child->Step();
            if (result != kStepDone) {
                // Only an item from the child marks it current, so PresentingChild answers for it;
                // kStepAgain is passed up without doing so.
                m_childCurrent = result == kStepItem;
                return result;
            }
            // The exhausted child is dropped so the loop moves on to this level's next name.
            m_child.reset();
        }
        int flags = 0;
        TRefPtr<IIteratorCtrl> childController;
        if (m_subset) {
            if (!m_subset->Next())
                return kStepDone;
            m_name = m_subset->Current();
            if (IsNameExcluded())
                continue;
            // For a listed name, GetResult supplies the flags and the controller for its child.
            flags = m_controller->GetResult(childController); // listed names need no test
        } else {
            int result = EnumNext();
            if (result != kStepItem)
                return result;
            if (IsNameExcluded())
                continue;
            // Without a controller the flags stay 0, so every enumerated name is passed over.
            flags = m_controller ? m_controller->Match(m_name, childController) : 0;
        }
        // Zero flags: the name is neither presented nor descended into.
        if (flags == 0)
            continue;
        // A key that fails to open ends this step with kStepAgain instead of looping on, so the
        // caller sees one step for each failure.
        if (OpenItem(ParentKey()) != kStepItem)
            return kStepAgain;
        // The child is made only after the key opened, because its ParentKey is this link's m_key;
        // its Restart reads that key's subkey count.
        if ((flags & CTRL_DESCEND) && childController) {
            m_child = CreateChild(std::move(childController));
            m_child->Restart();
        }
        // The key is returned before its descendants, which the following calls to Step draw from
        // the child.
        if (flags & CTRL_PRESENT)
            return kStepItem;
    }
}

const CBaseIterator* CRegKeyIterator::PresentingChild() const
{
    return m_childCurrent ? m_child.get() : nullptr;
}

const CNtRegKey& CRegKeyIterator::GetCurrent() const
{
    return DeepestOf<CRegKeyIterator>()->m_key;
}
