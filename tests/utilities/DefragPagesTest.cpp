// The defragmentation pages over the real compaction, its system calls
// replaced by recording stand-ins: planted hive list values name keys and
// files of the test, the saves write a sound hive, nothing is replaced or
// restarted for real.
#include "UtilitiesFixture.h"
#include "common/BuildTree.h"
#include "common/Scratch.h"
#include "ui/RegDefragProgressPage.h"
#include "ui/RegDefragResultsPage.h"
#include "ui/RegDefragWarningPage.h"
#include "base/Text.h"
#include "dialogs/RegDefragProgressPageIds.h"
#include "ui/UtiStartupsPage.h"
#include "ui/UtilitiesMainPage.h"
#include "defrag/CompactSystemApi.h"
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include <shlwapi.h>
#include <atomic>
#include <fstream>

using namespace uitest;

namespace {

std::wstring CompactHiveFixture()
{
    return BuildTreePath(KV_HIVE_FIXTURES_HOST) + L"\\compact.hiv";
}

int64_t FileSize(const std::wstring& path)
{
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size{};
    if (file.get() == INVALID_HANDLE_VALUE || !::GetFileSizeEx(file.get(), &size))
        return -1;
    return size.QuadPart;
}

// The compaction's system calls, recorded. Saves run on the worker.
struct SystemRecorder {
    bool privilegesFail = false;
    int failingSave = -1;       // this save reports an error
    int blockedSave = -1;       // this save waits for `release`
    // Both events are manual-reset. Once set, `blocked` stays signalled, so WaitForBlockedSave can
    // poll it with a zero timeout. Once set, `release` stays set, so setting it again in TearDown
    // does no harm and a blocked save cannot miss it.
    UniqueHandle blocked{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle release{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // Atomic because Save runs on the worker while the test thread reads it. Save reads the index
    // before incrementing, so `failingSave` and `blockedSave` count saves from zero.
    std::atomic<int> saveCount{0};
    // Filled from the worker. The tests read it only after the page they wait for has appeared.
    std::vector<std::wstring> saves;
    std::vector<std::wstring> replaces;
    // Every Replace call returns this value. CommitThenRestart sets it for each case.
    LSTATUS replaceResult = ERROR_SUCCESS;
    int restarts = 0;
    BOOL restartResult = TRUE;

    // Clears only the counters and the lists. The failure, block and result settings carry over,
    // so each case of CommitThenRestart sets the ones it needs.
    void Reset()
    {
        saveCount = 0;
        saves.clear();
        replaces.clear();
        restarts = 0;
    }
};
// Set from SetUp to TearDown. The plain entry points below reach the fixture's recorder only
// through this pointer, so it must be set before the table is installed.
SystemRecorder* g_system = nullptr;

// Ignores its arguments. The last error matches the result, so a caller that reads GetLastError
// after a FALSE sees ERROR_ACCESS_DENIED.
BOOL WINAPI Adjust(HANDLE, BOOL, PTOKEN_PRIVILEGES, DWORD, PTOKEN_PRIVILEGES, PDWORD)
{
    ::SetLastError(g_system->privilegesFail ? ERROR_ACCESS_DENIED : ERROR_SUCCESS);
    return g_system->privilegesFail ? FALSE : TRUE;
}

// Records the target first, so a failing or blocked save is still counted in `saves`. A blocked
// save signals `blocked` and waits up to 20 s for `release`. A failing save returns before any
// file is written. Otherwise the compacted fixture is copied to the target. Because CopyFileW is
// told to fail if the target exists, an existing file yields ERROR_WRITE_FAULT. Example: with
// failingSave 1 and blockedSave 3, save 1 leaves no file and save 3 waits.
LSTATUS WINAPI Save(HKEY, LPCWSTR file, LPSECURITY_ATTRIBUTES, DWORD)
{
    const int index = g_system->saveCount.load();
    g_system->saves.push_back(file);
    if (index == g_system->blockedSave) {
        ::SetEvent(g_system->blocked.get());
        ::WaitForSingleObject(g_system->release.get(), 20000);
    }
    ++g_system->saveCount;
    if (index == g_system->failingSave)
        return ERROR_ACCESS_DENIED;
    return ::CopyFileW(CompactHiveFixture().c_str(), file, TRUE) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

// Only records the subkey and returns the configured status. No file is touched, so replaced
// copies stay on disk, where CommitThenRestart looks for them.
LSTATUS WINAPI Replace(HKEY, LPCWSTR subKey, LPCWSTR, LPCWSTR)
{
    g_system->replaces.push_back(subKey);
    return g_system->replaceResult;
}

// Counts the request and returns the configured answer. Nothing is restarted.
BOOL WINAPI Restart(UINT, DWORD)
{
    ++g_system->restarts;
    return g_system->restartResult;
}

class DefragPagesTest : public UtilitiesFixture {
protected:
    // Order matters here. g_system is set before the table that dereferences it is installed. The
    // previous table is kept so TearDown can put it back. The data folder is redirected before
    // Open(true).
    void SetUp() override
    {
        g_system = &m_system;
        CompactSystemEntryPoints table;
        table.AdjustTokenPrivileges = &Adjust;
        table.RegSaveKeyExW = &Save;
        table.RegReplaceKeyW = &Replace;
        table.ExitWindowsEx = &Restart;
        m_previousTable = ReplaceCompactSystemEntryPoints(table);
        m_compactSize = FileSize(CompactHiveFixture());
        // A failed ASSERT in SetUp returns early, so Open is never reached without the fixture
        // file.
        ASSERT_GT(m_compactSize, 0) << "the hive fixture is missing";
        m_savedDataFolder = Installation().DataFolder;
        Installation().DataFolder = m_dir.Path(); // the old files on the hives' volume
        Open(true);
    }

    // Release is set first, so a save still blocked on the worker returns at once instead of
    // waiting out its 20 s. The planted hive list values are then deleted and the entry table is
    // restored. g_system is cleared last, because Save dereferences it.
    void TearDown() override
    {
        ::SetEvent(m_system.release.get());
        UtilitiesFixture::TearDown();
        UniqueRegKey list;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kHiveList, 0, KEY_SET_VALUE, list.put()) == ERROR_SUCCESS)
            for (const std::wstring& name : m_values)
                ::RegDeleteValueW(list.get(), name.c_str());
        ReplaceCompactSystemEntryPoints(m_previousTable);
        Installation().DataFolder = m_savedDataFolder;
        g_system = nullptr;
    }

    // One hive per size difference: a key of the test and a file whose size
    // is the compacted copy's plus the difference (the saving).
    void Plant(const std::vector<int64_t>& savings)
    {
        UniqueRegKey list;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kHiveList, 0, nullptr, 0, KEY_SET_VALUE, nullptr, list.put(),
                                    nullptr),
                  ERROR_SUCCESS);
        // Example: savings {16384, 8192, -4096, 1536} give hive0..hive3, with files of
        // m_compactSize+16384, +8192, -4096 and +1536 bytes. m_compactSize plus each saving must
        // not be negative, or the size cast wraps.
        for (size_t i = 0; i < savings.size(); ++i) {
            const std::wstring leaf = L"hive" + std::to_wstring(i);
            UniqueRegKey key;
            ::RegCreateKeyExW(m_keys.Key(), leaf.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
            const std::wstring file = m_dir.CreateFile(leaf + L".dat",
                                                       std::string(static_cast<size_t>(m_compactSize + savings[i]), 'h'));
            // The value name is the registry path of the test's own key under HKLM, and its data
            // is the planted file's path. Names are kept so TearDown can remove them from the real
            // hive list.
            const std::wstring name = L"\\REGISTRY\\MACHINE\\" + m_keys.SubPath() + L"\\" + leaf;
            ::RegSetValueExW(list.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                             static_cast<DWORD>((file.size() + 1) * sizeof(wchar_t)));
            m_values.push_back(name);
            m_files.push_back(file);
        }
    }

    CRegDefragWarningPage& Warning() { return *m_page->DefragWarningPage(); }
    CRegDefragProgressPage& Progress() { return *m_page->DefragProgressPage(); }
    CRegDefragResultsPage& Results() { return *m_page->DefragResultsPage(); }
    // Compares against the page currently shown by the fixture.
    bool Shows(CBaseTabPage& page) { return Current() == &page; }

    // From the menu by keyboard: the defragmentation entry, then Next.
    void StartFromMenu()
    {
        ::SetFocus(m_page->MenuPage()->Box().Handle());
        PressKey(VK_HOME);
        PressKey(VK_RETURN);
        // A failed ASSERT here returns only from this helper. The calling test carries on.
        ASSERT_TRUE(Shows(Warning()));
        Warning().NextButton().Focus();
        PressKey(VK_SPACE);
        ASSERT_FALSE(Shows(Warning()));
    }

    void WaitForBlockedSave()
    {
        ASSERT_TRUE(WaitUntil([&] { return ::WaitForSingleObject(m_system.blocked.get(), 0) == WAIT_OBJECT_0; }, 10000));
        // Gives the UI thread time to process what the worker reported before the blocked save.
        Pump(100);
    }

    void RunToResults()
    {
        StartFromMenu();
        ASSERT_TRUE(WaitUntil([&] { return Shows(Results()); }, 15000));
        Pump(50);
    }

    // Row 0 is the header. Hive rows follow in planting order, then the rule and the totals.
    std::wstring CellText(size_t row, size_t column) { return Text(Results().Cell(row, column)); }

    static constexpr wchar_t kHiveList[] = L"SYSTEM\\CurrentControlSet\\Control\\hivelist";
    SystemRecorder m_system;
    CompactSystemEntryPoints m_previousTable;
    ScratchDir m_dir{L"utilities-defrag"};
    ScratchKey m_keys{L"utilities-defrag", HKEY_LOCAL_MACHINE};
    std::vector<std::wstring> m_values;
    std::vector<std::wstring> m_files;
    int64_t m_compactSize = 0;
    std::wstring m_savedDataFolder;
};

TEST_F(DefragPagesTest, RowsMarksAndTheResultsTable)
{
    // Saves 16 KB; fails; grows by 4 KB; saves 1.5 KB (the marker waits at it).
    Plant({16384, 8192, -4096, 1536});
    // Zero-based save indices: hive1's save fails and hive3's save blocks. At that point hives 0
    // and 2 are done, and hive 3 has no mark.
    m_system.failingSave = 1;
    m_system.blockedSave = 3;
    StartFromMenu();
    WaitForBlockedSave();

    EXPECT_TRUE(m_main.busy);
    EXPECT_EQ(m_page->GetLockedMessage(), GetText(L"DEFRAGING_INFO"));
    ASSERT_EQ(Progress().RowCount(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Text(Progress().Row(i)), m_files[i]);
    EXPECT_EQ(Progress().MarkImage(0), L"IMG_REG_DEFRAG_CHECK");
    // The failed hive gets the warning image. Hive 2 grew by 4 KB but still gets the check.
    EXPECT_EQ(Progress().MarkImage(1), L"IMG_REG_DEFRAG_WARNING");
    EXPECT_EQ(Progress().MarkImage(2), L"IMG_REG_DEFRAG_CHECK");
    EXPECT_EQ(Progress().Mark(3), nullptr) << "the hive being saved has no mark yet";
    const RECT marker = Progress().Marker().RectInParent();
    const RECT row3 = CControl(Progress().Row(3)).RectInParent();
    EXPECT_NEAR((marker.top + marker.bottom) / 2.0, (row3.top + row3.bottom) / 2.0, 1.0) << "centred on row 3";
    EXPECT_LE(marker.right, row3.left) << "left of the rows";
    const RECT mark0 = CControl(Progress().Mark(0)).RectInParent();
    const RECT row0 = CControl(Progress().Row(0)).RectInParent();
    EXPECT_NEAR((mark0.top + mark0.bottom) / 2.0, (row0.top + row0.bottom) / 2.0, 1.0) << "the mark stays at its row";
    EXPECT_TRUE(Progress().Animation().Playing());
    EXPECT_EQ(Progress().Marker().Frames().CanvasPixel(0, 0), RGB(255, 255, 255)) << "the marker runs on white";
    // The marker is allowed to overlap the first row's control. No other overlap passes.
    ExpectSoundPage({.overlapAllowed = {{IDC_DEFRAG_PROGRESS_MARKER, IDC_DEFRAG_PROGRESS_FIRST_ROW}}});
    Shot(L"progress", L"running");

    ::SetEvent(m_system.release.get());
    ASSERT_TRUE(WaitUntil([&] { return Shows(Results()); }, 15000));
    Pump(50);
    EXPECT_EQ(Progress().RowCount(), 0u) << "the rows go when the page is hidden";
    EXPECT_TRUE(m_main.busy);
    EXPECT_EQ(m_page->GetLockedMessage(), GetText(L"DEFRAG_RESULTS_INFO"));
    // Four hive rows between the header and the rule and totals.
    ASSERT_EQ(Results().TableRows(), 7u) << "header, four hives, rule, totals";
    EXPECT_EQ(CellText(0, 0), GetText(L"RDRES_TH_FILE"));
    EXPECT_EQ(CellText(0, 3), GetText(L"RDRES_TH_SAVINGS"));
    EXPECT_EQ(CellText(1, 0), L"hive0.dat");
    // Every successful save copies the same fixture, so the size after is m_compactSize for each
    // compacted hive.
    EXPECT_EQ(CellText(1, 2), FormatDefragSize(m_compactSize));
    EXPECT_EQ(CellText(1, 3), L"16.00KB");
    EXPECT_EQ(CellText(2, 1), FormatDefragSize(m_compactSize + 8192));
    EXPECT_EQ(CellText(2, 2), GetText(L"RDRES_FAILED")) << "a failed hive has no size after";
    EXPECT_EQ(CellText(2, 3), GetText(L"RDRES_FAILED"));
    EXPECT_EQ(CellText(3, 3), L"-4.00KB");
    EXPECT_EQ(CellText(4, 3), L"1.50KB");
    EXPECT_EQ(CellText(5, 0), std::wstring(15, L'_'));
    EXPECT_EQ(CellText(5, 1), std::wstring(8, L'_'));
    EXPECT_EQ(CellText(6, 0), GetText(L"RDRES_TOTALS"));
    // Before: (m+16384) + (m-4096) + (m+1536) = 3m + 13824. The failed hive1 is excluded. After:
    // 3m. Saving: 13824 bytes = 13.50KB.
    EXPECT_EQ(CellText(6, 1), FormatDefragSize(3 * m_compactSize + 16384 - 4096 + 1536)) << "compacted hives only";
    EXPECT_EQ(CellText(6, 2), FormatDefragSize(3 * m_compactSize));
    EXPECT_EQ(CellText(6, 3), L"13.50KB");

    // The commit never has the focus and is never the default.
    EXPECT_EQ(::GetFocus(), Results().CancelButton().Handle());
    EXPECT_TRUE(IsEnabled(Results().CommitButton().Handle()));
    // DM_GETDEFID returns the default id in the low word. Both this and the button style are
    // checked, so neither route makes commit the default.
    EXPECT_NE(LOWORD(::SendMessageW(Results().Handle(), DM_GETDEFID, 0, 0)), IDOK);
    EXPECT_NE(::GetWindowLongPtrW(Results().CommitButton().Handle(), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    ExpectSoundPage();
    Shot(L"results", L"four-hives");
}

TEST_F(DefragPagesTest, CancelDuringHiveThreeOfSixFinishesItAndThrowsEverythingAway)
{
    // Six hives with identical savings. Only how many are saved matters here.
    Plant({4096, 4096, 4096, 4096, 4096, 4096});
    // Index 2 is the third hive.
    m_system.blockedSave = 2;
    StartFromMenu();
    WaitForBlockedSave();
    Progress().CancelButton().Focus();
    PressKey(VK_SPACE);
    // The button is disabled at once, so the second click below is ignored.
    EXPECT_FALSE(IsEnabled(Progress().CancelButton().Handle()));
    Click(Progress().CancelButton().Handle()); // no further effect
    Shot(L"progress", L"cancelled");
    ::SetEvent(m_system.release.get());

    ASSERT_TRUE(WaitUntil([&] { return Shows(*m_page->MenuPage()); }, 15000));
    EXPECT_EQ(Holder().BackDepth(), 0u);
    EXPECT_FALSE(m_main.busy);
    // Three saves means hives 1 to 3 were saved and the rest never started.
    ASSERT_EQ(m_system.saves.size(), 3u) << "hive 3 finishes, 4 to 6 are not started";
    for (const std::wstring& copy : m_system.saves)
        EXPECT_FALSE(::PathFileExistsW(copy.c_str())) << "copies are deleted with the list";
    EXPECT_TRUE(m_system.replaces.empty());
    EXPECT_EQ(m_system.restarts, 0);
}

TEST_F(DefragPagesTest, AnEmptyHiveListShowsHeaderRuleAndZeroTotals)
{
    // Nothing is planted here.
    RunToResults();
    // Header, rule and totals only.
    ASSERT_EQ(Results().TableRows(), 3u);
    EXPECT_EQ(CellText(0, 1), GetText(L"RDRES_TH_ORIG_SIZE"));
    EXPECT_EQ(CellText(1, 0), std::wstring(15, L'_'));
    for (size_t column = 1; column < 4; ++column)
        EXPECT_EQ(CellText(2, column), L"0B");
    EXPECT_FALSE(IsEnabled(Results().CommitButton().Handle())) << "nothing compacted, nothing to commit";
    Shot(L"results", L"empty");

    Results().CancelButton().Focus();
    PressKey(VK_SPACE);
    EXPECT_TRUE(Shows(*m_page->MenuPage()));
    EXPECT_FALSE(m_main.busy);
}

TEST_F(DefragPagesTest, CancelOperationThrowsTheCopiesAway)
{
    // Two compacted hives, so the results list holds two copies to throw away.
    Plant({4096, 2048});
    RunToResults();
    Results().CancelButton().Focus();
    PressKey(VK_SPACE);
    EXPECT_TRUE(Shows(*m_page->MenuPage()));
    EXPECT_EQ(Holder().BackDepth(), 0u);
    EXPECT_FALSE(m_main.busy);
    // The list of copies is gone as well as the files.
    EXPECT_FALSE(Results().HasList());
    for (const std::wstring& copy : m_system.saves)
        EXPECT_FALSE(::PathFileExistsW(copy.c_str()));
    EXPECT_TRUE(m_system.replaces.empty());
    EXPECT_EQ(m_system.restarts, 0);
}

// What follows the commit, by what the system answers.
TEST_F(DefragPagesTest, CommitThenRestart)
{
    struct Case {
        const char* name;
        LSTATUS replace;
        BOOL restart;
        // Expected number of restart requests.
        int restarts;          // requests made
        const wchar_t* message; // what the page says; null: nothing, the machine restarts
    };
    const Case cases[] = {
        {"restart requested", ERROR_SUCCESS, TRUE, 1, nullptr},
        {"restart refused", ERROR_SUCCESS, FALSE, 1, L"DEFRAG_RESTART_FAILED"},
        {"nothing replaced", ERROR_ACCESS_DENIED, TRUE, 0, L"DEFRAG_NOTHING_COMMITTED"},
    };
    // Planted once. Each case runs the whole compaction again.
    Plant({4096, 2048});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset keeps the old replace and restart settings, so they are set just below.
        m_system.Reset();
        m_system.replaceResult = c.replace;
        m_system.restartResult = c.restart;
        PageMessages().clear();
        m_main.busy = false;
        // The restart-requested case leaves the results page showing with both buttons disabled,
        // so the next case needs the menu back first.
        if (!Shows(*m_page->MenuPage())) { // as opening the utilities page again does
            Holder().ShowPage(*m_page->MenuPage());
            Holder().ClearBackStack();
        }
        RunToResults();
        Results().CommitButton().Focus();
        PressKey(VK_SPACE);
        // Committing() turns false and HasList() false once the commit has ended, whatever the
        // outcome.
        ASSERT_TRUE(WaitUntil([&] { return !Results().Committing() && !Results().HasList(); }, 15000));
        Pump(50);
        // Both hives are replaced in every case, even when the replacement is refused.
        EXPECT_EQ(m_system.replaces.size(), 2u);
        EXPECT_EQ(m_system.restarts, c.restarts);
        EXPECT_FALSE(m_main.busy);
        if (c.message) {
            ASSERT_EQ(PageMessages().size(), 1u);
            EXPECT_EQ(PageMessages()[0], GetText(c.message));
            EXPECT_TRUE(Shows(*m_page->MenuPage()));
        } else {
            EXPECT_TRUE(PageMessages().empty());
            EXPECT_FALSE(IsEnabled(Results().CommitButton().Handle()));
            EXPECT_FALSE(IsEnabled(Results().CancelButton().Handle()));
            Shot(L"results", L"restarting");
        }
        // Replaced copies stay for the next start; the others go.
        for (const std::wstring& copy : m_system.saves)
            EXPECT_EQ(::PathFileExistsW(copy.c_str()) != FALSE, c.replace == ERROR_SUCCESS);
        // Leaves no copies for the next case. Save's CopyFileW refuses an existing target.
        for (const std::wstring& copy : m_system.saves)
            ::DeleteFileW(copy.c_str());
    }
}

TEST_F(DefragPagesTest, PrivilegesThatCannotBeEnabledAreReportedAndTheMenuReturns)
{
    Plant({4096});
    // Adjust fails, so the run should end before its first save.
    m_system.privilegesFail = true;
    StartFromMenu();
    Pump(100);
    ASSERT_EQ(PageMessages().size(), 1u);
    EXPECT_NE(PageMessages()[0].find(L"Unable to gain backup/restore privileges"), std::wstring::npos)
        << ToUtf8(PageMessages()[0]);
    EXPECT_TRUE(Shows(*m_page->MenuPage()));
    EXPECT_EQ(Holder().BackDepth(), 0u);
    EXPECT_FALSE(m_main.busy);
    // The main window is made busy once and released once, in that order.
    EXPECT_EQ(m_main.busyCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(Progress().RowCount(), 0u);
    EXPECT_TRUE(m_system.saves.empty());
}

TEST(DefragSizeFormat, UnitsByMagnitude)
{
    // Boundaries of each unit. Below 1024 bytes the value is a plain count. Larger values use two
    // decimals. So 1048575 / 1024 = 1023.999 rounds up to 1024.00KB, not 1.00MB. The sign carries
    // through every unit.
    const struct {
        int64_t size;
        const wchar_t* text;
    } cases[] = {
        {0, L"0B"},
        {1023, L"1023B"},
        {-1023, L"-1023B"},
        {1024, L"1.00KB"},
        {1536, L"1.50KB"},
        {-2048, L"-2.00KB"},
        {-4096, L"-4.00KB"},
        {(1 << 20) - 1, L"1024.00KB"},
        {1 << 20, L"1.00MB"},
        {-(1 << 20), L"-1.00MB"},
        {(int64_t{1} << 30) - 1, L"1024.00MB"},
        {int64_t{1} << 30, L"1.00GB"},
        {int64_t{5} << 30, L"5.00GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDefragSize(c.size), c.text) << c.size;
}

} // namespace
