#include "backup/RegFileApply.h"
#include "backup/KeyDeletion.h"
#include "backup/KeyPaths.h"
#include "base/Text.h"
#include "base/LoggingExceptions.h"
#include <cstring>
#include <map>

namespace {

struct ExpectedValue {
    std::wstring name;
    bool present = false;
    ULONG type = 0;
    std::vector<BYTE> data;
};

struct ExpectedKey {
    std::wstring path;
    bool present = false;
    std::map<std::wstring, ExpectedValue> values; // by upper-case name
};

// Registry names compare without regard to case.
using ExpectedState = std::map<std::wstring, ExpectedKey>; // by upper-case path

// Drops what the state says about a key and everything below it.
void ForgetTree(ExpectedState& state, const std::wstring& upper)
{
    state.erase(upper);
    const std::wstring below = upper + L"\\";
    auto it = state.lower_bound(below);
    while (it != state.end() && it->first.compare(0, below.size(), below) == 0)
        it = state.erase(it);
}

// A key exists once its header is imported, and so does every key above it.
void ForgetDeletedAncestors(ExpectedState& state, const std::wstring& upper)
{
    for (size_t at = upper.find(L'\\'); at != std::wstring::npos; at = upper.find(L'\\', at + 1)) {
        auto it = state.find(upper.substr(0, at));
        if (it != state.end() && !it->second.present)
            state.erase(it);
    }
}

ExpectedState BuildExpectedState(const std::vector<RegFileRecord>& records)
{
    ExpectedState state;
    for (const RegFileRecord& r : records) {
        std::wstring path = CanonicalKeyPath(r.keyPath);
        std::wstring upper = ToUpper(path);
        switch (r.kind) {
        case RegFileRecord::KeyHeader: {
            ForgetDeletedAncestors(state, upper);
            ExpectedKey& key = state[upper];
            if (!key.present)
                key = ExpectedKey{path, true, {}};
            break;
        }
        case RegFileRecord::KeyDeletion:
            ForgetTree(state, upper);
            state[upper] = ExpectedKey{path, false, {}};
            break;
        case RegFileRecord::Value:
        case RegFileRecord::ValueDeletion: {
            ExpectedKey& key = state[upper];
            if (!key.present)
                key = ExpectedKey{path, true, {}};
            bool set = r.kind == RegFileRecord::Value;
            key.values[ToUpper(r.name)] = ExpectedValue{r.name, set, r.type, set ? r.data : std::vector<BYTE>{}};
            break;
        }
        }
    }
    return state;
}

// The value's type and exact bytes.
NTSTATUS ReadRawValue(const CNtRegKey& key, const std::wstring& name, ULONG& type, std::vector<BYTE>& data)
{
    UNICODE_STRING us;
    NTSTATUS status = MakeCountedString(name, us);
    if (status != STATUS_SUCCESS)
        return status;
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
    std::memcpy(&type, record.data() + offsetof(KEY_VALUE_PARTIAL_INFORMATION, Type), sizeof type);
    std::memcpy(&length, record.data() + offsetof(KEY_VALUE_PARTIAL_INFORMATION, DataLength), sizeof length);
    length = std::min<ULONG>(length, static_cast<ULONG>(record.size() - kValuePartialFixedSize));
    data.assign(record.begin() + kValuePartialFixedSize, record.begin() + kValuePartialFixedSize + length);
    return STATUS_SUCCESS;
}

std::wstring ValueText(const std::wstring& path, const std::wstring& name)
{
    return L"RegValue:" + path + L"\\[" + name + L"]";
}

void CheckValues(const ExpectedKey& key, const CNtRegKey* opened, std::vector<std::wstring>& missing)
{
    for (const auto& [upperName, value] : key.values) {
        ULONG type = 0;
        std::vector<BYTE> data;
        NTSTATUS status = opened ? ReadRawValue(*opened, value.name, type, data) : STATUS_OBJECT_NAME_NOT_FOUND;
        if (value.present && (status != STATUS_SUCCESS || type != value.type || data != value.data))
            missing.push_back(ValueText(key.path, value.name));
        else if (!value.present && status != STATUS_OBJECT_NAME_NOT_FOUND)
            missing.push_back(ValueText(key.path, value.name) + L" (not removed)");
    }
}

// A key that cannot be opened because it, or a key above it, is missing.
bool IsMissing(NTSTATUS status)
{
    return status == STATUS_OBJECT_NAME_NOT_FOUND || status == STATUS_OBJECT_PATH_NOT_FOUND;
}

} // namespace

std::vector<std::wstring> FindUnrestoredEntries(const std::vector<RegFileRecord>& records)
{
    std::vector<std::wstring> missing;
    for (const auto& [upper, key] : BuildExpectedState(records)) {
        CNtRegKey opened;
        NTSTATUS status;
        try {
            status = OpenKeyExact(key.path, KEY_READ, opened);
        } catch (const CErrorCodeException& e) {
            status = static_cast<NTSTATUS>(e.Code());
        }
        if (!key.present) {
            if (!IsMissing(status))
                missing.push_back(L"RegKey:" + key.path + L" (not removed)");
            continue;
        }
        if (status != STATUS_SUCCESS)
            missing.push_back(L"RegKey:" + key.path);
        CheckValues(key, status == STATUS_SUCCESS ? &opened : nullptr, missing);
    }
    return missing;
}

void ApplyRegFileRecords(const std::vector<RegFileRecord>& records, CLogBatch* batch)
{
    std::wstring openPath;
    CNtRegKey openKey;
    for (const RegFileRecord& r : records) {
        try {
            switch (r.kind) {
            case RegFileRecord::KeyHeader:
                CreateKeyExact(r.keyPath, openKey);
                openPath = r.keyPath;
                break;
            case RegFileRecord::KeyDeletion: {
                openKey.Close();
                openPath.clear();
                CNtRegKey key;
                NTSTATUS status = OpenKeyExact(r.keyPath, KEY_ALL_ACCESS, key);
                if (status == STATUS_SUCCESS) {
                    SplitKeyPath split = SplitPath(r.keyPath);
                    DeleteKeyRecursive(key, split.relative.substr(split.relative.rfind(L'\\') + 1), batch);
                } else if (!IsMissing(status)) {
                    throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
                }
                break;
            }
            case RegFileRecord::Value:
            case RegFileRecord::ValueDeletion: {
                if (openPath != r.keyPath || !openKey) {
                    CreateKeyExact(r.keyPath, openKey);
                    openPath = r.keyPath;
                }
                NTSTATUS status = r.kind == RegFileRecord::Value
                                      ? openKey.SetValue(r.name, r.type, r.data.data(), static_cast<ULONG>(r.data.size()))
                                      : openKey.DeleteValue(r.name);
                if (status != STATUS_SUCCESS && !(r.kind == RegFileRecord::ValueDeletion && IsMissing(status)))
                    throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
                break;
            }
            }
        } catch (const CException&) {
            LogCaughtException(batch, FormatText(L"restoring line %u", unsigned(r.line)));
        }
    }
}
