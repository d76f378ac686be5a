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
