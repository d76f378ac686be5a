/*
 * Deletes a registry key tree depth first. At each level it collects the subkey names, opens each
 * child with full access and empties it by calling itself, and only then deletes the key. Each
 * failing native call is logged under the batch and turned into an exception, which stops the walk
 * at that point.
 */
#include "backup/KeyDeletion.h"
#include "base/Text.h"
#include "base/LoggingExceptions.h"
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(CLogBatch* batch, const wchar_t* operation, NTSTATUS status)
{
    LogNtError(batch, operation, status);
    throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
}

} // namespace

void DeleteKeyRecursive(const CNtRegKey& key, std::wstring_view name, CLogBatch* batch)
{
    // Deletion waits until all names are read because subkeys are enumerated by index, and
    // deleting during the loop would shift later indices and skip siblings.
    std::vector<std::wstring> subKeys;
    for (ULONG index = 0;; ++index) {
        std::wstring subKey;
        NTSTATUS status = key.EnumSubKeyName(index, subKey);
        if (status == STATUS_NO_MORE_ENTRIES)
            break;
        if (status != STATUS_SUCCESS)
            Fail(batch, L"EnumerateSubKeys", status);
        subKeys.push_back(std::move(subKey));
    }
    for (const std::wstring& subKeyName : subKeys) {
        LogInfo(batch, L"recursing in");
        CNtRegKey child;
        NTSTATUS status = child.OpenSubKey(key.Handle(), subKeyName, KEY_ALL_ACCESS);
        if (status != STATUS_SUCCESS)
            Fail(batch, L"OpenSubKey", status);
        DeleteKeyRecursive(child, subKeyName, batch);
        LogInfo(batch, L"recursing out");
    }
    LogInfo(batch, FormatText(L"deleting key: %ls", std::wstring(name).c_str()));
    NTSTATUS status = key.DeleteKey();
    if (status != STATUS_SUCCESS)
        Fail(batch, L"DeleteKey", status);
}
