#pragma once
// Checking a registry export file against the registry, and applying it with
// the native services when the registry editor did not restore it exactly.
#include "backup/RegFileReader.h"
#include "logs/DebuggingLog.h"
#include <string>
#include <vector>

// What the registry does not hold as the records say, once all of them are
// taken in order: "RegKey:%s" (key missing), "RegKey:%s (not removed)",
// "RegKey:%s (spelled %s)" (the key's name in another case),
// "RegValue:%s\[%s]" (missing or different), "RegValue:%s\[%s] (not
// removed)", "RegValue:%s\[%s] (spelled %s)". Names compare with their case:
// a key or value found only under another spelling is not restored. Empty
// when the registry holds everything.
std::vector<std::wstring> FindUnrestoredEntries(const std::vector<RegFileRecord>& records);

// Gives every key and value of the records that the registry holds under
// another spelling the records' spelling: a key keeps everything below it, a
// value takes the records' data. Returns what was renamed ("RegKey:%s (was
// %s)", "RegValue:%s\[%s] (was %s)"); a rename that fails is logged under
// batch and left for FindUnrestoredEntries to report.
std::vector<std::wstring> CorrectSpellings(const std::vector<RegFileRecord>& records, CLogBatch* batch);

// Applies the records in order, byte for byte: creates keys (and the keys
// above them), sets values, deletes keys with their subkeys and values. A
// record that fails is logged under batch and skipped.
void ApplyRegFileRecords(const std::vector<RegFileRecord>& records, CLogBatch* batch);
