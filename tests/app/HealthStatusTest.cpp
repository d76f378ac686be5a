/*
 * Tests the system health rating: ComputeHealthStatus either reads the scan and repair statistics
 * stored under the settings key or rates live counts passed in, weighs each problem category, and
 * maps the score and the last scan's age to a status. The fixture points settings at a throwaway
 * brand and fixes the clock, so every registry write is removed and dates are measured from one
 * known day. Further tests cover DaysSinceLastScan, FormatLastScanTime, DescribeLastScanAge and
 * the style, text, picture and colour that DescribeHealthStatus returns.
 */
#include "app/HealthStatus.h"
#include "base/Clock.h"
#include "common/FixedClock.h"
#include "config/LocalizationKelvane.h"
#include "config/Settings.h"
#include "logs/Statistics.h"
#include <gtest/gtest.h>
#include <map>

// The fixed clock's date is 5 March 2013.
namespace {

class HealthStatusTest : public ::testing::Test {
protected:
    // The brand is switched first so every setting written by the test lands under
    // SOFTWARE\KelvaneHealthBrand; stale values from an earlier failed run are deleted before the
    // fixed clock is installed.
    void SetUp() override
    {
        SetSettingsBrand(L"KelvaneHealthBrand");
        Clean();
        SetClockForTesting(&FixedClock);
    }
    // Undoes SetUp in reverse: the real clock is restored, the test keys are deleted and the brand
    // is set back to Velmark.
    void TearDown() override
    {
        SetClockForTesting(nullptr);
        Clean();
        SetSettingsBrand(L"Velmark");
    }
    static void Clean()
    {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\KelvaneHealthBrand");
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\KelvaneHealthBrand");
    }
    // Machine writes an integer setting under HKEY_LOCAL_MACHINE, and LastScan writes the stored
    // last scan date there as text.
    static void Machine(const std::wstring& name, int value) { WriteSettingInt(HKEY_LOCAL_MACHINE, name.c_str(), value); }
    static void LastScan(const wchar_t* text) { WriteSettingString(nullptr, HKEY_LOCAL_MACHINE, L"lastScan", text); }
};

// One stored-statistics scenario: the overall found and fixed counters, per-category totals and
// fixed counts, the last scan date (nullptr leaves it unwritten) and the status expected.
struct StoredCase {
    const char* what;
    int errs, fixed;
    std::map<int, std::pair<int, int>> categories; // category: total, fixed (others: 0, 0)
    const wchar_t* lastScan;
    int status;
};

} // namespace

TEST_F(HealthStatusTest, StoredStatisticsRateTheSystem)
{
    const wchar_t* threeDaysAgo = L"02-03-2013 09:00:00";
    // The cases pin the thresholds: a score of 100 or less is VeryGood, up to 300 is Good, up to
    // 700 is Fair, and above that is Poor. Category 6 weighs 100 each, so 8 items give 800 and
    // Poor; category 10 weighs 5, so 61 give 305 and Fair; category 3 weighs a tenth, so 1000 give
    // 100. A category total of -1 makes the rating Unknown except in category 7, whose count is
    // never weighed. A scan 13 days old is rated, while one 14 days old is stale and Unknown.
    const StoredCase cases[] = {
        {"more fixed than found: no scan to rate", 10, 12, {}, threeDaysAgo, kHealthUnknown},
        {"nothing stored at all", -1, 0, {}, nullptr, kHealthUnknown},
        {"150 uninstall entries, 3 days ago", 150, 0, {{1, {150, 0}}}, threeDaysAgo, kHealthGood},
        {"8 startup items (score 800)", 8, 0, {{6, {8, 0}}}, threeDaysAgo, kHealthPoor},
        {"clean, 13 days ago", 0, 0, {}, L"20-02-2013 23:59:59", kHealthVeryGood},
        {"clean, 14 days ago: stale", 0, 0, {}, L"19-02-2013 00:00:00", kHealthUnknown},
        {"a category never scanned", 0, 0, {{2, {-1, 0}}}, threeDaysAgo, kHealthUnknown},
        {"file and path references never scanned", 0, 0, {{7, {-1, 0}}}, threeDaysAgo, kHealthVeryGood},
        {"file and path references weigh nothing", 5000, 0, {{7, {5000, 0}}}, threeDaysAgo, kHealthVeryGood},
        {"a scan stopped in help files", 2, 0, {{5, {~2, 0}}}, threeDaysAgo, kHealthUnknown},
        {"score exactly 100", 1, 0, {{0, {1, 0}}}, threeDaysAgo, kHealthVeryGood},
        {"score just above 100", 2, 0, {{0, {1, 0}}, {8, {1, 0}}}, threeDaysAgo, kHealthGood},
        {"score exactly 300", 3, 0, {{12, {3, 0}}}, threeDaysAgo, kHealthGood},
        {"score exactly 700", 7, 0, {{14, {7, 0}}}, threeDaysAgo, kHealthFair},
        {"tenth weights: 1000 shared DLLs make 100", 1000, 0, {{3, {1000, 0}}}, threeDaysAgo, kHealthVeryGood},
        {"file associations weigh 5", 61, 0, {{10, {61, 0}}}, threeDaysAgo, kHealthFair},
        {"what the repair fixed no longer counts", 9, 8, {{6, {9, 8}}}, threeDaysAgo, kHealthVeryGood},
        {"scanned today", 8, 0, {{6, {8, 0}}}, L"05-03-2013 08:00:00", kHealthPoor},
        {"a date after today counts as today", 8, 0, {{6, {8, 0}}}, L"01-01-2020 08:00:00", kHealthPoor},
        // The age cannot be told: the counts still rate the system.
        {"an unreadable last scan date", 8, 0, {{6, {8, 0}}}, L"yesterday", kHealthPoor},
    };
    // Each case starts from an empty key and writes the overall counters plus a Total and a Fixed
    // value for every category, zero unless the case names it, so the stored set is always
    // complete.
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.what);
        Clean();
        Machine(L"errs", c.errs);
        Machine(L"fixed", c.fixed);
        for (int category = 0; category < kProblemCategoryCount; ++category) {
            const auto it = c.categories.find(category);
            Machine(std::wstring(L"Total") + StatisticsCategoryName(category), it == c.categories.end() ? 0 : it->second.first);
            Machine(std::wstring(L"Fixed") + StatisticsCategoryName(category), it == c.categories.end() ? 0 : it->second.second);
        }
        // Erasing everything just written leaves no counters at all, which is the "nothing stored"
        // case.
        if (c.errs < 0) // nothing stored: not even the counters
            Clean();
        if (c.lastScan)
            LastScan(c.lastScan);
        EXPECT_EQ(ComputeHealthStatus(), c.status);
    }
}

// Live counts are rated on their own: the stored date from 2012 would make a stored rating stale,
// yet it has no effect here.
TEST_F(HealthStatusTest, LiveCountsRateWithoutTheStoredAge)
{
    LastScan(L"01-01-2012 08:00:00"); // long stale, and not asked for
    HealthCounts counts{};
    EXPECT_EQ(ComputeHealthStatus(&counts), kHealthVeryGood);
    counts[REGPROBLEM_FILE_PATH] = -1;
    // A never-scanned file and path category still rates VeryGood, because that category is not
    // weighed.
    EXPECT_EQ(ComputeHealthStatus(&counts), kHealthVeryGood);
    counts[REGPROBLEM_COM] = 5;
    EXPECT_EQ(ComputeHealthStatus(&counts), kHealthFair);
    counts[REGPROBLEM_TYPELIB] = -1; // not part of the scan
    // Once any weighed category is -1, the whole rating drops to Unknown.
    EXPECT_EQ(ComputeHealthStatus(&counts), kHealthUnknown);

    bool incomplete = false;
    // The bitwise complement marks a category whose scan stopped: HealthScore still returns a
    // total, here 800 together with the 5 COM problems, and reports the stop through incomplete.
    counts[REGPROBLEM_TYPELIB] = ~3;
    EXPECT_FLOAT_EQ(HealthScore(counts, incomplete), 800.0f);
    EXPECT_TRUE(incomplete);
}

TEST_F(HealthStatusTest, WhatTheScanAndRepairRecordIsRated)
{
    // The record is made in the order a real run would make it: scan start, then scan results,
    // then repair results.
    RecordScanStart();
    ScanOutcome scan;
    // The file and path category is left out of the selection, and 8 startup items alone score
    // 800, so the scan rates Poor.
    scan.selectedMask = kAllCategoriesMask & ~(1u << REGPROBLEM_FILE_PATH);
    scan.problemCounts[REGPROBLEM_STARTUP] = 8;
    scan.problemCounts[REGPROBLEM_UNINSTALL] = 40;
    RecordScanDone(scan);
    EXPECT_EQ(ComputeHealthStatus(), kHealthPoor);

    RepairOutcome repair;
    // After the repair only one startup item remains, scoring 100, and all 40 uninstall entries
    // are fixed, so the system rates VeryGood.
    repair.fixed[REGPROBLEM_STARTUP] = 7; // one startup item unticked
    repair.failed[REGPROBLEM_STARTUP] = 1;
    repair.fixed[REGPROBLEM_UNINSTALL] = 40;
    RecordRepairDone(repair);
    EXPECT_EQ(ComputeHealthStatus(), kHealthVeryGood);

    // Clearing the statistics removes everything the rating is built from, so the status returns
    // to Unknown.
    ClearStatistics();
    EXPECT_EQ(ComputeHealthStatus(), kHealthUnknown);
}

TEST_F(HealthStatusTest, DescriptionNamesStyleTextPictureAndColour)
{
    HealthCounts counts{};
    counts[REGPROBLEM_COM] = 5;
    // Five COM problems rate Fair; the large form gives the Fair style name, its picture and its
    // colour, with the text taken from the language file.
    const HealthDescription big = DescribeHealthStatus(false, &counts);
    EXPECT_EQ(big.status, kHealthFair);
    EXPECT_EQ(big.name, L"StatusFair");
    EXPECT_EQ(big.picture, L"IMG_PCSTATUS_FAIR");
    EXPECT_EQ(big.colour, RGB(234, 183, 0));
    EXPECT_EQ(big.text, GetText(L"FAIR"));
    EXPECT_EQ(big.text.find(L'|'), std::wstring::npos) << "the text is missing from the language file";

    // With no counts passed in and nothing stored, the small form describes Unknown and uses the
    // small picture set.
    const HealthDescription small = DescribeHealthStatus(true);
    EXPECT_EQ(small.status, kHealthUnknown);
    EXPECT_EQ(small.picture, L"IMG_PCSTATUSSMALL_UNKNOWN");
    EXPECT_EQ(small.colour, RGB(134, 134, 134));
    EXPECT_EQ(HealthPictureName(kHealthVeryGood, true), L"IMG_PCSTATUSSMALL_VGOOD");
    EXPECT_EQ(HealthPictureName(kHealthPoor, false), L"IMG_PCSTATUS_POOR");
    // Every status's text id must resolve in the language file; a missing text comes back
    // containing '|'.
    for (int status = 0; status < kHealthStatusCount; ++status)
        EXPECT_EQ(GetText(HealthStatusStyleOf(status).textId).find(L'|'), std::wstring::npos) << status;
}

// Stored dates are day-month-year with an optional time, measured against the fixed clock's 5
// March 2013.
TEST(LastScanDate, DaysSinceTheStoredDate)
{
    // From 28-02-2012 to 28-02-2013 is 366 days because 2012 has 29 February, and five more days
    // reach 5 March, which makes 371. Dates after today count as 0, and anything that is not a
    // valid date, including one with a leading space, gives -1.
    const struct {
        const wchar_t* lastScan;
        int days;
    } cases[] = {
        {L"05-03-2013 14:22:10", 0},
        {L"04-03-2013 23:59:59", 1},
        {L"20-02-2013 10:00:00", 13},
        {L"19-02-2013 10:00:00", 14},
        {L"28-02-2012 10:00:00", 371}, // over a leap day
        {L"5-3-2013 1:2:3", 0},
        {L"05-03-2013", 0},            // the time is not needed
        {L"06-03-2013 00:00:00", 0},   // tomorrow: today
        {L"01-01-2099 00:00:00", 0},
        {L"0", -1},
        {L"", -1},
        {L"yesterday", -1},
        {L"31-02-2013 10:00:00", -1},
        {L"05-13-2013 10:00:00", -1},
        {L"00-03-2013 10:00:00", -1},
        {L"05-03 10:00:00", -1},
        {L"05-03-2013-7 10:00:00", -1},
        {L"-5-03-2013 10:00:00", -1},
        {L"05--2013 10:00:00", -1},
        {L"O5-03-2013 10:00:00", -1},
        {L"05-03-99999999 10:00:00", -1},
        {L" 05-03-2013", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DaysSinceLastScan(c.lastScan, FixedClock()), c.days) << testing::PrintToString(std::wstring(c.lastScan));
}

// Formatting needs a date and a full three-part time; the month becomes its abbreviation and the
// other numbers are copied without padding, so "5-12-2013 4:2:1" reads "5 Dec 2013, 4:2:1".
// Anything else gives an empty string.
TEST(LastScanDate, ShownWithTheMonthsAbbreviationAndTheNumbersAsStored)
{
    const struct {
        const wchar_t* lastScan;
        const wchar_t* shown;
    } cases[] = {
        {L"05-03-2013 14:22:10", L"05 Mar 2013, 14:22:10"},
        {L"5-12-2013 4:2:1", L"5 Dec 2013, 4:2:1"},
        {L"31-01-2014 00:00:00", L"31 Jan 2014, 00:00:00"},
        {L"0", L""},
        {L"05-03-2013", L""},
        {L"05-03-2013 14:22", L""},
        {L"05-13-2013 14:22:10", L""},
        {L"05-03-2013 14:x:10", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatLastScanTime(c.lastScan), c.shown) << testing::PrintToString(std::wstring(c.lastScan));
}

// With -1 there is no scan to describe: the no-scan text, the Unknown style and a zero colour.
// Twelve days gives the Poor style, with the count filled into the text and no '|' left over.
TEST(LastScanDate, AgeTextsStylesAndColours)
{
    const LastScanAge none = DescribeLastScanAge(-1);
    EXPECT_EQ(none.text, GetText(L"OV_NOSCAN"));
    EXPECT_EQ(none.style, L"StatusUnknown");
    EXPECT_FALSE(none.colour);
    const LastScanAge today = DescribeLastScanAge(0);
    EXPECT_EQ(today.style, L"StatusGood");
    EXPECT_EQ(today.colour, RGB(245, 10, 10));
    const LastScanAge yesterday = DescribeLastScanAge(1);
    EXPECT_EQ(yesterday.text, GetText(L"YESTERDAY"));
    EXPECT_EQ(yesterday.colour, RGB(0, 128, 0));
    const LastScanAge old = DescribeLastScanAge(12);
    EXPECT_EQ(old.style, L"StatusPoor");
    EXPECT_NE(old.text.find(L"12"), std::wstring::npos) << testing::PrintToString(old.text);
    EXPECT_EQ(old.text.find(L'|'), std::wstring::npos);
}
