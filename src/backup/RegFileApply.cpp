/*
 * Compares the registry with a parsed export file's records, corrects the letter case of key and
 * value names, and applies records directly through the native registry calls. BuildExpectedState
 * folds the records, in order, into the final state they describe: one entry per key, keyed by
 * upper-case path. Examine opens each key of that state and yields Findings that point into it, so
 * the state must stay alive while its findings are used. Describe turns findings into report text,
 * and CorrectSpellings acts on the misspelling findings. ApplyRegFileRecords walks the records
 * themselves and does not use the state.
 */
#include "backup/RegFileApply.h"
#include "backup/KeyDeletion.h"
#include "backup/KeyPaths.h"
#include "backup/KeyRespelling.h"
#include "backup/KeyTree.h"
#include "base/Text.h"
#include "base/LoggingExceptions.h"
#include "registry/NtRegNames.h"
#include <algorithm>
#include <cstring>
#include <map>

namespace {

// present is false when the records end by deleting the value; its type and data are then unused.
struct ExpectedValue {
    std::wstring name;
    bool present = false;
    ULONG type = 0;
    std::vector<BYTE> data;
};

// present is false when the last record for this key deletes it; its values then stay empty.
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
    // Entries below the key are contiguous in the sorted map from lower_bound of path plus a
    // backslash. Removing "HKLM\A" also removes "HKLM\A\B" but not "HKLM\AB", because the prefix
    // ends in the separator.
    state.erase(upper);
    const std::wstring below = upper + L"\\";
    auto it = state.lower_bound(below);
    while (it != state.end() && it->first.compare(0, below.size(), below) == 0)
        it = state.erase(it);
}

// A key exists once its header is imported, and so does every key above it.
void ForgetDeletedAncestors(ExpectedState& state, const std::wstring& upper)
{
    // Each backslash ends one ancestor: for "HKLM\A\B" the loop checks "HKLM", then "HKLM\A". An
    // ancestor expected to be deleted is recreated by this header, so its entry is dropped and
    // nothing is expected of it.
    for (size_t at = upper.find(L'\\'); at != std::wstring::npos; at = upper.find(L'\\', at + 1)) {
        auto it = state.find(upper.substr(0, at));
        if (it != state.end() && !it->second.present)
            state.erase(it);
    }
}

// Later records override earlier ones, so the result holds only the last word on each key and
// value.
ExpectedState BuildExpectedState(const std::vector<RegFileRecord>& records)
{
    ExpectedState state;
    for (const RegFileRecord& r : records) {
        std::wstring path = CanonicalKeyPath(r.keyPath);
        std::wstring upper = ToUpper(path);
        switch (r.kind) {
        case RegFileRecord::KeyHeader: {
            ForgetDeletedAncestors(state, upper);
            // A header on a key that is already present keeps the values gathered so far. On an
            // absent or deleted key it starts an empty, present entry.
            ExpectedKey& key = state[upper];
            if (!key.present)
                key = ExpectedKey{path, true, {}};
            break;
        }
        // The deletion removes the whole subtree, so expectations about keys below it are dropped
        // before the key itself is marked deleted.
        case RegFileRecord::KeyDeletion:
            ForgetTree(state, upper);
            state[upper] = ExpectedKey{path, false, {}};
            break;
        case RegFileRecord::Value:
        case RegFileRecord::ValueDeletion: {
            // A value record implies that its key exists, even when an earlier record deleted that
            // key.
            ExpectedKey& key = state[upper];
            if (!key.present)
                key = ExpectedKey{path, true, {}};
            bool set = r.kind == RegFileRecord::Value;
            // A value deletion keeps no data, so only its absence is checked later.
            key.values[ToUpper(r.name)] = ExpectedValue{r.name, set, r.type, set ? r.data : std::vector<BYTE>{}};
            break;
        }
        }
    }
    return state;
}

std::wstring ValueText(const std::wstring& path, const std::wstring& name)
{
    return L"RegValue:" + path + L"\\[" + name + L"]";
}

// A key that cannot be opened because it, or a key above it, is missing.
bool IsMissing(NTSTATUS status)
{
    // Either status means the key or one of its ancestors does not exist, which satisfies a key
    // deletion.
    return status == STATUS_OBJECT_NAME_NOT_FOUND || status == STATUS_OBJECT_PATH_NOT_FOUND;
}

// One way in which the registry differs from the records.
struct Finding {
    enum Kind { KeyMissing, KeyNotRemoved, KeyMisspelled, ValueMissing, ValueNotRemoved, ValueMisspelled };
    Kind kind;
    // Both pointers refer into the ExpectedState that Examine walked and are valid only while that
    // state lives.
    const ExpectedKey* key;
    const ExpectedValue* value; // value findings only
    std::wstring stored;        // misspellings: the registry's spelling
};

std::wstring Describe(const Finding& f)
{
    switch (f.kind) {
    case Finding::KeyMissing:
        return L"RegKey:" + f.key->path;
    case Finding::KeyNotRemoved:
        return L"RegKey:" + f.key->path + L" (not removed)";
    case Finding::KeyMisspelled:
        return L"RegKey:" + f.key->path + L" (spelled " + f.stored + L")";
    case Finding::ValueMissing:
        return ValueText(f.key->path, f.value->name);
    case Finding::ValueNotRemoved:
        return ValueText(f.key->path, f.value->name) + L" (not removed)";
    case Finding::ValueMisspelled:
        // ValueMisspelled leaves the switch and takes the return below it.
        break;
    }
    return ValueText(f.key->path, f.value->name) + L" (spelled " + f.stored + L")";
}

std::wstring_view LeafName(std::wstring_view path)
{
    // When the path has no backslash, rfind gives npos and npos + 1 wraps to 0, so the whole path
    // is returned.
    return path.substr(path.rfind(L'\\') + 1);
}

std::wstring_view ParentPath(std::wstring_view path)
{
    size_t separator = path.rfind(L'\\');
    // Returns an empty view when the path has no separator.
    return separator == std::wstring_view::npos ? std::wstring_view{} : path.substr(0, separator);
}

// The stored name of the opened key; the name as given when it cannot be told.
std::wstring StoredLeaf(const ExpectedKey& key, const CNtRegKey& opened)
{
    CNtRegKey parent;
    OpenKeyExact(ParentPath(key.path), KEY_READ, parent);
    // The open status of the parent is not checked here; what StoredSubKeyName returns in that
    // case is up to it.
    return StoredSubKeyName(parent, opened, LeafName(key.path));
}

std::vector<std::wstring> StoredValueNames(const CNtRegKey& key)
{
    std::vector<std::wstring> names;
    std::wstring name;
    // Indices are enumerated from 0 until the first status other than success.
    for (ULONG index = 0; EnumValueName(key, index, name) == STATUS_SUCCESS; ++index)
        names.push_back(name);
    return names;
}

void CheckValues(const ExpectedKey& key, const CNtRegKey* opened, std::vector<Finding>& out)
{
    std::vector<std::wstring> stored;
    // Stored names are enumerated only when they can be compared against something: the key opened
    // and at least one value is expected.
    if (opened && !key.values.empty())
        stored = StoredValueNames(*opened);
    for (const auto& [upperName, value] : key.values) {
        RawRegValue actual;
        // A key that did not open is treated like a missing value. A deletion is then satisfied,
        // and every expected value is reported missing alongside the key.
        NTSTATUS status = opened ? ReadRawValue(*opened, value.name, actual) : STATUS_OBJECT_NAME_NOT_FOUND;
        if (!value.present) {
            // Any outcome other than not-found, including a read error, counts as the value still
            // being there.
            if (status != STATUS_OBJECT_NAME_NOT_FOUND)
                out.push_back(Finding{Finding::ValueNotRemoved, &key, &value, {}});
            continue;
        }
        auto spelled = std::find_if(stored.begin(), stored.end(),
                                    [&](const std::wstring& s) { return EqualsNoCase(s, value.name); });
        // A read that succeeds while the enumerated name differs only in case is a misspelling;
        // its data is not compared, because renaming rewrites the data. For example, records
        // holding "Path" against a stored "PATH" give stored = "PATH".
        if (status == STATUS_SUCCESS && spelled != stored.end() && *spelled != value.name)
            out.push_back(Finding{Finding::ValueMisspelled, &key, &value, *spelled});
        else if (status != STATUS_SUCCESS || actual.type != value.type || actual.data != value.data)
            out.push_back(Finding{Finding::ValueMissing, &key, &value, {}});
    }
}

// In the state's order parents come before their subkeys (a path sorts
// before the paths it begins), so a key is renamed before the keys below it;
// a copied tree keeps their names, so their findings stay true.
std::vector<Finding> Examine(const ExpectedState& state)
{
    std::vector<Finding> findings;
    for (const auto& [upper, key] : state) {
        CNtRegKey opened;
        NTSTATUS status;
        try {
            // A failed open can also arrive as an exception; its code is treated as the NT status.
            status = OpenKeyExact(key.path, KEY_READ, opened);
        } catch (const CErrorCodeException& e) {
            status = static_cast<NTSTATUS>(e.Code());
        }
        if (!key.present) {
            if (!IsMissing(status))
                findings.push_back(Finding{Finding::KeyNotRemoved, &key, nullptr, {}});
            continue;
        }
        if (status != STATUS_SUCCESS) {
            findings.push_back(Finding{Finding::KeyMissing, &key, nullptr, {}});
        } else if (!SplitPath(key.path).relative.empty()) {
            std::wstring stored = StoredLeaf(key, opened);
            if (stored != LeafName(key.path))
                findings.push_back(Finding{Finding::KeyMisspelled, &key, nullptr, stored});
        }
        // Values are checked even when the key is missing or misspelled, so one key can produce
        // several findings.
        CheckValues(key, status == STATUS_SUCCESS ? &opened : nullptr, findings);
    }
    return findings;
}

// Makes the value again under the records' spelling with the records' data;
// the value as it was comes back when that fails.
void RespellValue(const Finding& f)
{
    CNtRegKey key;
    // The order is read, delete, then set. The old type and data are captured before the old
    // spelling is removed, so they can be put back below.
    NTSTATUS status = OpenKeyExact(f.key->path, KEY_ALL_ACCESS, key);
    RawRegValue old;
    if (status == STATUS_SUCCESS)
        status = ReadRawValue(key, f.stored, old);
    if (status == STATUS_SUCCESS)
        status = key.DeleteValue(f.stored);
    if (status != STATUS_SUCCESS)
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    const ExpectedValue& value = *f.value;
    status = key.SetValue(value.name, value.type, value.data.data(), static_cast<ULONG>(value.data.size()));
    if (status != STATUS_SUCCESS) {
        // The status of this restoring write is not examined; the original failure is what gets
        // thrown.
        key.SetValue(f.stored, old.type, old.data.data(), static_cast<ULONG>(old.data.size()));
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    }
}

void RespellKeyOf(const Finding& f, CLogBatch* batch)
{
    CNtRegKey parent;
    // The parent key is opened with full access because renaming acts on the parent's subkey.
    NTSTATUS status = OpenKeyExact(ParentPath(f.key->path), KEY_ALL_ACCESS, parent);
    if (status != STATUS_SUCCESS)
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    RespellKey(parent, f.stored, LeafName(f.key->path), batch);
}

} // namespace

std::vector<std::wstring> FindUnrestoredEntries(const std::vector<RegFileRecord>& records)
{
    // The state is kept in scope for the whole loop because each finding points into it.
    const ExpectedState state = BuildExpectedState(records);
    std::vector<std::wstring> missing;
    for (const Finding& f : Examine(state))
        missing.push_back(Describe(f));
    return missing;
}

std::vector<std::wstring> CorrectSpellings(const std::vector<RegFileRecord>& records, CLogBatch* batch)
{
    const ExpectedState state = BuildExpectedState(records);
    std::vector<std::wstring> renamed;
    // Findings are gathered once, before any rename. Key renames run before the renames of keys
    // below them, following the state's order.
    for (const Finding& f : Examine(state)) {
        if (f.kind != Finding::KeyMisspelled && f.kind != Finding::ValueMisspelled)
            continue;
        try {
            if (f.kind == Finding::KeyMisspelled)
                RespellKeyOf(f, batch);
            else
                RespellValue(f);
            std::wstring text = (f.kind == Finding::KeyMisspelled ? L"RegKey:" + f.key->path
                                                                   : ValueText(f.key->path, f.value->name)) +
                                L" (was " + f.stored + L")";
            LogInfo(batch, L"renamed " + text);
            renamed.push_back(std::move(text));
        } catch (const CException&) {
            // A failed rename is logged and the loop goes on with the next finding.
            LogCaughtException(batch, L"renaming " + Describe(f));
        }
    }
    return renamed;
}

void ApplyRegFileRecords(const std::vector<RegFileRecord>& records, CLogBatch* batch)
{
    // The key opened by the last header, or by a value, is cached and reused while consecutive
    // values name the same path.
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
                // The cached handle is closed before the deletion, so no later value is written
                // through a handle to a deleted key.
                openKey.Close();
                openPath.clear();
                CNtRegKey key;
                NTSTATUS status = OpenKeyExact(r.keyPath, KEY_ALL_ACCESS, key);
                if (status == STATUS_SUCCESS) {
                    SplitKeyPath split = SplitPath(r.keyPath);
                    // Only the leaf of the relative path is passed: with no backslash in it, rfind
                    // + 1 wraps to 0 and the whole relative path is used.
                    DeleteKeyRecursive(key, split.relative.substr(split.relative.rfind(L'\\') + 1), batch);
                } else if (!IsMissing(status)) {
                    throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
                }
                break;
            }
            case RegFileRecord::Value:
            case RegFileRecord::ValueDeletion: {
                // The path comparison is exact text, so a different spelling of the same key
                // reopens it.
                if (openPath != r.keyPath || !openKey) {
                    CreateKeyExact(r.keyPath, openKey);
                    openPath = r.keyPath;
                }
                NTSTATUS status = r.kind == RegFileRecord::Value
                                      ? openKey.SetValue(r.name, r.type, r.data.data(), static_cast<ULONG>(r.data.size()))
                                      : openKey.DeleteValue(r.name);
                // Deleting a value that is already gone is not an error; a failed set always is.
                if (status != STATUS_SUCCESS && !(r.kind == RegFileRecord::ValueDeletion && IsMissing(status)))
                    throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
                break;
            }
            }
        } catch (const CException&) {
            // Each failing record is logged with its line number, and processing continues with
            // the next record.
            LogCaughtException(batch, FormatText(L"restoring line %u", unsigned(r.line)));
        }
    }
}
