/*
 * Checks the scan log's text files in a scratch LOGS folder: file names taken from the clock, the
 * exact text of scan and repair entries, one very long line among many short ones, a folder that
 * cannot be used, and the OS description. A replaceable clock function fixes the time, so file
 * names and timestamps are known in advance. TearDown always closes the log and restores the real
 * clock.
 */
#include "logs/ScanLog.h"
#include "logs/LineBufferPool.h"
#include "base/Clock.h"
#include "base/Text.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"
#include <gtest/gtest.h>

namespace {

// The time TestClock returns; each test sets it before opening a log.
SYSTEMTIME g_now;
SYSTEMTIME TestClock()
{
    return g_now;
}

SYSTEMTIME At(int day, int hour, int minute, int second)
{
    SYSTEMTIME t{};
    t.wYear = 2013;
    t.wMonth = 3;
    t.wDay = static_cast<WORD>(day);
    // wDayOfWeek counts from Sunday as 0; day 5 gives (5 + 4) % 7 = 2, a Tuesday, which matches
    // the expected timestamp text.
    t.wDayOfWeek = static_cast<WORD>((day + 4) % 7); // 1 March 2013 was a Friday
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    return t;
}

class ScanLogTest : public ::testing::Test {
protected:
    ScratchDir dir{L"ScanLog"};
    void SetUp() override
    {
        // Each test writes into its own scratch folder.
        SetScanLogFolder(dir.Path() + L"\\LOGS");
        SetClockForTesting(&TestClock);
    }
    void TearDown() override
    {
        CloseLog();
        SetClockForTesting(nullptr);
    }
};

// The separator line written between sections.
const std::wstring kDashes(76, L'-');

} // namespace

TEST_F(ScanLogTest, FileNameFollowsTheClock)
{
    // The hour stays in 24-hour form while the AM/PM part follows it: hour 14 gives PM and hour 9
    // gives AM.
    EXPECT_EQ(ScanLogFileName(At(5, 14, 7, 9)), L"LOGS_03_05_2013_14_07_09_PM.log");
    EXPECT_EQ(ScanLogFileName(At(5, 9, 0, 0)), L"LOGS_03_05_2013_09_00_00_AM.log");
}

TEST_F(ScanLogTest, ScanAndRepairEntriesAreWrittenExactly)
{
    g_now = At(5, 14, 7, 9);
    ASSERT_TRUE(OpenScanLog());
    WriteLogHeader(L"1.0.0");
    WriteScanStartEntry();
    WriteCategoryScanStartEntry(L"Font Entries", L"Font Entries");
    WriteProblemFoundEntry(L"000001: problem\r\nKey: HKEY_LOCAL_MACHINE\\X\r\nMsgID: l-02");
    WriteCategoryScanEndEntry(L"Font Entries", L"Font Entries", 1);
    CloseLog();

    const std::wstring file = dir.Path() + L"\\LOGS\\LOGS_03_05_2013_14_07_09_PM.log";
    const std::wstring when = L"Tuesday, March 05, 2013 14:07:09";
    // The text starts with a byte-order mark, which only this test, the one that writes the
    // header, expects.
    std::wstring expected = L"\uFEFFRegistry Cleaner - Version 1.0.0\r\n"
                            L"Running on: " + OsDescription() + L"\r\n"
                            L"\r\n" + kDashes + L"\r\n"
                            L"\r\n" + kDashes + L"\r\n"
                            L"Scan Started on: " + when + L"\r\n"
                            L"\r\n" + kDashes + L"\r\n"
                            L"Starting scan Font Entries (Font Entries) at " + when + L"\r\n\r\n"
                            L"000001: problem\r\nKey: HKEY_LOCAL_MACHINE\\X\r\nMsgID: l-02\r\n"
                            L"\r\n"
                            L"Ended scan Font Entries (Font Entries) at " + when + L"\r\n\r\n"
                            L"Errors Found: 1\r\n\r\n";
    EXPECT_EQ(ReadUtf16File(file), expected);

    // The repair reopens the last file of this run and appends.
    ASSERT_TRUE(OpenLogFile());
    // OpenLogFile reopens the same file instead of naming a new one; the clock is unchanged, so
    // the timestamps match.
    WriteRepairStartEntry();
    WriteCategoryRepairStartEntry(L"Font Entries", L"Font Entries");
    WriteCategoryRepairEndEntry(L"Font Entries", L"Font Entries", 1, 1);
    WriteRepairEndEntry(1, 1);
    CloseLog();
    expected += L"\r\n" + kDashes + L"\r\n"
                L"Repairs Started on: " + when + L"\r\n"
                L"\r\n" + kDashes + L"\r\n"
                L"Starting repair Font Entries (Font Entries) at " + when + L"\r\n\r\n"
                L"Ended repairing Font Entries (Font Entries) at " + when + L"\r\n\r\n"
                L"Errors Found: 1\r\nErorrs Fixed: 1\r\n\r\n"
                L"\r\n" + kDashes + L"\r\n"
                L"Repairs Completed on: " + when + L"\r\nTotal Errors Found: 1\r\nTotal Errors Resolved: 1\r\n";
    EXPECT_EQ(ReadUtf16File(file), expected);
}

TEST_F(ScanLogTest, TwoScansGiveTwoFilesAndLongLinesArriveWhole)
{
    g_now = At(5, 14, 7, 9);
    ASSERT_TRUE(OpenScanLog());
    std::wstring longLine(100000, L'x');
    // The long line is written without a line break and each short line with one, 10 + 2 = 12
    // characters.
    WriteLogLine(longLine, false);
    for (int i = 0; i < 5000; ++i)
        WriteLogLine(L"short line", true);
    CloseLog();
    // One second later gives a different file name, so the second scan gets its own file.
    g_now = At(5, 14, 7, 10);
    ASSERT_TRUE(OpenScanLog());
    WriteLogLine(L"second", false);
    CloseLog();

    std::wstring first = ReadUtf16File(dir.Path() + L"\\LOGS\\LOGS_03_05_2013_14_07_09_PM.log");
    // 100000 + 5000 × 12 = 160000 characters, with no byte-order mark because no header was
    // written.
    EXPECT_EQ(first.size(), 100000u + 5000u * 12u);
    EXPECT_EQ(first.substr(0, 100000), longLine);
    EXPECT_EQ(ReadUtf16File(dir.Path() + L"\\LOGS\\LOGS_03_05_2013_14_07_10_PM.log"), L"second");
    // More than 5000 lines were written, yet the pool holds fewer than 64 blocks.
    EXPECT_LT(LogLinePool().BlockCount(), 64u); // blocks are recycled
}

TEST_F(ScanLogTest, AFileThatCannotBeOpenedDisablesTheLog)
{
    // The drive does not exist, so opening fails and later writes do nothing.
    SetScanLogFolder(L"Q:\\no drive");
    EXPECT_FALSE(OpenScanLog());
    EXPECT_FALSE(IsLogOpen());
    WriteLogHeader(L"1.0.0"); // silently nothing
    CloseLog();
}

TEST(OsDescription, NamesFollowTheVersion)
{
    // The arguments are major version, minor version, workstation flag, service pack text and bit
    // width; a version above the known ones gets the "better than Win7" text, one below them a
    // plain Unknown, and server flags pick the server names for the same numbers.
    EXPECT_EQ(DescribeWindows(6, 1, true, L"Service Pack 1", 64), L"64-bit Windows 7 with Service Pack 1");
    EXPECT_EQ(DescribeWindows(6, 2, true, L"", 32),
              L"Unknown (better than Win7) 32-bit - Major=6, Minor=2, Workstation=yes");
    EXPECT_EQ(DescribeWindows(5, 2, true, L"", 64), L"Unknown 64-bit - Major=5, Minor=2, Workstation=yes");
    EXPECT_EQ(DescribeWindows(5, 2, false, L"Service Pack 2", 32), L"32-bit Windows Server 2003 with Service Pack 2");
    EXPECT_EQ(DescribeWindows(6, 0, false, L"", 64), L"64-bit Windows Server 2008");
    EXPECT_EQ(DescribeWindows(6, 1, false, L"", 64), L"64-bit Windows Server 2008 R2");
    EXPECT_EQ(DescribeWindows(5, 1, true, L"", 32), L"32-bit Windows XP");
    // This 64-bit program reports a 64-bit Windows.
    EXPECT_EQ(OsDescription().rfind(L"64-bit", 0) == 0 || OsDescription().find(L" 64-bit ") != std::wstring::npos,
              true)
        << OsDescription();
}
