#pragma once
// Key paths as the backup writes and reads them. The part below the root is
// kept exactly as given (only trailing backslashes go): key names may end in
// blanks, and a trimmed name would address a different key.
#include "registry/NtRegKey.h"
#include <string>
#include <string_view>

struct SplitKeyPath {
    HKEY root = nullptr;   // nullptr: no known root
    std::wstring relative; // below the root; empty for the root itself
};
SplitKeyPath SplitPath(std::wstring_view path);

// The root written in full (HKLM -> HKEY_LOCAL_MACHINE), the rest exact: the
// form the registry editor imports. A path without a known root comes back
// without its trailing backslashes.
std::wstring CanonicalKeyPath(std::wstring_view path);

// Opens the key; the native status. STATUS_OBJECT_NAME_INVALID for a path
// without a known root. Throws only when the root itself cannot be opened.
NTSTATUS OpenKeyExact(std::wstring_view path, ACCESS_MASK access, CNtRegKey& key);
// Creates the key and every missing key above it (full access). Throws
// CErrorCodeException (NT status).
void CreateKeyExact(std::wstring_view path, CNtRegKey& key);

// The path as the registry spells it: the root written in full, then every
// key name in its stored spelling, as far as the keys exist (the rest as
// given). Registry names compare without regard to case, so the text that
// found a key need not be its name; an export that writes the found text
// would restore the key under another spelling.
std::wstring StoredKeyPath(std::wstring_view path);

// The stored spelling of a key opened below parent by name: the key's own
// answer, or, when that is another name altogether (a link followed to its
// target), the parent's list of subkeys. The name as given when neither
// knows it.
std::wstring StoredSubKeyName(const CNtRegKey& parent, const CNtRegKey& key, std::wstring_view name);

// The stored spelling of the value name (from the key's list of values);
// STATUS_OBJECT_NAME_NOT_FOUND when the key has no such value.
NTSTATUS StoredValueName(const CNtRegKey& key, std::wstring_view name, std::wstring& stored);
