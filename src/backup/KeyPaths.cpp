/*
 * Splits key paths into a known root handle and the exact text below it, and uses that split to
 * open, create and spell keys. SplitPath is the common first step. CanonicalKeyPath and
 * StoredKeyPath write the root in full, while OpenKeyExact and CreateKeyExact open the root key
 * and work below it. StoredKeyPath and StoredSubKeyName walk the existing keys one name at a time
 * and ask the registry how each name is stored.
 */
#include "backup/KeyPaths.h"
#include "base/Text.h"
#include "base/LoggingExceptions.h"
#include "registry/NtRegNames.h"
#include "registry/RegRoots.h"

namespace {

std::wstring_view WithoutTrailingBackslashes(std::wstring_view path)
{
    while (!path.empty() && path.back() == L'\\')
        path.remove_suffix(1);
    return path;
}

} // namespace

SplitKeyPath SplitPath(std::wstring_view path)
{
    path = WithoutTrailingBackslashes(path);
    SplitKeyPath split;
    size_t rest = 0;
    // rest is used as the offset of the text after the root. With a root and rest 0, relative
    // stays empty and the path names the root itself.
    split.root = ParseRoot(path, rest);
    if (split.root && rest != 0)
        split.relative = path.substr(rest);
    else if (!split.root)
        split.relative = path;
    return split;
}

std::wstring CanonicalKeyPath(std::wstring_view path)
{
    SplitKeyPath split = SplitPath(path);
    if (!split.root)
        return split.relative;
    std::wstring full = RootFullName(split.root);
    if (!split.relative.empty())
        full += L"\\" + split.relative;
    return full;
}

NTSTATUS OpenKeyExact(std::wstring_view path, ACCESS_MASK access, CNtRegKey& key)
{
    SplitKeyPath split = SplitPath(path);
    if (!split.root)
        return STATUS_OBJECT_NAME_INVALID;
    CNtRegKey root = OpenRootKey(split.root);
    if (!root)
        return STATUS_OBJECT_NAME_INVALID;
    return key.Open(root.Handle(), split.relative, access);
}

void CreateKeyExact(std::wstring_view path, CNtRegKey& key)
{
    SplitKeyPath split = SplitPath(path);
    // A path without a known root, or a root that will not open, is reported by exception here,
    // whereas OpenKeyExact returns a status.
    CNtRegKey current = split.root ? OpenRootKey(split.root) : CNtRegKey();
    if (!current)
        throw CErrorCodeException(static_cast<DWORD>(STATUS_OBJECT_NAME_INVALID), ERRKIND_NTSTATUS);
    std::wstring_view rest = split.relative;
    // Each name is created separately, so every missing level is made in the spelling given. For
    // example, "A\B" creates or opens A under the root, then B under A.
    while (!rest.empty()) {
        size_t separator = rest.find(L'\\');
        std::wstring_view name = rest.substr(0, separator);
        rest = separator == std::wstring_view::npos ? std::wstring_view{} : rest.substr(separator + 1);
        CNtRegKey child;
        child.Create(current.Handle(), name);
        current = std::move(child);
    }
    key = std::move(current);
}

std::wstring StoredSubKeyName(const CNtRegKey& parent, const CNtRegKey& key, std::wstring_view name)
{
    std::wstring stored;
    // The key's own name is tried first. The parent's list is searched only when that query fails
    // or names something else, and that search ends quietly at the first enumeration error.
    if (QueryKeyName(key, stored) == STATUS_SUCCESS && EqualsNoCase(stored, name))
        return stored;
    for (ULONG index = 0; parent.EnumSubKeyName(index, stored) == STATUS_SUCCESS; ++index) {
        if (EqualsNoCase(stored, name))
            return stored;
    }
    return std::wstring(name);
}

std::wstring StoredKeyPath(std::wstring_view path)
{
    SplitKeyPath split = SplitPath(path);
    // Without a known root, the path comes back unchanged apart from its trailing backslashes.
    if (!split.root)
        return split.relative;
    std::wstring stored = RootFullName(split.root);
    CNtRegKey current = OpenRootKey(split.root);
    std::wstring_view rest = split.relative;
    while (!rest.empty()) {
        size_t separator = rest.find(L'\\');
        std::wstring_view name = rest.substr(0, separator);
        CNtRegKey child;
        // The walk stops at the first name that cannot be opened read-only. From there the
        // remaining text is appended as given.
        if (!current || child.OpenSubKey(current.Handle(), name, KEY_READ) != STATUS_SUCCESS)
            break;
        stored += L"\\" + StoredSubKeyName(current, child, name);
        current = std::move(child);
        // rest moves on only after a successful open, so the unfound tail still starts with the
        // name that failed.
        rest = separator == std::wstring_view::npos ? std::wstring_view{} : rest.substr(separator + 1);
    }
    if (!rest.empty())
        stored += L"\\" + std::wstring(rest);
    return stored;
}

NTSTATUS StoredValueName(const CNtRegKey& key, std::wstring_view name, std::wstring& stored)
{
    // Names are compared case-insensitively one index at a time. On success, stored holds the
    // matching spelling; otherwise it holds whatever was read last.
    for (ULONG index = 0;; ++index) {
        NTSTATUS status = EnumValueName(key, index, stored);
        if (status == STATUS_NO_MORE_ENTRIES)
            return STATUS_OBJECT_NAME_NOT_FOUND;
        if (status != STATUS_SUCCESS)
            return status;
        if (EqualsNoCase(stored, name))
            return STATUS_SUCCESS;
    }
}
