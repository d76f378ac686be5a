/*
 * Reads the stored spelling of a key's own name, or of the name of the value at an index, by
 * asking the native services for a basic record and copying its counted name out. Both public
 * functions pass FetchName a lambda that makes the native call. FetchName first fetches into a
 * 534-byte stack buffer and makes a second call into a heap buffer only when the service reports a
 * short buffer with a larger needed size.
 */
#include "registry/NtRegNames.h"
#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Basic value record: its fixed part is 12 bytes, so the value name starts at offset 12.
struct KEY_VALUE_BASIC_INFORMATION {
    ULONG TitleIndex;
    ULONG Type;
    ULONG NameLength; // bytes
    WCHAR Name[1];
};
constexpr ULONG kValueBasicFixedSize = offsetof(KEY_VALUE_BASIC_INFORMATION, Name);
static_assert(kValueBasicFixedSize == 12);

// Room for a key name of 255 characters; longer value names take a second call.
constexpr ULONG kFirstRecord = 534;

// A counted name in a record fetched into a buffer that grows once to the
// reported size.
template <class Fetch>
NTSTATUS FetchName(size_t nameLengthOffset, ULONG nameOffset, std::wstring& name, Fetch fetch)
{
    alignas(8) BYTE fixed[kFirstRecord];
    std::unique_ptr<BYTE[]> larger;
    BYTE* record = fixed;
    ULONG size = sizeof fixed;
    ULONG result = 0;
    NTSTATUS status = fetch(record, size, &result);
    // A retry happens only when the reported size exceeds the buffer. For example, a 300-character
    // value name needs 12 + 600 = 612 bytes, so the second call gets 612. A short-buffer status
    // without a larger size falls through and is returned as the failure.
    if (IsBufferShortStatus(status) && result > size) {
        larger.reset(new BYTE[result]);
        record = larger.get();
        size = result;
        status = fetch(record, size, &result);
    }
    if (status != STATUS_SUCCESS)
        return status;
    ULONG bytes = 0;
    std::memcpy(&bytes, record + nameLengthOffset, sizeof bytes);
    // Caps the reported name length at the bytes the buffer holds after the name offset, so the
    // copy stays inside the record.
    bytes = std::min<ULONG>(bytes, size - nameOffset);
    // An odd trailing byte is dropped by the division.
    name.assign(reinterpret_cast<const wchar_t*>(record + nameOffset), bytes / sizeof(wchar_t));
    return status;
}

} // namespace

NTSTATUS QueryKeyName(const CNtRegKey& key, std::wstring& name)
{
    auto& api = NtRegistry();
    return FetchName(offsetof(KEY_BASIC_INFORMATION, NameLength), kKeyBasicFixedSize, name,
                     [&](void* record, ULONG size, ULONG* result) {
                         return api.NtQueryKey(key.Handle(), KeyBasicInformation, record, size, result);
                     });
}

NTSTATUS EnumValueName(const CNtRegKey& key, ULONG index, std::wstring& name)
{
    auto& api = NtRegistry();
    return FetchName(offsetof(KEY_VALUE_BASIC_INFORMATION, NameLength), kValueBasicFixedSize, name,
                     [&](void* record, ULONG size, ULONG* result) {
                         return api.NtEnumerateValueKey(key.Handle(), index, KeyValueBasicInformation, record, size,
                                                        result);
                     });
}
