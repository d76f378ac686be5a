#pragma once
// The system's health rating, made from what the last scan found and the
// last repair fixed (or from a running scan's live counts), and the texts of
// how long ago the last scan was. Free of windows: the overview, the
// statistics page and the scan pages all show it their own way.
#include "config/ProblemCategories.h"
#include "base/Windows.h"
#include <array>
#include <optional>
#include <string>
#include <string_view>

enum HealthStatus : int {
    kHealthUnknown = 0,
    kHealthPoor = 1,
    kHealthFair = 2,
    kHealthGood = 3,
    kHealthVeryGood = 4,
};
constexpr int kHealthStatusCount = 5;

// Problems left per category. A category that was not scanned (or not to
// its end) holds the bitwise complement of its count, so it stays negative.
using HealthCounts = std::array<int, kProblemCategoryCount>;

// What a category's remaining problem weighs in the score (file and path
// references weigh nothing and are never needed for a rating).
float HealthWeight(int category);

struct HealthStatusStyle {
    const wchar_t* name;          // the theme style ("StatusFair")
    const wchar_t* textId;        // "FAIR"
    const wchar_t* pictureSuffix; // "_FAIR"
    COLORREF colour;
};
// status 0 to 4; anything else gives the unknown status's entry.
const HealthStatusStyle& HealthStatusStyleOf(int status);

// The stored statistics as remaining counts; none when no scan is recorded
// (errs minus fixed is negative).
std::optional<HealthCounts> StoredHealthCounts();

// Weighted sum of the counts; `incomplete` is set when a category that
// counts was not scanned.
float HealthScore(const HealthCounts& counts, bool& incomplete);

// 0 to 4 from the counts given, or from the stored statistics when there are
// none (then a last scan 14 or more days ago also gives 0).
int ComputeHealthStatus(const HealthCounts* counts = nullptr);

struct HealthDescription {
    int status = kHealthUnknown;
    std::wstring name;    // theme style
    std::wstring text;    // the localized text of the status
    std::wstring picture; // "IMG_PCSTATUS_FAIR", "IMG_PCSTATUSSMALL_FAIR"
    COLORREF colour = 0;
};
HealthDescription DescribeHealthStatus(bool smallPicture, const HealthCounts* counts = nullptr);
// The picture name of a status.
std::wstring HealthPictureName(int status, bool smallPicture);

// The machine value "lastScan" as stored ("0" when there is none).
std::wstring ReadLastScan();

// Whole days from the date of lastScan ("%d-%m-%Y %H:%M:%S") to `today`; -1
// when the date cannot be read. A date after today counts as today.
int DaysSinceLastScan(std::wstring_view lastScan, const SYSTEMTIME& today);
// The same for the stored value and the local date.
int DaysSinceLastScan();

// lastScan shown as "05 Mar 2013, 14:22:10": each number as stored, the
// month by its localized abbreviation (MONTHS). Empty when lastScan cannot
// be read.
std::wstring FormatLastScanTime(std::wstring_view lastScan);

// How long ago the last scan was, as the overview and the scan options
// page say it: the text, its theme style and, for today and yesterday, its
// own colour.
struct LastScanAge {
    std::wstring text;
    std::wstring style;
    std::optional<COLORREF> colour;
};
LastScanAge DescribeLastScanAge(int days);
