#pragma once
// The system calls of hive compaction that change the machine or cannot run
// here (privileges, saving a hive, swapping it at the next start,
// restarting): one process-wide table the shipped program fills with the
// real entry points and tests replace to record the requests.
#include "base/Windows.h"

struct CompactSystemEntryPoints {
    decltype(&::AdjustTokenPrivileges) AdjustTokenPrivileges = nullptr;
    // RegSaveKeyExW, or a wrapper over RegSaveKeyW (flags ignored) on
    // systems without it.
    LSTATUS(WINAPI* RegSaveKeyExW)(HKEY key, LPCWSTR file, LPSECURITY_ATTRIBUTES security, DWORD flags) = nullptr;
    decltype(&::RegReplaceKeyW) RegReplaceKeyW = nullptr;
    decltype(&::ExitWindowsEx) ExitWindowsEx = nullptr;
};

// Fills the table with the real entry points, once (RegSaveKeyExW is looked
// up in the loaded advapi32).
void BindCompactSystem();

// The table every compaction call goes through (bound on first use).
const CompactSystemEntryPoints& CompactSystem();

// Test seam: installs another table and returns the previous one. Only while
// no compaction runs.
CompactSystemEntryPoints ReplaceCompactSystemEntryPoints(const CompactSystemEntryPoints& table);
