/*
 * Reads a key tree into a map from relative paths to raw values, writes such a map back below
 * another key, and compares two maps. Snapshot recurses through subkeys with read access and names
 * each level by its path below the starting key, joined with backslashes. WriteKeyTree creates
 * each path name by name before setting its values. TreeHolds only checks that the expected
 * entries are present and equal.
 */
#include "backup/KeyTree.h"
#include "base/LoggingExceptions.h"
#include "registry/NtRegNames.h"
#include <cstring>

namespace {

[[noreturn]] void Throw(NTSTATUS status)
{
    throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
}

void Snapshot(const CNtRegKey& key, const std::wstring& relative, KeyTreeSnapshot& out)
{
    // The entry is made before any value is read, so a key without values still appears in the
    // snapshot and WriteKeyTree makes it again.
    auto& values = out[relative];
    std::wstring name;
    for (ULONG index = 0;; ++index) {
        NTSTATUS status = EnumValueName(key, index, name);
        if (status == STATUS_NO_MORE_ENTRIES)
            break;
        if (status != STATUS_SUCCESS)
            Throw(status);
        RawRegValue value;
        status = ReadRawValue(key, name, value);
        if (status != STATUS_SUCCESS)
            Throw(status);
        values[name] = std::move(value);
    }
    std::vector<std::wstring> subKeys;
    for (ULONG index = 0;; ++index) {
        NTSTATUS status = key.EnumSubKeyName(index, name);
        if (status == STATUS_NO_MORE_ENTRIES)
            break;
        if (status != STATUS_SUCCESS)
            Throw(status);
        subKeys.push_back(name);
    }
    for (const std::wstring& subKey : subKeys) {
        CNtRegKey child;
        NTSTATUS status = child.OpenSubKey(key.Handle(), subKey, KEY_READ);
        if (status != STATUS_SUCCESS)
            Throw(status);
        // For example, subkey B of subkey A is stored under "A\B", and the starting key itself is
        // stored under "".
        Snapshot(child, relative.empty() ? subKey : relative + L"\\" + subKey, out);
    }
}

// Creates (or opens) the key at a relative path one name at a time, so that
// every name is made as spelled.
CNtRegKey CreateBelow(const CNtRegKey& key, std::wstring_view relative)
{
    // For an empty path nothing is created and an empty key is returned; WriteKeyTree then writes
    // to key itself.
    CNtRegKey current;
    const CNtRegKey* parent = &key;
    while (!relative.empty()) {
        size_t separator = relative.find(L'\\');
        CNtRegKey child;
        child.Create(parent->Handle(), relative.substr(0, separator));
        current = std::move(child);
        parent = &current;
        relative = separator == std::wstring_view::npos ? std::wstring_view{} : relative.substr(separator + 1);
    }
    return current;
}

} // namespace

NTSTATUS ReadRawValue(const CNtRegKey& key, std::wstring_view name, RawRegValue& value)
{
    UNICODE_STRING us;
    NTSTATUS status = MakeCountedString(name, us);
    if (status != STATUS_SUCCESS)
        return status;
    // The buffer starts at 512 bytes and grows to the size the query reports. The loop ends when
    // the status is not a short-buffer status or when the reported size already fits.
    std::vector<BYTE> record(512);
    ULONG result = 0;
    for (;;) {
        status = NtRegistry().NtQueryValueKey(key.Handle(), &us, KeyValuePartialInformation, record.data(),
                                              static_cast<ULONG>(record.size()), &result);
        if (!IsBufferShortStatus(status) || result <= record.size())
            break;
        record.resize(result);
    }
    if (status != STATUS_SUCCESS)
        return status;
    ULONG length = 0;
    std::memcpy(&value.type, record.data() + offsetof(KEY_VALUE_PARTIAL_INFORMATION, Type), sizeof value.type);
    std::memcpy(&length, record.data() + offsetof(KEY_VALUE_PARTIAL_INFORMATION, DataLength), sizeof length);
    // The announced length is capped at the bytes actually received, so a record shorter than its
    // announced length gives fewer bytes rather than reading past the buffer.
    length = std::min<ULONG>(length, static_cast<ULONG>(record.size() - kValuePartialFixedSize));
    value.data.assign(record.begin() + kValuePartialFixedSize, record.begin() + kValuePartialFixedSize + length);
    return STATUS_SUCCESS;
}

KeyTreeSnapshot SnapshotKeyTree(const CNtRegKey& key)
{
    KeyTreeSnapshot tree;
    Snapshot(key, L"", tree);
    return tree;
}

void WriteKeyTree(const CNtRegKey& key, const KeyTreeSnapshot& tree)
{
    for (const auto& [relative, values] : tree) {
        CNtRegKey created = CreateBelow(key, relative);
        const CNtRegKey& target = relative.empty() ? key : created;
        for (const auto& [name, value] : values) {
            // Each value is set with the snapshot's type and bytes, so both come back unchanged.
            NTSTATUS status = target.SetValue(name, value.type, value.data.data(), static_cast<ULONG>(value.data.size()));
            if (status != STATUS_SUCCESS)
                Throw(status);
        }
    }
}

bool TreeHolds(const KeyTreeSnapshot& actual, const KeyTreeSnapshot& expected)
{
    // Only expected is walked. Keys or values found only in actual are ignored, so a target that
    // held more still passes.
    for (const auto& [relative, values] : expected) {
        auto key = actual.find(relative);
        if (key == actual.end())
            return false;
        for (const auto& [name, value] : values) {
            auto found = key->second.find(name);
            if (found == key->second.end() || !(found->second == value))
                return false;
        }
    }
    return true;
}
