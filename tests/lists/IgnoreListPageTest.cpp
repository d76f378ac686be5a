// The ignore list page and its add-item dialog over the real list file; an
// entry added here hides its problem from the shipped program's next scan.
#include "ListsTestSupport.h"
#include "CliProcess.h"
#include "JsonValue.h"
#include "ui/AddRegItemDlg.h"
#include "ui/SetIgnoreListPage.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"
#include "base/FileSystem.h"
#include "config/LocalizationKelvane.h"
#include "exclusions/ExclusionLists.h"
#include "dialogs/AddRegItemDlgIds.h"
#include "dialogs/SetIgnoreListPageIds.h"
#include <gtest/gtest.h>

namespace {

// The data folder of the installed console program (its brand and name).
const std::wstring kProgramDataFolder = L"C:\\ProgramData\\Velmark\\Kelvane";
// The registry path under HKLM where the end-to-end test plants a key for the scan to report.
constexpr wchar_t kAppPaths[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";

// SetUp points the user list at the scratch directory, and TearDown puts it back there. TearDown
// also clears any read-only flag left on the list file and reloads the lists, so no test's list
// leaks into the next.
class IgnoreListPageTest : public ::testing::Test {
protected:
    void SetUp() override { UseDataFolder(dir.Path()); }
    void TearDown() override
    {
        ::SetFileAttributesW(ListFile().c_str(), FILE_ATTRIBUTE_NORMAL);
        SetExclusionListFolders(dir.Path(), dir.Path());
        LoadExclusionLists();
    }

    void UseDataFolder(const std::wstring& folder)
    {
        // The program's own list folder is the scratch Program subfolder and the user folder is
        // the one given. Reloading makes the in-memory lists follow the new folders.
        SetExclusionListFolders(dir.Path() + L"\\Program", folder);
        LoadExclusionLists();
    }
    // The path comes from the loaded configuration, so it follows the last UseDataFolder call.
    std::wstring ListFile() const { return UserIgnoreListPath(); }
    // The user's file with these records, then loaded.
    void WriteList(const std::vector<ExclusionEntry>& entries)
    {
        // Writes ignore.wls in the scratch directory. It is the user's list only while the user
        // folder is that directory, as it is after SetUp.
        dir.CreateFile(L"ignore.wls", FormatUserExclusionListFile(entries));
        LoadExclusionLists();
    }
    HWND List() const { return ::GetDlgItem(page.Handle(), IDC_IG_LIST); }
    // Pairs of (category, text) in display order. The category is read from each row's item data
    // and the text from column 1.
    std::vector<std::pair<int, std::wstring>> Rows() const
    {
        std::vector<std::pair<int, std::wstring>> rows;
        for (int row = 0; row < RowCount(List()); ++row) {
            LVITEMW item{};
            item.mask = LVIF_PARAM;
            item.iItem = row;
            ListView_GetItem(List(), &item);
            rows.emplace_back(static_cast<int>(item.lParam), CellText(List(), row, 1));
        }
        return rows;
    }
    void Tick(int row) const
    {
        // Ticks the row's check box. The pump lets the page handle the change before the next
        // step.
        ListView_SetCheckState(List(), row, TRUE);
        uitest::Pump();
    }
    // Matches category and text together, since the same text can appear under two categories.
    // Returns -1 when there is no match.
    int RowOf(int category, const std::wstring& text) const
    {
        const auto rows = Rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == std::make_pair(category, text))
                return static_cast<int>(i);
        return -1;
    }

    ScratchDir dir{L"ListsIgnore"};
    RecordedShell shell;
    PageHost host;
    StandInMainWindow window{host.Handle()};
    CSetIgnoreListPage page;
};

using Entries = std::vector<std::pair<int, std::wstring>>;

// The user list as loaded in memory, in the order it holds its entries.
Entries UserEntries()
{
    Entries out;
    for (const ExclusionEntry& e : UserIgnoreList())
        out.emplace_back(e.category, e.text);
    return out;
}

// The planted App Paths problems the installed program's scan reports.
size_t PlantedAppPathProblems(const std::wstring& marker)
{
    // Runs the installed console program's scan for category 4 only, with JSON output. Exit codes
    // above 1 fail the check.
    CliRun run = RunCli({L"scan", L"--json", L"--category", L"4"});
    EXPECT_LE(run.exitCode, 1u) << run.err;
    size_t count = 0;
    // Only the key is lowered, so the marker must be given in lower case to match.
    for (const JsonValue& p : ParseJson(run.out)["problems"].items)
        if (ToLower(p["key"].string).find(marker) != std::wstring::npos)
            ++count;
    return count;
}

} // namespace

// An entry is the root and the trimmed path in lower case, followed by "|". For example,
// HKEY_CURRENT_USER with "  Software\\Run\\Tray \t" gives
// "hkey_current_user\\software\\run\\tray|". A trailing backslash is kept, and a blank or empty
// path gives an empty entry.
TEST(AddRegItemEntry, IsTheRootThePathAndABarInLowerCase)
{
    struct Case {
        const wchar_t* root;
        const wchar_t* typed;
        const wchar_t* entry;
    };
    for (const Case& c : {
             Case{L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\Vendor\\App", L"hkey_local_machine\\software\\vendor\\app|"},
             Case{L"HKEY_CURRENT_USER", L"  Software\\Run\\Tray \t", L"hkey_current_user\\software\\run\\tray|"},
             Case{L"HKEY_CLASSES_ROOT", L"CLSID\\{ABC}\\", L"hkey_classes_root\\clsid\\{abc}\\|"},
             Case{L"HKEY_USERS", L" \t ", L""},
             Case{L"HKEY_USERS", L"", L""},
         })
        EXPECT_EQ(IgnoreEntryForPath(c.root, c.typed), c.entry) << ToUtf8(c.typed);
}

TEST_F(IgnoreListPageTest, AnEntryAddedInTheDialogHidesItsProblemFromTheNextScan)
{
    // The console program reads the list of its own data folder.
    const std::wstring programList = kProgramDataFolder + L"\\ignore.wls";
    // The list of the installed program as it was, put back at the end. An empty result is treated
    // there as no list to restore.
    const std::string previous = ReadFileBytes(programList);
    // The page now writes the list that the console program reads, so its next scan sees the
    // change.
    UseDataFolder(kProgramDataFolder);
    const std::wstring appKey = std::wstring(kAppPaths) + L"\\listsignored.exe";
    // Owns the key handle. The reset below closes it before the scan runs.
    UniqueRegKey key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, appKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                key.put(), nullptr),
              ERROR_SUCCESS);
    const std::wstring missing = L"C:\\ListsIgnore\\missing\\ignored.exe";
    ::RegSetValueExW(key.get(), L"", 0, REG_SZ, reinterpret_cast<const BYTE*>(missing.c_str()),
                     static_cast<DWORD>((missing.size() + 1) * sizeof(wchar_t)));
    key.reset();
    // The planted key points at a file that does not exist, so the scan reports it once.
    EXPECT_EQ(PlantedAppPathProblems(L"listsignored"), 1u);

    host.Show(page);
    // Set up before the click. The thread timer fires inside the dialog's own message loop, finds
    // the dialog by its path field and drives it.
    WhenDialogShows driver(IDC_ADD_ITEM_PATH, [&](HWND dialog) {
        CheckAndShoot(dialog, L"add-item", L"open");
        ::SendDlgItemMessageW(dialog, IDC_ADD_ITEM_ROOT, CB_SETCURSEL, 2, 0); // HKEY_LOCAL_MACHINE
        ::SendDlgItemMessageW(dialog, IDC_ADD_ITEM_CATEGORY, CB_SETCURSEL, 4, 0); // Application Paths
        ::SetDlgItemTextW(dialog, IDC_ADD_ITEM_PATH, (L"  " + appKey + L"\\ ").c_str());
        CheckAndShoot(dialog, L"add-item", L"filled");
        uitest::Click(::GetDlgItem(dialog, IDOK));
    });
    uitest::Click(::GetDlgItem(page.Handle(), IDC_IG_ADD_ITEM));
    EXPECT_TRUE(driver.Ran());
    // The typed path had surrounding spaces and a trailing backslash. Trimmed, lowered and with
    // "|" appended, the backslash stays, as in the CLSID case above.
    const std::wstring entry = ToLower(L"HKEY_LOCAL_MACHINE\\" + appKey + L"\\|");
    // The new entry is the only one, so it must be row 0.
    EXPECT_EQ(RowOf(4, entry), 0) << ToUtf8(CellText(List(), 0, 1));
    EXPECT_EQ(CellText(List(), 0, 0), GetText(L"APPPATHS"));
    CheckAndShoot(page.Handle(), L"ignore-list", L"added");

    host.Hide(page); // leaving the page saves the list
    // Hiding wrote the list, so nothing is left unsaved.
    EXPECT_FALSE(UserIgnoreListChanged());
    EXPECT_EQ(PlantedAppPathProblems(L"listsignored"), 0u);

    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, appKey.c_str());
    // Puts back the program's list as it was before the test, or removes the file if there was
    // none.
    if (previous.empty())
        ::DeleteFileW(programList.c_str());
    else
        ReplaceFileContent(programList, previous);
}

TEST_F(IgnoreListPageTest, TheDialogRefusesAnEmptyPathAndCloseAddsNothing)
{
    // A stored entry that must come through the refused add and the cancel unchanged.
    WriteList({{3, L"hkey_local_machine\\software\\kept|"}});
    host.Show(page);
    bool focusOnPath = false;
    WhenDialogShows driver(IDC_ADD_ITEM_PATH, [&](HWND dialog) {
        ::SetDlgItemTextW(dialog, IDC_ADD_ITEM_PATH, L"   ");
        uitest::Click(::GetDlgItem(dialog, IDOK));
        // Read right after the refusal: the dialog is still open and has put focus back on the
        // path.
        focusOnPath = ::GetFocus() == ::GetDlgItem(dialog, IDC_ADD_ITEM_PATH);
        EXPECT_TRUE(::IsWindowVisible(dialog));
        // Cancel closes the dialog without adding.
        uitest::Click(::GetDlgItem(dialog, IDCANCEL));
    });
    uitest::Click(::GetDlgItem(page.Handle(), IDC_IG_ADD_ITEM));
    EXPECT_TRUE(driver.Ran());
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text, GetText(L"IGNORE_ERROR1"));
    EXPECT_TRUE(focusOnPath);
    // The list is unchanged and not marked as changed, so nothing needs saving.
    EXPECT_EQ(UserEntries(), (Entries{{3, L"hkey_local_machine\\software\\kept|"}}));
    EXPECT_FALSE(UserIgnoreListChanged());
}

TEST_F(IgnoreListPageTest, EqualTextsInTwoCategoriesAreDeletedOneByOne)
{
    // The texts repeat under categories 3 and 5, so a delete that matched by text alone would take
    // both.
    WriteList({{3, L"same text"}, {1, L"other"}, {5, L"same text"}, {12, L"b entry"}});
    host.Show(page);
    // First order: the highest category first.
    EXPECT_EQ(Rows(), (Entries{{12, L"b entry"}, {5, L"same text"}, {3, L"same text"}, {1, L"other"}}));
    CheckAndShoot(page.Handle(), L"ignore-list", L"by-category");
    ClickHeader(List(), 1); // by text
    std::vector<std::wstring> texts;
    for (const auto& row : Rows())
        texts.push_back(row.second);
    // Sorting by text puts the two "same text" rows next to each other.
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"b entry", L"other", L"same text", L"same text"}));

    Tick(RowOf(3, L"same text"));
    CheckAndShoot(page.Handle(), L"ignore-list", L"ticked");
    // Only the ticked (3, "same text") entry may go.
    uitest::Click(::GetDlgItem(page.Handle(), IDC_IG_DELETE));
    EXPECT_EQ(UserEntries(), (Entries{{1, L"other"}, {5, L"same text"}, {12, L"b entry"}}));
    EXPECT_EQ(RowOf(5, L"same text") >= 0, true);
    EXPECT_EQ(RowOf(3, L"same text"), -1);
    // Deleting saves at once.
    EXPECT_EQ(ReadFileBytes(ListFile()),
              FormatUserExclusionListFile({{1, L"other"}, {5, L"same text"}, {12, L"b entry"}}));
    // A delete that saves without trouble shows no message.
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(IgnoreListPageTest, DeletingTheLastEntryDeletesTheFile)
{
    WriteList({{7, L"only"}});
    host.Show(page);
    // Row 0 is the single entry.
    Tick(0);
    uitest::Click(::GetDlgItem(page.Handle(), IDC_IG_DELETE));
    EXPECT_EQ(RowCount(List()), 0);
    // With no entries left, the file is deleted, not written empty.
    EXPECT_EQ(::GetFileAttributesW(ListFile().c_str()), INVALID_FILE_ATTRIBUTES);
    CheckAndShoot(page.Handle(), L"ignore-list", L"empty");
}

// Two ways the file can refuse: read-only (Wine refuses deleting it, though
// it lets a read-only file be replaced), and held open by another program.
TEST_F(IgnoreListPageTest, AListFileThatCannotBeWrittenIsReportedAndTheChangeKept)
{
    // Each case names the list before the delete and what the file must hold once saving works; an
    // empty after means the file must be gone.
    struct Case {
        const char* name;
        std::vector<ExclusionEntry> before;
        std::vector<ExclusionEntry> after;
        bool readOnly;
    };
    // Read-only with one entry: the save has to delete the file. In use with two entries: the save
    // has to rewrite it.
    for (const Case& c : {Case{"read-only, last entry", {{2, L"first"}}, {}, true},
                          Case{"in use", {{2, L"first"}, {4, L"second"}}, {{4, L"second"}}, false}}) {
        SCOPED_TRACE(c.name);
        shell.messages.clear();
        // Loads the case's list, and the bytes it wrote are kept to show that failed saves leave
        // the file as it was.
        WriteList(c.before);
        const std::string before = ReadFileBytes(ListFile());
        // Stays empty in the read-only case; in the in-use case it holds the file open with share
        // mode 0, which blocks writing and deleting.
        UniqueHandle holder;
        if (c.readOnly)
            ASSERT_TRUE(::SetFileAttributesW(ListFile().c_str(), FILE_ATTRIBUTE_READONLY));
        else
            holder.reset(::CreateFileW(ListFile().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        // In the second case the page already exists, so Show only calls OnShowing and shows it
        // again.
        host.Show(page);
        Tick(RowOf(2, L"first"));
        uitest::Click(::GetDlgItem(page.Handle(), IDC_IG_DELETE));
        ASSERT_EQ(shell.messages.size(), 1u);
        // One warning, naming the file, for the refused save.
        EXPECT_EQ(shell.messages[0].text, GetText(L"IG_SAVE_FAILED", {{L"FILE", ListFile()}}));
        EXPECT_EQ(shell.messages[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
        CheckAndShoot(page.Handle(), L"ignore-list", c.readOnly ? L"save-failed-read-only" : L"save-failed-in-use");
        // The row is gone and the list stays marked as changed, so the change is not lost.
        EXPECT_TRUE(UserIgnoreListChanged());
        EXPECT_EQ(RowOf(2, L"first"), -1);

        // Leaving the page tries again: still refused, still said; once the
        // file is free the kept change is written.
        host.Hide(page);
        // Hiding tries to save again, is refused again and warns a second time.
        EXPECT_EQ(shell.messages.size(), 2u);
        holder.reset();
        ::SetFileAttributesW(ListFile().c_str(), FILE_ATTRIBUTE_NORMAL);
        // The file is freed now but still holds its old bytes, since no try got through.
        EXPECT_EQ(ReadFileBytes(ListFile()), before);
        host.Show(page);
        // The next time the page is left, the kept change is written with no new message.
        host.Hide(page);
        EXPECT_EQ(shell.messages.size(), 2u);
        EXPECT_FALSE(UserIgnoreListChanged());
        if (c.after.empty())
            EXPECT_EQ(::GetFileAttributesW(ListFile().c_str()), INVALID_FILE_ATTRIBUTES);
        else
            EXPECT_EQ(ReadFileBytes(ListFile()), FormatUserExclusionListFile(c.after));
    }
}

TEST_F(IgnoreListPageTest, KeyboardAlone)
{
    // Category 9 sorts above 6, so "gone" is row 0.
    WriteList({{6, L"kept"}, {9, L"gone"}});
    host.Show(page);
    ::SetFocus(List());
    uitest::PressKey(VK_HOME); // row 0: category 9 comes first
    uitest::PressKey(VK_SPACE); // ticks it
    EXPECT_TRUE(ListView_GetCheckState(List(), 0));
    uitest::PressKey(VK_TAB);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(page.Handle(), IDC_IG_ADD_ITEM));
    WhenDialogShows driver(IDC_ADD_ITEM_PATH, [&](HWND dialog) {
        // The dialog opens with focus on the root list; Down moves it one root on.
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(dialog, IDC_ADD_ITEM_ROOT));
        uitest::PressKey(VK_DOWN); // HKEY_CURRENT_USER
        uitest::PressKey(VK_TAB);
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(dialog, IDC_ADD_ITEM_PATH));
        // For letters, the character code is also the virtual-key code, so this types K, E, Y, S.
        for (wchar_t c : std::wstring(L"KEYS"))
            uitest::PressKey(static_cast<WORD>(c));
        uitest::PressKey(VK_TAB);
        uitest::PressKey(VK_END); // the last category
        // Return takes the dialog's OK.
        uitest::PressKey(VK_RETURN);
    });
    // Space presses the focused Add button, which opens the dialog the driver handles.
    uitest::PressKey(VK_SPACE);
    EXPECT_TRUE(driver.Ran());
    // The typed path is stored in lower case under the last category, 14.
    EXPECT_GE(RowOf(14, L"hkey_current_user\\keys|"), 0);
    // The refilled rows start unticked: tick "gone" again, then Delete.
    uitest::PressKey(VK_TAB, uitest::kShift);
    EXPECT_EQ(::GetFocus(), List());
    uitest::PressKey(VK_HOME);
    uitest::PressKey(VK_DOWN);
    uitest::PressKey(VK_SPACE);
    // After the refill, the new category-14 entry is row 0, so Down reaches "gone" at row 1.
    ASSERT_EQ(Rows()[1], std::make_pair(9, std::wstring(L"gone")));
    EXPECT_TRUE(ListView_GetCheckState(List(), 1));
    uitest::PressKey(VK_TAB);
    // Two tabs from the list reach Delete, the control after Add.
    uitest::PressKey(VK_TAB);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(page.Handle(), IDC_IG_DELETE));
    CheckAndShoot(page.Handle(), L"ignore-list", L"keyboard-focus");
    uitest::PressKey(VK_SPACE);
    // Only the ticked "gone" was deleted; "kept" and the new entry stay.
    EXPECT_EQ(UserEntries(), (Entries{{6, L"kept"}, {14, L"hkey_current_user\\keys|"}}));
}
