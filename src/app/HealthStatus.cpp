/*
 * Rates the system's health from the problems left in each category. StoredHealthCounts turns the
 * machine statistics into per-category counts, HealthScore weighs them with the category table,
 * and ComputeHealthStatus maps the score to one of five statuses. HealthStatusStyleOf then gives
 * each status a theme style, a text and a picture. A category holding a complemented, negative
 * count makes the rating unknown. The stored "lastScan" value, "day-month-year
 * hour:minute:second", is parsed by ParseStoredDate, which both the day count and the display text
 * use.
 */
#include "app/HealthStatus.h"
#include "base/Clock.h"
#include "config/LocalizationKelvane.h"
#include "config/Settings.h"
#include "logs/Statistics.h"
#include <algorithm>
#include <climits>
#include <vector>

namespace {

// One weight per category, indexed by category number. Each remaining problem adds its weight to
// the score, so one startup item (100) counts as much as a hundred uninstall entries (1 each).
constexpr float kWeights[kProblemCategoryCount] = {
    100.0f, // COM/ActiveX entries
    1.0f,   // uninstall entries
    1.0f,   // fonts
    0.1f,   // shared DLLs
    1.0f,   // application paths
    0.1f,   // help files
    100.0f, // startup items
    0.0f,   // file and path references
    1.0f,   // program shortcuts
    0.1f,   // empty keys
    5.0f,   // file associations
    1.0f,   // shared folders
    100.0f, // invalid class keys
    1.0f,   // sound and application events
    100.0f, // CLSID, type library and interface entries
};

// Indexed by HealthStatus value, so the entries must follow the enum's order: kHealthUnknown at 0
// up to kHealthVeryGood at 4.
constexpr HealthStatusStyle kStyles[kHealthStatusCount] = {
    {L"StatusUnknown", L"UNKNOWN", L"_UNKNOWN", RGB(134, 134, 134)},
    {L"StatusPoor", L"LOW", L"_POOR", RGB(222, 62, 11)},
    {L"StatusFair", L"FAIR", L"_FAIR", RGB(234, 183, 0)},
    {L"StatusGood", L"GOOD", L"_GOOD", RGB(168, 208, 109)},
    {L"StatusVeryGood", L"VERYGOOD", L"_VGOOD", RGB(142, 215, 34)},
};

// A stored rating goes stale: after this many days it says nothing.
constexpr int kStaleDays = 14;

int Machine(const wchar_t* name, int defaultValue)
{
    return ReadSettingInt(HKEY_LOCAL_MACHINE, name, defaultValue);
}

bool AllDigits(std::wstring_view text)
{
    // Five digits at most keeps ToNumber below 100000, far from int overflow. An empty part, as in
    // "05--2013", fails here.
    if (text.empty() || text.size() > 5)
        return false;
    for (wchar_t c : text)
        if (c < L'0' || c > L'9')
            return false;
    return true;
}

int ToNumber(std::wstring_view digits)
{
    int value = 0;
    for (wchar_t c : digits)
        value = value * 10 + (c - L'0');
    return value;
}

std::vector<std::wstring_view> Split(std::wstring_view text, wchar_t separator)
{
    // Each separator adds one part and empty parts are kept: "a--b" gives "a", "", "b", and an
    // empty text gives one empty part.
    std::vector<std::wstring_view> parts;
    for (;;) {
        const size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::wstring_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1 January 1970 of a proleptic Gregorian date: counting
// calendar days keeps a daylight-saving change out of the difference.
long long DayNumber(int year, int month, int day)
{
    // Years are counted from March, so a leap day falls at the end of the counted year. For 1
    // January 1970 this traces to era 4, year-of-era 369 and day-of-year 306, and 584388 + 135080
    // - 719468 = 0.
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct StoredDate {
    // The text views point into the caller's string, which must outlive them. FormatLastScanTime
    // shows them unchanged, so "05" keeps its leading zero.
    std::wstring_view day, month, year; // as stored
    int dayNumber = 0, monthNumber = 0, yearNumber = 0;
};

// The date before the first space: day, month and year separated by '-'.
std::optional<StoredDate> ParseStoredDate(std::wstring_view lastScan)
{
    // Only the part before the first space is the date: "05-03-2013 14:22:10" gives "05", "03" and
    // "2013". The default "0" gives one part and is rejected.
    const std::vector<std::wstring_view> parts = Split(lastScan.substr(0, lastScan.find(L' ')), L'-');
    if (parts.size() != 3 || !AllDigits(parts[0]) || !AllDigits(parts[1]) || !AllDigits(parts[2]))
        return std::nullopt;
    StoredDate date{parts[0], parts[1], parts[2], ToNumber(parts[0]), ToNumber(parts[1]), ToNumber(parts[2])};
    // Rejects a day the month does not have, such as 29-02-2013, and any year before 1601.
    if (date.yearNumber < 1601 || date.monthNumber < 1 || date.monthNumber > 12 || date.dayNumber < 1 ||
        date.dayNumber > DaysInMonth(date.yearNumber, date.monthNumber))
        return std::nullopt;
    return date;
}

std::wstring MonthAbbreviation(int month)
{
    const std::wstring months = GetText(L"MONTHS");
    const std::vector<std::wstring_view> names = Split(months, L',');
    // Falls back to the month's number when the localized MONTHS text does not hold exactly twelve
    // comma-separated names.
    if (names.size() == 12)
        return std::wstring(names[static_cast<size_t>(month) - 1]);
    return std::to_wstring(month);
}

} // namespace

float HealthWeight(int category)
{
    return category >= 0 && category < kProblemCategoryCount ? kWeights[category] : 0.0f;
}

const HealthStatusStyle& HealthStatusStyleOf(int status)
{
    return status >= 0 && status < kHealthStatusCount ? kStyles[status] : kStyles[kHealthUnknown];
}

std::optional<HealthCounts> StoredHealthCounts()
{
    // Counts are read only when errs minus fixed is not negative. With errs unset, its default of
    // -1 makes the difference negative, so no recorded scan gives no counts.
    if (Machine(L"errs", -1) - Machine(L"fixed", 0) < 0)
        return std::nullopt;
    HealthCounts counts{};
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        const int total = ReadTotalCounter(c);
        const int fixed = ReadFixedCounter(c);
        // A negative total is the complement of an unfinished category's count. The fixed count is
        // taken off the plain count and the result is complemented again: total -8 (7 found) with
        // 2 fixed gives ~5, that is -6, still marked.
        counts[c] = total >= 0 ? total - fixed : ~(~total - fixed);
    }
    return counts;
}

float HealthScore(const HealthCounts& counts, bool& incomplete)
{
    incomplete = false;
    float score = 0.0f;
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        int count = counts[c];
        // The ~ recovers an unfinished category's count, so it still adds to the score. Only file
        // and path references, which weigh nothing, may be unfinished without making the rating
        // incomplete.
        if (count < 0) {
            count = ~count;
            if (c != REGPROBLEM_FILE_PATH)
                incomplete = true;
        }
        score += kWeights[c] * static_cast<float>(count);
    }
    return score;
}

int ComputeHealthStatus(const HealthCounts* counts)
{
    std::optional<HealthCounts> stored;
    if (!counts) {
        stored = StoredHealthCounts();
        if (!stored)
            return kHealthUnknown;
        // stored keeps the loaded counts alive for the rest of the call. It also marks that the
        // rating came from storage, and only then does the staleness check apply.
        counts = &*stored;
    }
    bool incomplete = false;
    const float score = HealthScore(*counts, incomplete);
    if (incomplete)
        return kHealthUnknown;
    // DaysSinceLastScan gives -1 for an unreadable date, which is below 14, so it does not make
    // stored counts stale.
    if (stored && DaysSinceLastScan() >= kStaleDays)
        return kHealthUnknown;
    // The thresholds are exclusive. Two startup items score 200 and rate Good, four score 400 and
    // rate Fair, and eight score 800 and rate Poor. A score of exactly 100 still rates Very good.
    if (score > 700.0f)
        return kHealthPoor;
    if (score > 300.0f)
        return kHealthFair;
    if (score > 100.0f)
        return kHealthGood;
    return kHealthVeryGood;
}

std::wstring HealthPictureName(int status, bool smallPicture)
{
    return std::wstring(smallPicture ? L"IMG_PCSTATUSSMALL" : L"IMG_PCSTATUS") +
           HealthStatusStyleOf(status).pictureSuffix;
}

HealthDescription DescribeHealthStatus(bool smallPicture, const HealthCounts* counts)
{
    HealthDescription description;
    description.status = ComputeHealthStatus(counts);
    const HealthStatusStyle& style = HealthStatusStyleOf(description.status);
    description.name = style.name;
    description.text = GetText(style.textId);
    description.picture = HealthPictureName(description.status, smallPicture);
    description.colour = style.colour;
    return description;
}

std::wstring ReadLastScan()
{
    return ReadSettingString(nullptr, HKEY_LOCAL_MACHINE, L"lastScan", L"0");
}

int DaysSinceLastScan(std::wstring_view lastScan, const SYSTEMTIME& today)
{
    const std::optional<StoredDate> date = ParseStoredDate(lastScan);
    if (!date)
        return -1;
    // Subtracting day numbers counts calendar days: from 31-12-2012 to a today of 1 January 2013
    // is 1, whatever the hours.
    const long long days = DayNumber(today.wYear, today.wMonth, today.wDay) -
                           DayNumber(date->yearNumber, date->monthNumber, date->dayNumber);
    // A clock set back, or a value from another machine, must not read as
    // "-3 days ago" nor as "no scan".
    return days < 0 ? 0 : static_cast<int>(std::min<long long>(days, INT_MAX));
}

int DaysSinceLastScan()
{
    return DaysSinceLastScan(ReadLastScan(), LocalNow());
}

std::wstring FormatLastScanTime(std::wstring_view lastScan)
{
    const std::optional<StoredDate> date = ParseStoredDate(lastScan);
    const size_t space = lastScan.find(L' ');
    // A date with no time after a space gives no text here, though DaysSinceLastScan accepts it.
    if (!date || space == std::wstring_view::npos)
        return {};
    const std::vector<std::wstring_view> time = Split(lastScan.substr(space + 1), L':');
    if (time.size() != 3 || !AllDigits(time[0]) || !AllDigits(time[1]) || !AllDigits(time[2]))
        return {};
    std::wstring text(date->day);
    text += L' ';
    text += MonthAbbreviation(date->monthNumber);
    text += L' ';
    text += date->year;
    text += L", ";
    text += time[0];
    text += L':';
    text += time[1];
    text += L':';
    text += time[2];
    return text;
}

LastScanAge DescribeLastScanAge(int days)
{
    // Negative days, which DaysSinceLastScan returns for an unreadable date, read as no scan. Two
    // days or more fill the count into OV_DAYSAGO as NUM_DAYS.
    if (days < 0)
        return {GetText(L"OV_NOSCAN"), L"StatusUnknown", std::nullopt};
    if (days == 0)
        return {GetText(L"OV_TODAY"), L"StatusGood", RGB(245, 10, 10)};
    if (days == 1)
        return {GetText(L"YESTERDAY"), L"StatusFair", RGB(0, 128, 0)};
    return {GetText(L"OV_DAYSAGO", {{L"NUM_DAYS", days}}), L"StatusPoor", std::nullopt};
}
