#pragma once
// Deleting a registry key with everything below it.
#include "logs/DebuggingLog.h"
#include "registry/NtRegKey.h"
#include <string_view>

// Deletes the open key and all its subkeys, depth first. The subkey names
// of each level are read completely before any of them is deleted. A
// failure is logged under batch ("%s failed: %s" with EnumerateSubKeys,
// OpenSubKey or DeleteKey) and raises CErrorCodeException (NT status);
// what was deleted before it stays deleted.
void DeleteKeyRecursive(const CNtRegKey& key, std::wstring_view name, CLogBatch* batch);
