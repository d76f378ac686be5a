#pragma once
// Checking a registry export file against the registry, and applying it with
// the native services when the registry editor did not restore it exactly.
#include "backup/RegFileReader.h"
#include "logs/DebuggingLog.h"
#include <string>
#include <vector>

// What the registry does not hold as the records say, once all of them are
// taken in order: "RegKey:%s" (key missing), "RegKey:%s (not removed)",
// "RegValue:%s\[%s]" (missing or different), "RegValue:%s\[%s] (not
// removed)". Empty when the registry holds everything.
std::vector<std::wstring> FindUnrestoredEntries(const std::vector<RegFileRecord>& records);

// Applies the records in order, byte for byte: creates keys (and the keys
// above them), sets values, deletes keys with their subkeys and values. A
// record that fails is logged under batch and skipped.
void ApplyRegFileRecords(const std::vector<RegFileRecord>& records, CLogBatch* batch);
