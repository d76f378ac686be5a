#pragma once
// A key with everything below it, read and written exactly: names in their
// stored spelling, values as their raw bytes.
#include "registry/NtRegKey.h"
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct RawRegValue {
    ULONG type = 0;
    std::vector<BYTE> data;
    bool operator==(const RawRegValue&) const = default;
};

// Path below the key ("" for the key itself) -> value name -> value. The
// maps compare names with their case, so two trees are equal only when they
// are spelled alike.
using KeyTreeSnapshot = std::map<std::wstring, std::map<std::wstring, RawRegValue>>;

// The value's type and exact bytes; the native status.
NTSTATUS ReadRawValue(const CNtRegKey& key, std::wstring_view name, RawRegValue& value);

// Every key and value below (and in) the key. Throws CErrorCodeException (NT
// status) for the first key or value that cannot be read.
KeyTreeSnapshot SnapshotKeyTree(const CNtRegKey& key);

// Writes the tree into key: subkeys are created with the snapshot's names
// (or opened when they exist), values set byte for byte. What the key holds
// besides stays. Throws CErrorCodeException (NT status).
void WriteKeyTree(const CNtRegKey& key, const KeyTreeSnapshot& tree);

// Whether actual holds every key and value of expected, spelled alike.
bool TreeHolds(const KeyTreeSnapshot& actual, const KeyTreeSnapshot& expected);
