/*
 * Checks how scan and repair results become registry statistics under a test brand's key. SetUp
 * switches the settings brand, deletes that brand's key in both hives and installs a fixed clock,
 * and TearDown undoes these steps in reverse order. Each test writes values, calls one recording
 * function and reads the values back.
 */
#include "logs/Statistics.h"
#include "config/Settings.h"
#include "base/Clock.h"
#include "common/FixedClock.h"
#include <gtest/gtest.h>

namespace {

class StatisticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSettingsBrand(L"KelvaneStatsBrand");
        Clean();
        SetClockForTesting(&FixedClock);
    }
    void TearDown() override
    {
        SetClockForTesting(nullptr);
        Clean();
        SetSettingsBrand(L"Velmark");
    }
    static void Clean()
    {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\KelvaneStatsBrand");
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\KelvaneStatsBrand");
    }
    // The default -99 tells a value that was never written apart from the 0 and -1 the tests
    // expect.
    static int Machine(const wchar_t* name, int dflt = -99) { return ReadSettingInt(HKEY_LOCAL_MACHINE, name, dflt); }
};

} // namespace

TEST_F(StatisticsTest, ScanStartStampsTheTimeAndEmptiesTheLastRepair)
{
    WriteSettingInt(HKEY_LOCAL_MACHINE, L"FixedComErrors", 3);
    WriteSettingInt(HKEY_LOCAL_MACHINE, L"FailedTypeLibrariesErrors", 2);
    WriteSettingInt(HKEY_LOCAL_MACHINE, L"fixed", 5);
    // The fixed clock makes the lastScan stamp exact, and the three values written above must come
    // back as 0.
    RecordScanStart();
    EXPECT_EQ(ReadSettingString(nullptr, HKEY_LOCAL_MACHINE, L"lastScan", L""), L"05-03-2013 14:07:09");
    EXPECT_EQ(Machine(L"FixedComErrors"), 0);
    EXPECT_EQ(Machine(L"FailedTypeLibrariesErrors"), 0);
    EXPECT_EQ(Machine(L"fixed"), 0);
}

TEST_F(StatisticsTest, ScanDoneWritesTotalsAndMarksAStoppedScan)
{
    ScanOutcome scan;
    // Bits 0 to 14 are set except bit 7, which gives 0x7F7F.
    scan.selectedMask = 0x7FFF & ~(1u << 7);
    scan.problemCounts[0] = 4;
    scan.problemCounts[5] = 2; // stopped while scanning help files
    scan.stopCategory = 5;
    WriteSettingInt(HKEY_LOCAL_MACHINE, L"lastfounderrors", 10);
    // errs gets this scan's total, 4 + 2 = 6, while lastfounderrors adds it to the stored 10 to
    // give 16. The category the scan stopped in holds the complement of its count, ~2 = -3.
    RecordScanDone(scan);
    EXPECT_EQ(Machine(L"errs"), 6);
    EXPECT_EQ(Machine(L"lastfounderrors"), 16);
    EXPECT_EQ(Machine(L"TotalComErrors"), 4);
    EXPECT_EQ(Machine(L"TotalUninstallErrors"), 0);
    EXPECT_EQ(Machine(L"TotalHelpFileErrors"), ~2);
    EXPECT_EQ(ReadTotalCounter(5), ~2);
    EXPECT_EQ(Machine(L"TotalWinStartUpErrors"), -1); // never reached
    EXPECT_EQ(Machine(L"TotalFilePathErrors"), -1);

    scan.stopCategory = -1;
    RecordScanDone(scan);
    EXPECT_EQ(Machine(L"TotalFilePathErrors"), -1); // not selected
    EXPECT_EQ(Machine(L"TotalHelpFileErrors"), 2);
}

TEST_F(StatisticsTest, RepairsAddUpAndClearResets)
{
    RepairOutcome first;
    first.fixed[2] = 3;
    first.failed[2] = 1;
    RecordRepairDone(first);
    RepairOutcome second;
    second.fixed[9] = 2;
    RecordRepairDone(second);
    // fixed and the per-category values hold only the second repair, while nFixed and the
    // machine's ErrorsFixed sum both repairs, 3 + 2 = 5.
    EXPECT_EQ(Machine(L"FixedEmtyRegKeyErrors"), 2);
    EXPECT_EQ(Machine(L"FixedFontErrors"), 0); // the last repair's counts only
    EXPECT_EQ(Machine(L"fixed"), 2);
    EXPECT_EQ(Machine(L"nFixed"), 5);
    EXPECT_EQ(Machine(L"ErrorsFixed"), 5);
    EXPECT_EQ(ReadSettingInt(HKEY_CURRENT_USER, L"ErrorsFixed", -1), 2);

    // After clearing, errs goes back to -1 while the counters go back to 0.
    ClearStatistics();
    EXPECT_EQ(Machine(L"errs"), -1);
    EXPECT_EQ(Machine(L"nFixed"), 0);
    EXPECT_EQ(Machine(L"lastfounderrors"), 0);
    EXPECT_EQ(Machine(L"TotalFontErrors"), 0);
    EXPECT_EQ(Machine(L"FixedEmtyRegKeyErrors"), 0);
}
