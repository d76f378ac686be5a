#pragma once
// What compacting the loaded hives would gain, measured before anything is
// committed: each hive is saved into a copy, the copy and (when it can be
// read) the live file are checked, and the copies are deleted again.
#include "defrag/HiveFile.h"
#include "logs/DebuggingLog.h"
#include <cstdint>
#include <string>
#include <vector>

struct HiveAnalysis {
    std::wstring Key;       // "HKEY_LOCAL_MACHINE\SOFTWARE"
    std::wstring File;      // the hive's file as the pages show it
    bool Unmapped = false;  // the file is on no drive: nothing can be measured
    uint64_t LiveSize = 0;
    HiveCheckResult Live;   // Unreadable when the system holds the file locked
    bool Saved = false;     // a copy was made
    uint64_t CopySize = 0;
    HiveCheckResult Copy;
    // From the copy when it is a sound hive, else the live file's free space.
    uint64_t ExpectedSaving = 0;
    bool SavingFromCopy = false;
};

struct HiveAnalysisReport {
    std::vector<HiveAnalysis> Hives;
    uint64_t TotalLiveSize = 0;
    uint64_t TotalExpectedSaving = 0;
    bool WorthCompacting = false;
    bool SystemReorganizesHives = false; // Windows 8 and later reorganise their hives themselves
};

// The thresholds of the verdict, in one place: a compaction is worth it when
// it would save at least this many bytes and this share of the hives.
constexpr uint64_t kWorthCompactingMinBytes = 128 * 1024;
constexpr unsigned kWorthCompactingMinPercent = 10;
bool IsWorthCompacting(uint64_t totalSize, uint64_t expectedSaving);

// Enables the privileges, reads the hive list (old names numbered in
// oldHivesFolder), saves and checks every hive, and deletes the copies.
// Throws what EnableCompactPrivileges and LoadHiveList throw, and
// CMessageException when no temporary name is free.
HiveAnalysisReport AnalyzeHives(CLogBatch* batch, const std::wstring& oldHivesFolder);

// Windows 8 (6.2) or later, by RtlGetVersion (not affected by manifests).
bool SystemReorganizesHives();
