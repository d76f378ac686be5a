#pragma once
// Helpers shared by the backup tests: a clock that advances one second per
// reading (so every backup gets its own name), raw snapshots of registry
// trees, file helpers.
#include "base/Windows.h"
#include <map>
#include <string>
#include <vector>
#include "common/TestFiles.h"

// Installs a clock starting at 1 June 2024 10:00:00 that moves one second
// each time it is read; the real clock comes back when it goes.
class SteppingClock {
public:
    SteppingClock();
    ~SteppingClock();
    SteppingClock(const SteppingClock&) = delete;
    SteppingClock& operator=(const SteppingClock&) = delete;
    // Freezes the clock (every reading gives the same second).
    static void Freeze(bool frozen);
};

struct RawValue {
    DWORD type = 0;
    std::vector<BYTE> data;
    bool operator==(const RawValue&) const = default;
};

// Every key below (and including) a key: relative path -> (value name -> value).
using TreeSnapshot = std::map<std::wstring, std::map<std::wstring, RawValue>>;
TreeSnapshot SnapshotTree(HKEY root, const std::wstring& subPath);
// Readable difference for failure messages ("" when equal).
std::wstring DescribeDifference(const TreeSnapshot& expected, const TreeSnapshot& actual);

bool FileExists(const std::wstring& path);
// File names directly in a folder, sorted.
std::vector<std::wstring> FolderEntries(const std::wstring& folder);
// Runs a command line and waits; its exit code (or -1 when it did not start).
int RunAndWait(const std::wstring& commandLine);
