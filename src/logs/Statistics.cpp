/*
 * Stores scan and repair counters as integers under HKEY_LOCAL_MACHINE through the settings
 * helpers. Each category has one Total, Fixed and Failed value, named by a prefix plus its kNames
 * entry. RecordScanStart stamps the time and zeroes the last repair's counters. RecordScanDone
 * writes per-category totals and adds to a running found count, and RecordRepairDone writes
 * per-category fixed and failed counts and adds to the running fixed counts. ClearStatistics
 * resets all of them.
 */
#include "logs/Statistics.h"
#include "config/Settings.h"
#include "base/Clock.h"

namespace {

// Indexed by category number. The spellings are part of the stored value names, so they must stay
// as they are for existing values to be read.
const wchar_t* const kNames[kProblemCategoryCount] = {
    L"ComErrors",       L"UninstallErrors",        L"FontErrors",           L"SharedDllErrors",
    L"AppPathErrors",   L"HelpFileErrors",         L"WinStartUpErrors",     L"FilePathErrors",
    L"ProgramShortcutErrors", L"EmtyRegKeyErrors", L"FileAssosiationsErrors", L"SharedFolderErrors",
    L"InvalidKeysErrors", L"SoundAppeventsErrors", L"TypeLibrariesErrors",
};

// There is no range check, so category must be between 0 and kProblemCategoryCount - 1. For
// example, Counter(L"Total", 2) gives "TotalFontErrors".
std::wstring Counter(const wchar_t* prefix, int category)
{
    return std::wstring(prefix) + kNames[category];
}

int ReadMachine(const std::wstring& name, int defaultValue)
{
    return ReadSettingInt(HKEY_LOCAL_MACHINE, name.c_str(), defaultValue);
}

void WriteMachine(const std::wstring& name, int value)
{
    WriteSettingInt(HKEY_LOCAL_MACHINE, name.c_str(), value);
}

void ResetLastRepair()
{
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        WriteMachine(Counter(L"Fixed", c), 0);
        WriteMachine(Counter(L"Failed", c), 0);
    }
    WriteMachine(L"fixed", 0);
}

} // namespace

const wchar_t* StatisticsCategoryName(int category)
{
    // A category out of range gives an empty name instead of reading past kNames.
    return category >= 0 && category < kProblemCategoryCount ? kNames[category] : L"";
}

int ScanOutcome::TotalProblems() const
{
    int total = 0;
    for (int count : problemCounts)
        total += count;
    return total;
}

void RecordScanStart()
{
    WriteSettingString(nullptr, HKEY_LOCAL_MACHINE, L"lastScan", FormatTime(LocalNow(), L"%d-%m-%Y %H:%M:%S"));
    ResetLastRepair();
}

void RecordScanDone(const ScanOutcome& scan)
{
    const int total = scan.TotalProblems();
    WriteMachine(L"errs", total);
    // errs holds only this scan's total, while lastfounderrors accumulates across scans.
    WriteMachine(L"lastfounderrors", ReadMachine(L"lastfounderrors", 0) + total);
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        const bool selected = (scan.selectedMask >> c) & 1;
        // -1 marks a category that was not selected.
        int value = selected ? scan.problemCounts[c] : -1;
        // A stopped scan marks what it did not finish: the complement of
        // the count (which is -1 for categories it never reached).
        if (scan.stopCategory >= 0 && c >= scan.stopCategory)
            value = ~scan.problemCounts[c];
        WriteMachine(Counter(L"Total", c), value);
    }
}

void RecordRepairDone(const RepairOutcome& repair)
{
    int fixedTotal = 0;
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        WriteMachine(Counter(L"Fixed", c), repair.fixed[c]);
        WriteMachine(Counter(L"Failed", c), repair.failed[c]);
        fixedTotal += repair.fixed[c];
    }
    // The fixed total goes under the current user here and under the machine key below.
    WriteSettingInt(HKEY_CURRENT_USER, L"ErrorsFixed", fixedTotal);
    WriteMachine(L"fixed", fixedTotal);
    WriteMachine(L"nFixed", ReadMachine(L"nFixed", 0) + fixedTotal);
    // nFixed and ErrorsFixed both accumulate across repairs, while fixed holds only this repair's
    // total.
    WriteMachine(L"ErrorsFixed", ReadMachine(L"ErrorsFixed", 0) + fixedTotal);
}

void ClearStatistics()
{
    ResetLastRepair();
    WriteMachine(L"errs", -1);
    WriteMachine(L"nFixed", 0);
    WriteMachine(L"lastfounderrors", 0);
    // Total counters are set to 0 here, not to -1, which is the value ReadTotalCounter returns
    // when a counter is missing.
    for (int c = 0; c < kProblemCategoryCount; ++c)
        WriteMachine(Counter(L"Total", c), 0);
}

int ReadTotalCounter(int category)
{
    return ReadMachine(Counter(L"Total", category), -1);
}

int ReadFixedCounter(int category)
{
    return ReadMachine(Counter(L"Fixed", category), 0);
}

int ReadFailedCounter(int category)
{
    return ReadMachine(Counter(L"Failed", category), 0);
}
