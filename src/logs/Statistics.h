#pragma once
// Counters kept between runs under the machine settings key: what the last
// scan found and the last repair fixed, per category and in total, the
// running totals and the time of the last scan.
#include "config/ProblemCategories.h"
#include <array>
#include <cstdint>
#include <string>

// "Total"/"Fixed"/"Failed" + this name, in category order.
const wchar_t* StatisticsCategoryName(int category);

struct ScanOutcome {
    std::array<int, kProblemCategoryCount> problemCounts{};
    uint32_t selectedMask = 0;   // bit n: category n was scanned
    int stopCategory = -1;       // category being scanned when stopped; -1 when not stopped
    int TotalProblems() const;
};

struct RepairOutcome {
    std::array<int, kProblemCategoryCount> fixed{};
    std::array<int, kProblemCategoryCount> failed{};
};

// "lastScan" = now as "%d-%m-%Y %H:%M:%S"; every Fixed and Failed counter and
// "fixed" back to 0.
void RecordScanStart();
void RecordScanDone(const ScanOutcome& scan);
void RecordRepairDone(const RepairOutcome& repair);
void ClearStatistics();

// Readers for the pages and the console program.
int ReadTotalCounter(int category);   // -1 when not scanned
int ReadFixedCounter(int category);
int ReadFailedCounter(int category);
