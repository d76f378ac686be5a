#pragma once
// The fifteen scan categories: names and whether each is ticked.
#include "scan/RegProblemType.h"
#include <array>
#include <functional>
#include <string>

struct ScanCategoryInfo {
    const wchar_t* LocalizationKey; // "COMACTIVEX", ...
    int StringId;                   // string-table id of DefaultName
    const wchar_t* EnglishName;     // the string-table text
    const wchar_t* BatchName;       // the scanner's debugging-log batch
};
const ScanCategoryInfo& ScanCategoryStatic(int category);

struct ScanCategoryRow {
    std::wstring DisplayName; // localized
    std::wstring DefaultName; // English; also the settings value remembering the tick
    int Selected = 1;
};

using ScanCategoryRows = std::array<ScanCategoryRow, kProblemCategoryCount>;

// The process-wide table. Until InitScanCategoryTable runs, the display names
// are the English names and every category is selected.
const ScanCategoryRows& ScanCategoryTable();
// Fills the table once at start-up: display names through localize(key),
// selections from the machine settings (default 1).
void InitScanCategoryTable(const std::function<std::wstring(const wchar_t* key)>& localize);
// Remembers a category's tick (the scan options page and the console program).
void SetCategorySelected(int category, bool selected);
