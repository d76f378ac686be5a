// The log details page over a scratch log folder and the real scan log.
#include "ListsTestSupport.h"
#include "ui/SetLogDetailsPage.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include "logs/ScanLog.h"
#include "dialogs/SetLogDetailsPageIds.h"
#include <gtest/gtest.h>

namespace {

// Each test points the scan log folder at LOGS inside a fresh scratch folder and the
// installation's data folder at the scratch folder itself, then puts both back in TearDown.
class LogDetailsPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before redirecting, so TearDown can restore the folder that later tests and the
        // program expect.
        m_logFolder = ScanLogFolder();
        SetScanLogFolder(Logs());
        // std::exchange sets the scratch path and returns the previous data folder in one step;
        // the folder button falls back to this path when LOGS is missing.
        m_dataFolder = std::exchange(Installation().DataFolder, dir.Path());
    }
    void TearDown() override
    {
        // The scan log is closed first, because one test leaves it open, and only then are the
        // folders restored.
        CloseLog();
        SetScanLogFolder(m_logFolder);
        Installation().DataFolder = m_dataFolder;
    }

    std::wstring Logs() const { return dir.Path() + L"\\LOGS"; }
    // Creates a file under LOGS with the given bytes and returns its full path; the default
    // content keeps the file non-empty, which it needs in order to be listed.
    std::wstring Log(const std::wstring& name, const std::string& content = "log") const
    {
        return dir.CreateFile(L"LOGS\\" + name, content);
    }
    HWND List() const { return ::GetDlgItem(page.Handle(), IDC_LD_LIST); }
    // Reads the file-name column (1) of every row and sorts the names, so comparisons do not
    // depend on the order in which the page lists rows.
    std::vector<std::wstring> ListedFiles() const
    {
        std::vector<std::wstring> out;
        for (int row = 0; row < RowCount(List()); ++row)
            out.push_back(CellText(List(), row, 1));
        std::sort(out.begin(), out.end());
        return out;
    }
    // Linear search on column 1; returns -1 when the file is not listed.
    int RowOf(const std::wstring& file) const
    {
        for (int row = 0; row < RowCount(List()); ++row)
            if (CellText(List(), row, 1) == file)
                return row;
        return -1;
    }

    // Declaration order matters: the scratch folder is built first and destroyed last, the host
    // exists before the window takes its handle, and the page is destroyed first.
    ScratchDir dir{L"ListsLogs"};
    RecordedShell shell;
    PageHost host;
    StandInMainWindow window{host.Handle()};
    CSetLogDetailsPage page;

private:
    std::wstring m_logFolder;
    std::wstring m_dataFolder;
};

} // namespace

// A name gives a row only when it splits into seven underscore parts after an optional LOGS_
// prefix, matched regardless of case; the hour is shown as written, so "14" with PM stays
// 14:07:09, and names with eight parts or three parts are rejected.
TEST(LogFileName, OnlyNamesOfSevenPartsMakeARow)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* dateTime; // null: no row
    };
    for (const Case& c : {
             Case{L"LOGS_03_05_2013_14_07_09_PM.log", L"03-05-2013, 14:07:09"},
             Case{L"logs_12_31_2026_00_00_01_AM.log", L"12-31-2026, 00:00:01"},
             Case{L"03_05_2013_14_07_09_PM.log", L"03-05-2013, 14:07:09"}, // seven parts without the prefix
             Case{L"LOGS_03_05_2013_14_07_09_PM_copy.log", nullptr},
             Case{L"LOGS_03_05_2013.log", nullptr},
             Case{L"LOGS_notes.txt", nullptr},
             Case{L"readme.txt", nullptr},
         }) {
        LogFileRow row;
        // Streaming the name identifies which case failed.
        EXPECT_EQ(LogFileRowFromName(c.name, row), c.dateTime != nullptr) << ToUtf8(c.name);
        if (c.dateTime) {
            EXPECT_EQ(row.dateTime, c.dateTime);
            EXPECT_EQ(row.fileName, c.name);
        }
    }
}

TEST_F(LogDetailsPageTest, ListsTheLogsAndOpensOneInNotepad)
{
    // Of six entries only two qualify: the name with an extra part, the .txt name, the empty file
    // and the directory named like a log are each left out.
    Log(L"LOGS_03_05_2013_14_07_09_PM.log");
    Log(L"LOGS_11_20_2026_09_15_00_AM.log");
    Log(L"LOGS_01_02_2026_10_11_12_AM_extra.log");
    Log(L"LOGS_notes.txt");
    Log(L"LOGS_04_05_2013_14_07_09_PM.log", ""); // empty
    dir.CreateDir(L"LOGS\\LOGS_05_05_2013_14_07_09_PM.log");
    host.Show(page);
    EXPECT_EQ(ListedFiles(), (std::vector<std::wstring>{L"LOGS_03_05_2013_14_07_09_PM.log",
                                                        L"LOGS_11_20_2026_09_15_00_AM.log"}));
    // Column 0 shows the date and time derived from the name.
    EXPECT_EQ(CellText(List(), RowOf(L"LOGS_03_05_2013_14_07_09_PM.log"), 0), L"03-05-2013, 14:07:09");
    CheckAndShoot(page.Handle(), L"log-details", L"two-logs");

    // A double-click opens the file with notepad.exe, passing its full path in quotes so spaces in
    // the scratch path survive.
    DoubleClickRow(List(), RowOf(L"LOGS_11_20_2026_09_15_00_AM.log"));
    ASSERT_EQ(shell.launches.size(), 1u);
    EXPECT_EQ(shell.launches[0].verb, L"open");
    EXPECT_EQ(shell.launches[0].program, L"notepad.exe");
    EXPECT_EQ(shell.launches[0].parameters, L"\"" + Logs() + L"\\LOGS_11_20_2026_09_15_00_AM.log\"");
}

// The recorded shell answers Yes by default, so one click gives the confirmation and then the
// success message, and only the unselected file remains on disk and in the list.
TEST_F(LogDetailsPageTest, DeletesTheSelectedRows)
{
    for (const wchar_t* name : {L"LOGS_01_01_2026_10_00_00_AM.log", L"LOGS_01_02_2026_10_00_00_AM.log",
                                L"LOGS_01_03_2026_10_00_00_AM.log"})
        Log(name);
    host.Show(page);
    SelectRows(List(), {RowOf(L"LOGS_01_01_2026_10_00_00_AM.log"), RowOf(L"LOGS_01_03_2026_10_00_00_AM.log")});
    CheckAndShoot(page.Handle(), L"log-details", L"two-selected");
    uitest::Click(::GetDlgItem(page.Handle(), IDC_LD_DELETE));
    ASSERT_EQ(shell.messages.size(), 2u);
    EXPECT_EQ(shell.messages[0].text, GetText(L"LD_CONFIRM"));
    EXPECT_EQ(shell.messages[1].text, GetText(L"LD_SUCCESS"));
    EXPECT_EQ(ListedFiles(), (std::vector<std::wstring>{L"LOGS_01_02_2026_10_00_00_AM.log"}));
    // Checks the disk as well, not only the list.
    EXPECT_EQ(ListLogFiles(Logs()).size(), 1u);

    // No is no.
    SelectRows(List(), {0});
    // Queueing IDNO answers the confirmation with No, so only that one message is added and no
    // file is removed.
    shell.answers = {IDNO};
    uitest::Click(::GetDlgItem(page.Handle(), IDC_LD_DELETE));
    EXPECT_EQ(ListLogFiles(Logs()).size(), 1u);
    EXPECT_EQ(shell.messages.size(), 3u);
}

// Two refusals are told apart: no rows at all, then rows with none selected; each click shows
// exactly one message and asks nothing.
TEST_F(LogDetailsPageTest, WithoutRowsOrSelectionDeleteSaysSo)
{
    host.Show(page);
    uitest::Click(::GetDlgItem(page.Handle(), IDC_LD_DELETE));
    EXPECT_EQ(shell.LastMessage(), GetText(L"LD_NOITEMS"));
    CheckAndShoot(page.Handle(), L"log-details", L"empty");
    Log(L"LOGS_01_01_2026_10_00_00_AM.log");
    // Refill reloads the list from disk and picks up the file written after the page was shown.
    page.Refill();
    SelectRows(List(), {});
    uitest::Click(::GetDlgItem(page.Handle(), IDC_LD_DELETE));
    EXPECT_EQ(shell.LastMessage(), GetText(L"LD_SELECTONE"));
    EXPECT_EQ(shell.messages.size(), 2u);
}

// The open scan log's file lies in the same LOGS folder. It must stay readable by others while it
// is written, and deleting it together with an old log removes the old one and names the current
// one after a blank line.
TEST_F(LogDetailsPageTest, TheLogBeingWrittenCanBeReadAndIsNamedWhenItCannotBeDeleted)
{
    const std::wstring old = Log(L"LOGS_01_01_2026_10_00_00_AM.log");
    ASSERT_TRUE(OpenScanLog());
    WriteLogLine(L"a line of the running scan");
    const std::wstring current = LastLogFileName();
    // The line may reach the file later, so the test waits until the file has bytes before opening
    // it.
    ASSERT_TRUE(uitest::WaitUntil([&] { return !ReadFileBytes(current).empty(); }));
    // What Notepad does: read the file while the scan writes it.
    UniqueHandle reader(::CreateFileW(current.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    // Sharing both read and write is what lets an outside reader open the file while the log holds
    // it.
    EXPECT_TRUE(reader) << ::GetLastError();
    // Closed at once so that this handle does not itself block the delete below.
    reader.reset();

    host.Show(page);
    // Only the name after the last backslash, as the list and the message show it.
    const std::wstring currentName = current.substr(current.rfind(L'\\') + 1);
    ASSERT_EQ(RowCount(List()), 2);
    SelectRows(List(), {0, 1});
    uitest::Click(::GetDlgItem(page.Handle(), IDC_LD_DELETE));
    ASSERT_EQ(shell.messages.size(), 2u);
    EXPECT_EQ(shell.messages[1].text, GetText(L"LD_NOTDELETED") + L"\n\n" + currentName);
    EXPECT_EQ(ListedFiles(), (std::vector<std::wstring>{currentName}));
    EXPECT_EQ(::GetFileAttributesW(old.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The first click opens LOGS while it exists; after LOGS is deleted, the second click opens the
// data folder set in SetUp.
TEST_F(LogDetailsPageTest, GoToFolderOpensTheLogsOrElseTheDataFolder)
{
    Log(L"LOGS_01_01_2026_10_00_00_AM.log");
    host.Show(page);
    uitest::Click(::GetDlgItem(page.Handle(), IDC_LD_OPEN_FOLDER));
    DeleteTree(Logs());
    uitest::Click(::GetDlgItem(page.Handle(), IDC_LD_OPEN_FOLDER));
    ASSERT_EQ(shell.launches.size(), 2u);
    for (const Launch& launch : shell.launches) {
        // The verb here is "Open", unlike the lower-case "open" used for files.
        EXPECT_EQ(launch.verb, L"Open");
        EXPECT_EQ(launch.program, L"explorer.exe");
    }
    EXPECT_EQ(shell.launches[0].parameters, L"\"" + Logs() + L"\"");
    EXPECT_EQ(shell.launches[1].parameters, L"\"" + dir.Path() + L"\"");
}

// Home then Shift+Down selects both rows; Tab moves from the list to the folder button and then to
// the delete button, and Space presses it; with the default Yes answer both files are deleted and
// the success message shows.
TEST_F(LogDetailsPageTest, KeyboardAlone)
{
    Log(L"LOGS_01_01_2026_10_00_00_AM.log");
    Log(L"LOGS_01_02_2026_10_00_00_AM.log");
    host.Show(page);
    ::SetFocus(List());
    uitest::PressKey(VK_HOME);
    uitest::PressKey(VK_DOWN, uitest::kShift); // both rows
    EXPECT_EQ(ListView_GetSelectedCount(List()), 2u);
    uitest::PressKey(VK_TAB);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(page.Handle(), IDC_LD_OPEN_FOLDER));
    uitest::PressKey(VK_TAB);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(page.Handle(), IDC_LD_DELETE));
    CheckAndShoot(page.Handle(), L"log-details", L"keyboard-focus");
    uitest::PressKey(VK_SPACE);
    EXPECT_EQ(RowCount(List()), 0);
    EXPECT_EQ(shell.LastMessage(), GetText(L"LD_SUCCESS"));
}
