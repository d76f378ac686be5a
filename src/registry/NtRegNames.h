#pragma once
// Names of keys and values as the registry stores them. Names compare without
// regard to case, so the text a key or value was found by need not be its
// name; these ask the registry for the name itself.
#include "registry/NtRegKey.h"
#include <string>

// The open key's own name (its last path segment) in its stored spelling.
NTSTATUS QueryKeyName(const CNtRegKey& key, std::wstring& name);

// Name of the value at index, exactly as stored (no data is read).
NTSTATUS EnumValueName(const CNtRegKey& key, ULONG index, std::wstring& name);
