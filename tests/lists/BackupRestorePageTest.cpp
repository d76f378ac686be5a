// The restore page over real backups: each made by removing registry entries
// through a backup set as a repair does, restored through the registry
// editor and the program's own check, compared as registry dumps.
#include "ListsTestSupport.h"
#include "BackupTestSupport.h"
#include "ui/BackupRestorePage.h"
#include "backup/BackupSet.h"
#include "backup/Restore.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "common/RegistryDump.h"
#include "common/Scratch.h"
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include "config/Settings.h"
#include "logs/DebuggingLog.h"
#include "dialogs/BackupRestorePageIds.h"
#include <gtest/gtest.h>
#include <shlobj.h>

namespace {

class RestorePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings now go under a test brand whose last part matches the HKLM scratch key named
        // below; TearDown sets the brand back to Velmark.
        SetSettingsBrand(L"KelvaneTests\\ListsSettings");
        // The old data folder is kept for TearDown. DefaultBackupFolder then lies under the
        // scratch directory, as Data\Backup (the listing test plants its files there).
        m_dataFolder = std::exchange(Installation().DataFolder, dir.Path() + L"\\Data");
        ::SHCreateDirectoryExW(nullptr, DefaultBackupFolder().c_str(), nullptr);
        // Wine's editor refuses "/i" and imports nothing: the program's own
        // check puts the entries back, as it does after any editor.
        SetRegistryEditorRunner([this](const std::wstring& file) {
            // Only the file name after the last backslash is recorded, so tests compare it with
            // names[i] + ".reg". With no backslash, rfind gives npos, npos + 1 wraps to 0, and the
            // whole string is kept. Returning true reports that the editor started.
            editorFiles.push_back(file.substr(file.rfind(L'\\') + 1));
            return true;
        });
    }
    void TearDown() override
    {
        // Clears the editor hook that SetUp or a test installed, so it cannot reach into the next
        // test's fixture.
        SetRegistryEditorRunner({});
        Installation().DataFolder = m_dataFolder;
        SetSettingsBrand(L"Velmark");
    }

    // A text dump of the scratch key's subtree. Registry states are compared as strings of this
    // dump.
    std::wstring Dump() const
    {
        std::wstring out;
        DumpRegistryTree(HKEY_CURRENT_USER, scratch.SubPath(), out);
        return out;
    }

    // Three repairs, oldest first; before[i] is the registry before repair i.
    void MakeThreeBackups()
    {
        // Plants one value of each kind a restore must bring back: REG_SZ here, then REG_BINARY
        // holding zero and 0xFF bytes, a default (empty-named) value two keys down, and
        // REG_EXPAND_SZ.
        scratch.SetString(L"Victim", L"first", L"one");
        const BYTE bytes[] = {0, 1, 2, 0xFF};
        scratch.SetRaw(L"Victim\\Sub", L"binary", REG_BINARY, bytes, sizeof bytes);
        scratch.SetString(L"Victim\\Sub\\Deeper", L"", L"default");
        scratch.SetString(L"Victim", L"third", L"three", REG_EXPAND_SZ);
        const std::wstring victim = scratch.FullPath() + L"\\Victim";
        // Each repair dumps the registry first and opens a fresh BackupSet, so each removal
        // becomes its own backup file. before[i] and names[i] therefore share an index.
        const auto repair = [&](auto&& remove) {
            before.push_back(Dump());
            BackupSet set(DefaultBackupFolder());
            ASSERT_TRUE(set.BeginBackup());
            ResultPair r = remove(set);
            // A code of 0 is taken as a successful removal.
            ASSERT_EQ(r.code, 0u);
            names.push_back(set.Name());
            ::Sleep(20); // creation times one after another
        };
        // Repair 0 removes the value "first", repair 1 the whole Sub key with Deeper inside it,
        // and repair 2 the value "third". So before[1] lacks only "first", and before[2] also
        // lacks Sub.
        repair([&](BackupSet& set) { return set.DeleteRegistryValue(victim, L"first", GetNullBatch().get()); });
        repair([&](BackupSet& set) { return set.DeleteSection(victim + L"\\Sub", GetNullBatch().get()); });
        repair([&](BackupSet& set) { return set.DeleteRegistryValue(victim, L"third", GetNullBatch().get()); });
        // One backup file per repair, so the folder must list exactly three.
        ASSERT_EQ(ListBackups(DefaultBackupFolder()).size(), 3u);
    }

    HWND List() const { return ::GetDlgItem(page.Handle(), IDC_RESTORE_LIST); }
    std::vector<std::wstring> ListedNames() const
    {
        std::vector<std::wstring> out;
        // Reads column 0 in the list's current display order, so the result follows any sort the
        // page applies.
        for (int row = 0; row < RowCount(List()); ++row)
            out.push_back(CellText(List(), row, 0));
        return out;
    }
    int RowOf(const std::wstring& name) const
    {
        for (int row = 0; row < RowCount(List()); ++row)
            if (CellText(List(), row, 0) == name)
                return row;
        // Returns -1 when no row shows that name.
        return -1;
    }
    // Waits up to 30 s for the page's worker to finish. The short pump after the wait lets pending
    // window messages run before the test checks the list and the window.
    void ClickAndWait(int id)
    {
        uitest::Click(::GetDlgItem(page.Handle(), id));
        EXPECT_TRUE(uitest::WaitUntil([&] { return !page.Working(); }, 30000));
        uitest::Pump(50);
    }

    SteppingClock clock;
    ScratchDir dir{L"ListsRestore"};
    ScratchKey scratch{L"ListsRestore"};
    // Holds the HKLM settings of the test brand, where the "errs" value is written and read.
    ScratchKey settings{L"ListsSettings", HKEY_LOCAL_MACHINE};
    std::vector<std::wstring> editorFiles;
    std::vector<std::wstring> names;
    std::vector<std::wstring> before;
    RecordedShell shell;
    PageHost host;
    // Registers itself as the main window, so the page's busy and overview calls are recorded in
    // busyChanges and overviewRefreshes.
    StandInMainWindow window{host.Handle()};
    // Declared last so it is destroyed first, while the window, host and shell still exist.
    CBackupRestorePage page;

private:
    // The installation's data folder as it was before SetUp; TearDown puts it back.
    std::wstring m_dataFolder;
};

} // namespace

TEST_F(RestorePageTest, ListsNewestFirstAndRestoresFromTheNewestDownToTheChosenOne)
{
    MakeThreeBackups();
    // Kept to prove the restore really changed the registry, not just left it as after all
    // repairs.
    const std::wstring afterAll = Dump();
    // A stored 7 makes the -1 read later show that the restore reset the value.
    WriteSettingInt(HKEY_LOCAL_MACHINE, L"errs", 7);
    host.Show(page);
    // Newest first: names[2], the last repair, is on top.
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{names[2], names[1], names[0]}));
    EXPECT_FALSE(CellText(List(), 0, 1).empty());
    CheckAndShoot(page.Handle(), L"restore", L"three-backups");

    // Row 1 is names[1], so the restore must also take names[2], which is newer: two backups.
    SelectRows(List(), {1});
    ClickAndWait(IDC_RESTORE_RESTORE);
    // Two messages: the confirmation (answered IDYES by RecordedShell, since no answers are
    // scripted), then the result.
    ASSERT_EQ(shell.messages.size(), 2u);
    EXPECT_NE(shell.messages[0].text.find(L"2 backups will be restored"), std::wstring::npos)
        << ToUtf8(shell.messages[0].text);
    EXPECT_EQ(shell.messages[1].text, GetText(L"RESTORE_RESTORE_SUCCESS"));
    // Restored from the newest down to the chosen one: names[2].reg first, then names[1].reg.
    EXPECT_EQ(editorFiles, (std::vector<std::wstring>{names[2] + L".reg", names[1] + L".reg"}));
    EXPECT_EQ(Dump(), before[1]); // as it was before the chosen repair
    EXPECT_NE(Dump(), afterAll);
    // The restored backups leave the list, and only the older names[0] stays.
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{names[0]}));
    // Busy is set once when the work starts and cleared once when it ends.
    EXPECT_EQ(window.busyChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(window.overviewRefreshes, 1);
    EXPECT_EQ(ReadSettingInt(HKEY_LOCAL_MACHINE, L"errs", 0), -1); // the overview's health: not known
    CheckAndShoot(page.Handle(), L"restore", L"after-restore");
}

TEST_F(RestorePageTest, SortedByNameTheOrderOfRestoringAndDeletingStaysByTime)
{
    MakeThreeBackups();
    host.Show(page);
    // Names are created in time order, so ascending by name puts the oldest on top. The chosen
    // backup is then found with RowOf, not by a fixed row.
    ClickHeader(List(), 0); // names ascending: the oldest on top here
    ASSERT_EQ(ListedNames(), (std::vector<std::wstring>{names[0], names[1], names[2]}));
    CheckAndShoot(page.Handle(), L"restore", L"sorted-by-name");

    SelectRows(List(), {RowOf(names[1])});
    ClickAndWait(IDC_RESTORE_RESTORE);
    // The same order as in the unsorted test, which shows that the restore order follows creation
    // time, not the display.
    EXPECT_EQ(editorFiles, (std::vector<std::wstring>{names[2] + L".reg", names[1] + L".reg"}));
    EXPECT_EQ(Dump(), before[1]);
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{names[0]}));
}

TEST_F(RestorePageTest, DeleteTakesTheChosenBackupAndEveryOlderOne)
{
    MakeThreeBackups();
    host.Show(page);
    ClickHeader(List(), 0);
    SelectRows(List(), {RowOf(names[1])});
    // One scripted yes for the delete confirmation; the result message that follows gets the
    // default IDOK.
    shell.answers = {IDYES};
    ClickAndWait(IDC_RESTORE_DELETE);
    ASSERT_EQ(shell.messages.size(), 2u);
    // Choosing names[1] deletes it and the older names[0]: two backups.
    EXPECT_NE(shell.messages[0].text.find(L"2 backups will be deleted"), std::wstring::npos)
        << ToUtf8(shell.messages[0].text);
    EXPECT_EQ(shell.messages[1].text, GetText(L"RESTORE_REMOVE_SUCCESS"));
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{names[2]}));
    // Only the newest file stays in the folder.
    EXPECT_EQ(FolderEntries(DefaultBackupFolder()), (std::vector<std::wstring>{names[2] + L".reg"}));
    // Deleting never runs the registry editor.
    EXPECT_TRUE(editorFiles.empty());
    EXPECT_EQ(window.busyChanges, (std::vector<bool>{true, false}));
}

TEST_F(RestorePageTest, ABackupThatCannotBeDeletedIsNamed)
{
    MakeThreeBackups();
    const std::wstring oldest = DefaultBackupFolder() + L"\\" + names[0] + L".reg";
    // Opened with share mode 0, so deleting the oldest file fails while this handle is open.
    UniqueHandle inUse(::CreateFileW(oldest.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(inUse);
    host.Show(page);
    SelectRows(List(), {1});
    ClickAndWait(IDC_RESTORE_DELETE);
    ASSERT_EQ(shell.messages.size(), 2u);
    // The failure message names the backup that could not be deleted, on a new line after the
    // text. names[1] in the same run was deleted.
    EXPECT_EQ(shell.messages[1].text, GetText(L"RESTORE_REMOVE_FAILED") + L"\n" + names[0]);
    inUse.reset();
    // Refill rereads the folder after the handle is released; names[0] is still listed because its
    // file survived.
    page.Refill();
    EXPECT_EQ(ListedNames(), (std::vector<std::wstring>{names[2], names[0]}));
}

TEST_F(RestorePageTest, APageClosedWhileItRestoresWaitsForTheWorkerAndEndsTheBusyState)
{
    MakeThreeBackups();
    // Replaces SetUp's runner, so editorFiles stays empty. The 300 ms sleep keeps the worker busy
    // while the page window is destroyed.
    SetRegistryEditorRunner([](const std::wstring&) {
        ::Sleep(300); // the editor still runs when the window goes
        return true;
    });
    host.Show(page);
    SelectRows(List(), {0});
    // A plain click without waiting; row 0 is the newest backup alone, so there is one editor run.
    uitest::Click(::GetDlgItem(page.Handle(), IDC_RESTORE_RESTORE));
    // The worker must still be running for the destroy below to test anything.
    ASSERT_TRUE(page.Working());
    EXPECT_TRUE(window.busy);
    ::DestroyWindow(page.Handle());
    uitest::Pump(50);
    // Destruction waited for the worker, so it is done and the busy state was cleared exactly
    // once.
    EXPECT_FALSE(page.Working());
    EXPECT_EQ(window.busyChanges, (std::vector<bool>{true, false}));
    // The newest backup was restored and removed in full; two are left.
    EXPECT_EQ(ListBackups(DefaultBackupFolder()).size(), 2u); // the newest came back whole
    // The registry is back to how it was before the newest repair.
    EXPECT_EQ(Dump(), before[2]);
}

TEST_F(RestorePageTest, NoIsNoAndTheQuestionsCountOne)
{
    MakeThreeBackups();
    const std::wstring afterAll = Dump();
    host.Show(page);
    SelectRows(List(), {0});
    // Both questions are answered no, so neither restore nor delete may start.
    shell.answers = {IDNO, IDNO};
    ClickAndWait(IDC_RESTORE_RESTORE);
    ClickAndWait(IDC_RESTORE_DELETE);
    ASSERT_EQ(shell.messages.size(), 2u);
    // With only the newest chosen, the confirmation is the plain single-backup text, with no
    // count.
    EXPECT_EQ(shell.messages[0].text, GetText(L"RESTORE_RESTORE_CONFIRMATION")); // the newest alone
    // Deleting the newest takes it and all older ones: 3.
    EXPECT_NE(shell.messages[1].text.find(L"3 backups will be deleted"), std::wstring::npos);
    EXPECT_EQ(Dump(), afterAll);
    EXPECT_EQ(RowCount(List()), 3);
    // No work ran, so busy was never set.
    EXPECT_TRUE(window.busyChanges.empty());
}

TEST_F(RestorePageTest, WithoutRowsOrSelectionTheButtonsSaySo)
{
    // First phase: there are no backups, so both buttons must report NOITEMS.
    host.Show(page);
    struct Case {
        int button;
        const wchar_t* key;
    };
    for (const Case& c : {Case{IDC_RESTORE_RESTORE, L"RESTORE_RESTORE_NOITEMS"},
                          Case{IDC_RESTORE_DELETE, L"RESTORE_REMOVE_NOITEMS"}}) {
        ClickAndWait(c.button);
        EXPECT_EQ(shell.LastMessage(), GetText(c.key));
    }
    CheckAndShoot(page.Handle(), L"restore", L"empty");
    MakeThreeBackups();
    // The backups were made after the page was shown, so the list is refilled to see them.
    page.Refill();
    // An empty vector clears the selection and focus on every row, which gives the SELECTONE case.
    SelectRows(List(), {});
    for (const Case& c : {Case{IDC_RESTORE_RESTORE, L"RESTORE_RESTORE_SELECTONE"},
                          Case{IDC_RESTORE_DELETE, L"RESTORE_REMOVE_SELECTONE"}}) {
        ClickAndWait(c.button);
        EXPECT_EQ(shell.LastMessage(), GetText(c.key));
    }
    // Two messages from each phase, and none of the clicks started any work.
    EXPECT_EQ(shell.messages.size(), 4u);
    EXPECT_TRUE(window.busyChanges.empty());
}

TEST_F(RestorePageTest, OnlyNonEmptyRegistryFilesAreListedOncePerName)
{
    const std::wstring folder = DefaultBackupFolder();
    // Only the first file is a valid listing. The others are a second file whose name differs in
    // letter case and adds ".1", an empty file, a directory ending in ".reg", and a file ending in
    // ".reg.txt". Just one row may come out.
    dir.CreateFile(L"Data\\Backup\\Backup_Case.reg", "x");
    dir.CreateFile(L"Data\\Backup\\BACKUP_CASE.1.reg", "x"); // the same name in other letters
    dir.CreateFile(L"Data\\Backup\\Backup_Empty.reg", "");
    dir.CreateDir(L"Data\\Backup\\x.reg");
    dir.CreateFile(L"Data\\Backup\\Backup_Text.reg.txt", "x");
    host.Show(page);
    // Whichever spelling the folder lists first.
    ASSERT_EQ(RowCount(List()), 1);
    // Compared without case, since either spelling can come first.
    EXPECT_TRUE(EqualsNoCase(CellText(List(), 0, 0), L"Backup_Case")) << ToUtf8(CellText(List(), 0, 0));
}

TEST_F(RestorePageTest, AnEditorThatCannotStartIsReportedAndTheBackupsStay)
{
    MakeThreeBackups();
    const std::wstring afterAll = Dump();
    // The editor reports that it could not start for every file.
    SetRegistryEditorRunner([](const std::wstring&) { return false; });
    host.Show(page);
    // Row 1 means names[2] would be restored first, so its failure is the one reported.
    SelectRows(List(), {1});
    ClickAndWait(IDC_RESTORE_RESTORE);
    ASSERT_EQ(shell.messages.size(), 2u);
    const std::wstring& report = shell.messages[1].text;
    // rfind with position 0 only matches at the start: the report must begin with the failure text
    // filled with the backup's name.
    EXPECT_EQ(report.rfind(GetText(L"RESTORE_RESTORE_FAILED", {{L"BACKUP", names[2]}}), 0), 0u) << ToUtf8(report);
    // The report also names the .reg file that failed, on its own line.
    EXPECT_NE(report.find(L"\nRegFile:" + DefaultBackupFolder() + L"\\" + names[2] + L".reg"), std::wstring::npos)
        << ToUtf8(report);
    EXPECT_EQ(shell.messages[1].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    // Nothing was imported, so the registry and the list are unchanged, yet the busy state still
    // went on and off.
    EXPECT_EQ(Dump(), afterAll);
    EXPECT_EQ(RowCount(List()), 3);
    EXPECT_EQ(window.busyChanges, (std::vector<bool>{true, false}));
}

TEST_F(RestorePageTest, ADoubleClickOpensTheBackupInNotepadAndTheFolderButtonExplorer)
{
    MakeThreeBackups();
    host.Show(page);
    // Row 1 in newest-first order is names[1]. The backup opens in Notepad, with its path in
    // quotes.
    DoubleClickRow(List(), 1);
    ASSERT_EQ(shell.launches.size(), 1u);
    EXPECT_EQ(shell.launches[0].program, L"notepad.exe");
    EXPECT_EQ(shell.launches[0].parameters, L"\"" + DefaultBackupFolder() + L"\\" + names[1] + L".reg\"");

    uitest::Click(::GetDlgItem(page.Handle(), IDC_RESTORE_OPEN_FOLDER));
    // After the backup folder is deleted, the second click must fall back to the data folder, as
    // launches[2] shows.
    DeleteTree(DefaultBackupFolder());
    uitest::Click(::GetDlgItem(page.Handle(), IDC_RESTORE_OPEN_FOLDER));
    ASSERT_EQ(shell.launches.size(), 3u);
    EXPECT_EQ(shell.launches[1].program, L"explorer.exe");
    EXPECT_EQ(shell.launches[1].parameters, L"\"" + DefaultBackupFolder() + L"\"");
    EXPECT_EQ(shell.launches[2].parameters, L"\"" + Installation().DataFolder + L"\"");
}

TEST_F(RestorePageTest, KeyboardAlone)
{
    MakeThreeBackups();
    host.Show(page);
    ::SetFocus(List());
    // Home selects row 0 and Down moves the selection to row 1, without the mouse.
    uitest::PressKey(VK_HOME);
    uitest::PressKey(VK_DOWN);
    EXPECT_EQ(ListView_GetNextItem(List(), -1, LVNI_SELECTED), 1);
    // The tab order runs from the list to Open Folder, then Restore, then Delete.
    uitest::PressKey(VK_TAB); // Open Folder
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(page.Handle(), IDC_RESTORE_OPEN_FOLDER));
    uitest::PressKey(VK_TAB); // Restore
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(page.Handle(), IDC_RESTORE_RESTORE));
    CheckAndShoot(page.Handle(), L"restore", L"keyboard-focus");
    shell.answers = {IDNO};
    // Space presses the focused Restore button. Row 1 is selected, so the question counts two
    // backups; the scripted no stops the restore.
    uitest::PressKey(VK_SPACE);
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_NE(shell.messages[0].text.find(L"2 backups will be restored"), std::wstring::npos);
    uitest::PressKey(VK_TAB); // Delete
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(page.Handle(), IDC_RESTORE_DELETE));
}
