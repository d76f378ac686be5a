/*
 * Opens registry keys for key iterator links and records each outcome as the link's last result. A
 * single-key link presents one item each time it is armed. A missing key is skipped silently,
 * while other open failures are logged with the link's path.
 */
#include "registry/BaseKeyIterator.h"
#include "base/Text.h"

std::wstring StripBackslashes(std::wstring_view name)
{
    size_t first = name.find_first_not_of(L'\\');
    if (first == std::wstring_view::npos)
        return {};
    size_t last = name.find_last_not_of(L'\\');
    return std::wstring(name.substr(first, last - first + 1));
}

int CBaseSingleKeyIterator::Step()
{
    if (!m_armed)
        return kStepDone;
    // The link is disarmed before opening, so the next Step returns done whether or not the open
    // succeeded.
    m_armed = false;
    return OpenCurrent();
}

int CBaseKeyIterator::OpenItem(const CNtRegKey& parentKey)
{
    return OpenItem(parentKey, m_name);
}

int CBaseKeyIterator::OpenItem(const CNtRegKey& parentKey, std::wstring_view name)
{
    // The previous key is closed first, so a failed open leaves no handle from an earlier item.
    m_key.Close();
    NTSTATUS status = m_key.OpenSubKey(parentKey.Handle(), name, m_access);
    SetLastResult(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    if (status == STATUS_SUCCESS)
        return kStepItem;
    // Both kinds of failure return kStepAgain, but only failures other than a missing key are
    // logged.
    if (status != STATUS_OBJECT_NAME_NOT_FOUND) {
        std::wstring path;
        OwnPath(path);
        LogFailureText(FormatText(L"Error opening key: %ls (%ls)", path.c_str(), StatusText(status).c_str()));
    }
    return kStepAgain;
}
