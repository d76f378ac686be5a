/*
 * Reads the values of the key that the parent key link currently holds and hands each one to the
 * subclass. Restart takes that key, its value count and the controller's subset. Step pulls names
 * through NextValue, either by querying the subset's names directly or by enumerating indexes
 * filtered through the controller's Match, then asks AcceptValue whether the value becomes the
 * current item.
 */
#include "registry/BaseValueIterator.h"
#include "base/Text.h"

CBaseValueIterator::CBaseValueIterator(IKeyIterator* parent, bool ownsParent, LogBatchPtr batch,
                                       TRefPtr<IFlatIteratorCtrl> controller)
    : CBaseIterator(parent, ownsParent, std::move(batch)), m_controller(std::move(controller))
{
}

void CBaseValueIterator::Restart()
{
    m_key = &GetKeyLink()->GetCurrent();
    ULONG values = 0;
    // The count is -1 when the key cannot be queried. It is consulted only after an enumeration
    // call fails, to tell the end of the list from a bad index.
    m_valueCount = m_key->QueryInfo(nullptr, &values, nullptr, nullptr) == STATUS_SUCCESS ? LONG(values) : -1;
    m_index = 0;
    m_subset = m_controller ? m_controller->GetSubset() : nullptr;
}

// The next value into m_value and Name: 0, or what Step returns.
int CBaseValueIterator::NextValue()
{
    if (m_subset) {
        if (!m_subset->Next())
            return kStepDone;
        m_name.assign(m_subset->Current());
        // The listed name is queried directly, so names absent from the key cost one failed query
        // each instead of an enumeration.
        NTSTATUS status = m_key->QueryValue(m_name, m_value);
        SetLastResult(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
        // A listed value that is missing or unreadable is skipped.
        return status == STATUS_SUCCESS ? kStepItem : kStepAgain;
    }
    for (;;) {
        ULONG index = m_index++;
        NTSTATUS status = m_key->EnumValue(index, m_value);
        SetLastResult(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
        if (status != STATUS_SUCCESS) {
            // With 5 values, a failure at index 2 other than the end status is logged and returned
            // as kStepAgain, and the next call tries index 3. A failure at index 5 or beyond, or
            // with an unknown count, ends the walk.
            if (status == STATUS_NO_MORE_ENTRIES || m_valueCount < 0 || index >= ULONG(m_valueCount))
                return kStepDone;
            std::wstring parentPath;
            GetKeyLink()->GetPath(parentPath);
            LogFailureText(FormatText(L"Failed to enumerate key# %u of parent: %ls (%ls)", index,
                                      parentPath.c_str(), StatusText(status).c_str()));
            // A dead handle or a deleted key would fail every later index too, so the walk stops
            // rather than retrying.
            if (status == STATUS_INVALID_HANDLE || status == STATUS_KEY_DELETED)
                return kStepDone;
            return kStepAgain;
        }
        m_name.assign(m_value.GetName());
        if (!m_controller || m_controller->Match(m_name))
            return kStepItem;
    }
}

int CBaseValueIterator::Step()
{
    for (;;) {
        int result = NextValue();
        if (result != kStepItem)
            return result;
        result = AcceptValue(m_value.GetType(), m_value.GetDataSize());
        // kStepDone from AcceptValue means "not this one": the loop reads the next value. Any
        // other answer, kStepItem included, goes back to the caller.
        if (result != kStepDone)
            return result;
    }
}

void CBaseValueIterator::GetPath(std::wstring& path) const
{
    GetParentPath(path);
    // An empty name is the key's default value.
    path += m_name.empty() ? std::wstring_view(L"(Default)") : std::wstring_view(m_name);
}

std::wstring_view CBaseValueIterator::StoredText() const
{
    // Adding 1 before halving rounds an odd byte count up, so the last half character is kept.
    return std::wstring_view(reinterpret_cast<const wchar_t*>(m_value.GetData()),
                             (size_t(m_value.GetDataSize()) + 1) / sizeof(wchar_t));
}
