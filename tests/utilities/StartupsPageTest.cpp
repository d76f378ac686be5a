// The startup manager page under Wine: planted Run and RunOnce values of the
// user and the machine, shortcuts in the user's startup folder and records
// of the system configuration tool, switched off and on through the page.
#include "UtilitiesFixture.h"
#include "common/Scratch.h"
#include "ui/UtiStartupsPage.h"
#include "app/StartupRecord.h"
#include "base/Text.h"
#include "base/WindowMessages.h"
#include "config/LocalizationKelvane.h"
#include <shlobj.h>
#include <shlwapi.h>
#include <algorithm>
#include <cwctype>

using namespace uitest;

namespace {

// Relative paths, used under both HKCU and HKLM.
constexpr wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunOnce[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
// Under HKLM. Its startupreg and startupfolder subkeys hold one record key per disabled entry.
constexpr wchar_t kStore[] = L"SOFTWARE\\Microsoft\\Shared Tools\\MSConfig";

// CSIDL_FLAG_CREATE creates the folder when missing. The result of the call is not checked.
std::wstring ShellFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, path);
    return path;
}

// The size is one wchar short of the buffer, so the zeroed last wchar always terminates the
// string. RRF_NOEXPAND returns expandable strings unexpanded. When `found` is given, it reports
// whether the read succeeded. A failed read returns an empty string.
std::wstring ReadText(HKEY root, const std::wstring& path, const std::wstring& name, bool* found = nullptr)
{
    wchar_t data[1024] = {};
    DWORD size = sizeof data - sizeof(wchar_t);
    const LSTATUS status =
        ::RegGetValueW(root, path.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, nullptr, data, &size);
    if (found)
        *found = status == ERROR_SUCCESS;
    return status == ERROR_SUCCESS ? std::wstring(data) : std::wstring();
}

// Opened for reading only. The handle is closed when `key` goes out of scope.
bool KeyPresent(HKEY root, const std::wstring& path)
{
    UniqueRegKey key;
    return ::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

// Creates the key when missing. The length includes the terminating null. Errors are not checked.
void SetText(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& text)
{
    UniqueRegKey key;
    ::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr);
    ::RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// Entries named "uttest..." in every place the page reads, removed again.
class PlantedStartups {
public:
    // Cleaning on construction removes entries left by an earlier interrupted run, so each test
    // starts without any "uttest" entry.
    PlantedStartups() { Clean(); }
    ~PlantedStartups() { Clean(); }

    std::wstring Program() const { return m_programs.Path() + L"\\uttool.exe"; }

    // Removes matching values in the four Run and RunOnce keys and matching record subkeys in the
    // two store keys. It also deletes files beginning with "uttest" in the user's startup folder
    // and in Windows\pss, where shortcut backups go.
    void Clean()
    {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
            for (const wchar_t* path : {kRun, kRunOnce})
                DeleteMarked(root, path, false);
        DeleteMarked(HKEY_LOCAL_MACHINE, std::wstring(kStore) + L"\\startupreg", true);
        DeleteMarked(HKEY_LOCAL_MACHINE, std::wstring(kStore) + L"\\startupfolder", true);
        for (const std::wstring& folder : {ShellFolder(CSIDL_STARTUP), ShellFolder(CSIDL_WINDOWS) + L"\\pss"}) {
            WIN32_FIND_DATAW found{};
            HANDLE find = ::FindFirstFileW((folder + L"\\uttest*").c_str(), &found);
            if (find == INVALID_HANDLE_VALUE)
                continue;
            do
                ::DeleteFileW((folder + L"\\" + found.cFileName).c_str());
            while (::FindNextFileW(find, &found));
            ::FindClose(find);
        }
    }

private:
    // Matching is case-insensitive on the substring "uttest". Names are collected first and
    // deleted afterwards, because deleting during enumeration by index would shift later entries
    // down and skip them. With `keys` set, whole subtrees are deleted. Otherwise values are
    // deleted.
    static void DeleteMarked(HKEY root, const std::wstring& path, bool keys)
    {
        UniqueRegKey key;
        if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS)
            return;
        std::vector<std::wstring> names;
        wchar_t name[512];
        for (DWORD i = 0;; ++i) {
            // Reset before each call, because the enumeration functions overwrite it with the
            // name's length.
            DWORD length = 512;
            const LSTATUS status = keys ? ::RegEnumKeyExW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr)
                                        : ::RegEnumValueW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (status != ERROR_SUCCESS)
                break;
            std::wstring lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(), ::towlower);
            if (lower.find(L"uttest") != std::wstring::npos)
                names.push_back(name);
        }
        for (const std::wstring& n : names)
            keys ? ::RegDeleteTreeW(key.get(), n.c_str()) : ::RegDeleteValueW(key.get(), n.c_str());
    }

    ScratchDir m_programs{L"utilities-startups"};
};

class StartupsPageTest : public UtilitiesFixture {
protected:
    void SetUp() override
    {
        // An empty file is enough for entries pointing at the program not to be reported as
        // missing.
        m_program = m_planted.Program();
        ::CloseHandle(::CreateFileW(m_program.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        m_startupFolder = ShellFolder(CSIDL_STARTUP);
        m_pss = ShellFolder(CSIDL_WINDOWS) + L"\\pss";
    }

    CUtiStartupsPage& Page() { return m_page->StartupsPage(); }
    HWND List() { return Page().List().Hwnd(); }

    void OpenStartups()
    {
        // Waits for the page's load to finish before any row is read.
        Open(false);
        ASSERT_TRUE(WaitUntil([&] { return !Page().Loading(); }, 15000));
        Pump(50);
    }

    void SaveAndWait()
    {
        Page().SaveButton().Focus();
        PressKey(VK_SPACE);
        // Saving reloads the rows, so the wait covers both the save and the reload.
        ASSERT_TRUE(WaitUntil([&] { return !Page().Loading(); }, 15000));
        Pump(50);
    }

    // The row of the entry with this name (-1 when it is not listed).
    int RowOf(const std::wstring& name)
    {
        for (int row = 0; row < ListView_GetItemCount(List()); ++row)
            if (Page().ItemOfRow(row).GetName() == name)
                return row;
        return -1;
    }
    bool Ticked(int row) { return ListView_GetCheckState(List(), row) != FALSE; }
    std::wstring Cell(int row, int column)
    {
        wchar_t text[512] = {};
        ListView_GetItemText(List(), row, column, text, 512);
        return text;
    }

    PlantedStartups m_planted;
    std::wstring m_program;
    std::wstring m_startupFolder;
    std::wstring m_pss;
};

TEST_F(StartupsPageTest, PlantedEntriesAreListedTickedWithTheirDetails)
{
    SetText(HKEY_CURRENT_USER, kRun, L"uttestUserRun", m_program + L" /tray");
    SetText(HKEY_CURRENT_USER, kRunOnce, L"uttestUserOnce", m_program + L" /once");
    SetText(HKEY_LOCAL_MACHINE, kRun, L"uttestMachineRun", m_program);
    // A path beside the program that is never created, so its row is marked missing.
    const std::wstring gone = m_program.substr(0, m_program.rfind(L'\\')) + L"\\uttestgone.exe";
    SetText(HKEY_LOCAL_MACHINE, kRunOnce, L"uttestMachineOnce", gone);
    // An empty file with a .lnk name, enough to be listed from the startup folder.
    const std::wstring link = m_startupFolder + L"\\uttestLink.lnk";
    ::CloseHandle(::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    OpenStartups();

    for (const wchar_t* name : {L"uttestUserRun", L"uttestUserOnce", L"uttestMachineRun", L"uttestMachineOnce",
                                L"uttestLink.lnk"}) {
        SCOPED_TRACE(ToUtf8(name));
        const int row = RowOf(name);
        ASSERT_GE(row, 0);
        EXPECT_TRUE(Ticked(row));
    }
    const int userRun = RowOf(L"uttestUserRun");
    EXPECT_EQ(Cell(userRun, CUtiStartupsPage::kFileLocation), m_program);
    EXPECT_NE(Cell(userRun, CUtiStartupsPage::kKey).find(L"Run"), std::wstring::npos);
    const int goneRow = RowOf(L"uttestMachineOnce");
    EXPECT_EQ(Cell(goneRow, CUtiStartupsPage::kName), L"uttestMachineOnce  [" + GetText(L"SU_STATE_MISSING") + L"]")
        << "the row says its program is missing";
    EXPECT_EQ(Cell(userRun, CUtiStartupsPage::kName), L"uttestUserRun");

    // Every column header is there and every column is sized to its contents.
    HWND header = ListView_GetHeader(List());
    EXPECT_EQ(Header_GetItemCount(header), CUtiStartupsPage::kColumnCount);
    for (int column = 0; column < CUtiStartupsPage::kColumnCount; ++column)
        EXPECT_GT(ListView_GetColumnWidth(List(), column), 0);
    ExpectSoundPage();
    Shot(L"startups", L"listed");
}

TEST_F(StartupsPageTest, UntickAndSaveRecordsTheEntryTickAndSaveRestoresIt)
{
    const std::wstring command = m_program + L" /tray";
    SetText(HKEY_CURRENT_USER, kRun, L"uttestUserRun", command);
    OpenStartups();
    int row = RowOf(L"uttestUserRun");
    ASSERT_GE(row, 0);

    // By keyboard: the row selected, Space unticks it.
    ::SetFocus(List());
    // The row must be focused and selected for Space to toggle its check box.
    ListView_SetItemState(List(), row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    PressKey(VK_SPACE);
    EXPECT_FALSE(Ticked(row));
    SaveAndWait();
    EXPECT_TRUE(Page().LastFailures().empty());
    // Starts true, so a false afterwards proves the read failed.
    bool found = true;
    ReadText(HKEY_CURRENT_USER, kRun, L"uttestUserRun", &found);
    EXPECT_FALSE(found) << "the value left its Run key";
    // The disabled entry is recorded under startupreg by its value name.
    const std::wstring record = std::wstring(kStore) + L"\\startupreg\\uttestUserRun";
    ASSERT_TRUE(KeyPresent(HKEY_LOCAL_MACHINE, record));
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, record, L"command"), command);
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, record, L"item"), L"uttestUserRun");
    // Each part of the time must be stored as a DWORD.
    for (const wchar_t* time : {L"YEAR", L"MONTH", L"DAY", L"HOUR", L"MINUTE", L"SECOND"}) {
        DWORD value = 0, size = sizeof value;
        EXPECT_EQ(::RegGetValueW(HKEY_LOCAL_MACHINE, record.c_str(), time, RRF_RT_REG_DWORD, nullptr, &value, &size),
                  ERROR_SUCCESS)
            << ToUtf8(time);
    }
    row = RowOf(L"uttestUserRun");
    ASSERT_GE(row, 0) << "listed again after the reload";
    EXPECT_FALSE(Ticked(row));
    // After the reload the name cell carries the disabled state in brackets.
    EXPECT_EQ(Cell(row, CUtiStartupsPage::kName), L"uttestUserRun  [" + GetText(L"SU_STATE_DISABLED") + L"]");
    Shot(L"startups", L"unticked-saved");

    ListView_SetCheckState(List(), row, TRUE);
    SaveAndWait();
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, kRun, L"uttestUserRun", &found), command);
    EXPECT_TRUE(found);
    EXPECT_FALSE(KeyPresent(HKEY_LOCAL_MACHINE, record)) << "the record goes";
    EXPECT_TRUE(Ticked(RowOf(L"uttestUserRun")));
}

TEST_F(StartupsPageTest, AShortcutWhoseBackupNameIsTakenGetsOne)
{
    const std::wstring link = m_startupFolder + L"\\uttestLink.lnk";
    ::CloseHandle(::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ::SHCreateDirectoryExW(nullptr, m_pss.c_str(), nullptr);
    // The backup name the page would use first is already taken.
    const std::wstring taken = m_pss + L"\\uttestLink.lnk.Startup";
    ::CloseHandle(::CreateFileW(taken.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    OpenStartups();
    const int row = RowOf(L"uttestLink.lnk");
    ASSERT_GE(row, 0);
    ListView_SetCheckState(List(), row, FALSE);
    SaveAndWait();
    EXPECT_FALSE(::PathFileExistsW(link.c_str()));
    EXPECT_TRUE(::PathFileExistsW((taken + L"1").c_str())) << "the name with 1 appended";
    EXPECT_TRUE(::PathFileExistsW(taken.c_str())) << "the file that was there stays";
    std::wstring recordName = link;
    // The record key is the link's full path with every backslash turned into '^'.
    std::replace(recordName.begin(), recordName.end(), L'\\', L'^');
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, std::wstring(kStore) + L"\\startupfolder\\" + recordName,
                       L"backupExtension"),
              L".Startup1");
}

TEST_F(StartupsPageTest, ARecordOfTheSystemToolIsListedUntickedAndCanBeEnabled)
{
    const std::wstring record = std::wstring(kStore) + L"\\startupreg\\uttestForeign";
    // The record fields the page reads for a disabled Run entry. Here it is an HKCU Run value with
    // its command.
    SetText(HKEY_LOCAL_MACHINE, record, L"hkey", L"HKCU");
    SetText(HKEY_LOCAL_MACHINE, record, L"key", kRun);
    SetText(HKEY_LOCAL_MACHINE, record, L"item", L"uttestForeign");
    SetText(HKEY_LOCAL_MACHINE, record, L"command", m_program + L" /foreign");
    SetText(HKEY_LOCAL_MACHINE, record, L"inimapping", L"0");
    OpenStartups();
    const int row = RowOf(L"uttestForeign");
    ASSERT_GE(row, 0);
    EXPECT_FALSE(Ticked(row));
    ListView_SetCheckState(List(), row, TRUE);
    SaveAndWait();
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, kRun, L"uttestForeign"), m_program + L" /foreign");
    EXPECT_FALSE(KeyPresent(HKEY_LOCAL_MACHINE, record));
    EXPECT_TRUE(Ticked(RowOf(L"uttestForeign")));
}

TEST_F(StartupsPageTest, AChangeThatFailsIsListedWithItsReason)
{
    // A record whose value is back in the Run key: enabling it would
    // overwrite that value, which is refused.
    const std::wstring record = std::wstring(kStore) + L"\\startupreg\\uttestClash";
    SetText(HKEY_LOCAL_MACHINE, record, L"hkey", L"HKCU");
    SetText(HKEY_LOCAL_MACHINE, record, L"key", kRun);
    SetText(HKEY_LOCAL_MACHINE, record, L"item", L"uttestClash");
    SetText(HKEY_LOCAL_MACHINE, record, L"command", m_program + L" /old");
    SetText(HKEY_LOCAL_MACHINE, record, L"inimapping", L"0");
    SetText(HKEY_CURRENT_USER, kRun, L"uttestClash", m_program + L" /new");
    OpenStartups();
    // The live value and the record have the same name. The disabled row is the record, and the
    // last match is kept.
    int row = -1;
    for (int r = 0; r < ListView_GetItemCount(List()); ++r)
        if (Page().ItemOfRow(r).GetName() == L"uttestClash" && !Page().ItemOfRow(r).IsEnabled())
            row = r;
    ASSERT_GE(row, 0);
    ListView_SetCheckState(List(), row, TRUE);
    SaveAndWait();
    ASSERT_EQ(Page().LastFailures().size(), 1u);
    // rfind with position 0 is a starts-with check. The failure is reported as the name, ": ",
    // then a reason.
    EXPECT_EQ(Page().LastFailures()[0].rfind(L"uttestClash: ", 0), 0u) << ToUtf8(Page().LastFailures()[0]);
    EXPECT_GT(Page().LastFailures()[0].size(), std::wstring(L"uttestClash: ").size()) << "with the reason";
    ASSERT_EQ(PageMessages().size(), 1u);
    EXPECT_EQ(PageMessages()[0].rfind(GetText(L"SU_SAVE_FAILED"), 0), 0u);
    EXPECT_NE(PageMessages()[0].find(Page().LastFailures()[0]), std::wstring::npos);
    // The refused change leaves both the live value and the record in place.
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, kRun, L"uttestClash"), m_program + L" /new") << "left as it was";
    EXPECT_TRUE(KeyPresent(HKEY_LOCAL_MACHINE, record));
}

TEST_F(StartupsPageTest, EveryColumnSorts)
{
    // Each column orders the three entries differently: names B, A, C against folders a, c, b.
    SetText(HKEY_CURRENT_USER, kRun, L"uttestB", L"C:\\nowhere\\a\\uttestx.exe");
    SetText(HKEY_CURRENT_USER, kRun, L"uttestA", L"C:\\nowhere\\c\\uttesty.exe");
    SetText(HKEY_LOCAL_MACHINE, kRun, L"uttestC", L"C:\\nowhere\\b\\uttestz.exe");
    OpenStartups();
    for (int column = 0; column < CUtiStartupsPage::kColumnCount; ++column) {
        SCOPED_TRACE(column);
        if (Page().List().SortColumn() == column)
            Page().List().HeaderClick(column); // make it descending, then ascending below
        Page().List().HeaderClick(column);
        ASSERT_EQ(Page().List().SortColumn(), column);
        const bool ascending = Page().List().SortDirection() == CListSortState::Ascending;
        std::vector<std::wstring> texts;
        for (int row = 0; row < ListView_GetItemCount(List()); ++row)
            texts.push_back(Cell(row, column));
        // lstrcmpiW compares without case, so the check accepts any case-insensitive order of
        // equal texts.
        auto order = [](const std::wstring& a, const std::wstring& b) { return ::lstrcmpiW(a.c_str(), b.c_str()) < 0; };
        if (ascending)
            EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end(), order));
        else
            EXPECT_TRUE(std::is_sorted(texts.rbegin(), texts.rend(), order));
        // Each entry's cells stay together.
        const int row = RowOf(L"uttestA");
        ASSERT_GE(row, 0);
        EXPECT_EQ(Cell(row, CUtiStartupsPage::kFileLocation), L"C:\\nowhere\\c\\uttesty.exe");
    }
}

// The page's worker made slow: the test says when each load may finish.
HANDLE g_loadMayEnd = nullptr;
std::atomic<int> g_loads{0};
// Counts each load before blocking, so a test can tell a load has started. The wait is up to 20 s
// for `g_loadMayEnd`. The real items are then loaded, so the rows reflect the registry at the
// moment of release.
StartupItems SlowLoad()
{
    ++g_loads;
    ::WaitForSingleObject(g_loadMayEnd, 20000);
    CStartupManager manager;
    return manager.LoadItems();
}

TEST_F(StartupsPageTest, AReloadAskedForDuringALoadDropsTheOlderResult)
{
    UniqueHandle mayEnd(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // Manual-reset, so once set every later load passes straight through.
    g_loadMayEnd = mayEnd.get();
    g_loads = 0;
    ScopedStartupLoader slow(&SlowLoad);
    Open(false);
    ASSERT_TRUE(WaitUntil([] { return g_loads.load() == 1; }));
    EXPECT_TRUE(Page().Loading());
    EXPECT_FALSE(IsEnabled(Page().SaveButton().Handle())) << "no Save while the rows are about to change";
    ::PostMessageW(Page().Handle(), UM_PAGE_ACTIVATED, 0, 0);
    Pump(50);
    EXPECT_EQ(g_loads.load(), 1) << "one load at a time";
    // Written while the first load is still waiting, before either load reads the registry.
    SetText(HKEY_CURRENT_USER, kRun, L"uttestLate", m_program);
    ::SetEvent(mayEnd.get());
    ASSERT_TRUE(WaitUntil([&] { return !Page().Loading(); }, 15000));
    EXPECT_EQ(g_loads.load(), 2);
    EXPECT_GE(RowOf(L"uttestLate"), 0) << "the rows are the second load's";
    EXPECT_TRUE(IsEnabled(Page().SaveButton().Handle()));
    // Waits until the counter of running loads returns to zero.
    EXPECT_TRUE(WaitUntil([] { return CUtiStartupsPage::LoadsRunning() == 0; }));
}

TEST_F(StartupsPageTest, ClosingTheWindowDuringASlowLoadIsClean)
{
    UniqueHandle mayEnd(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    g_loadMayEnd = mayEnd.get();
    g_loads = 0;
    ScopedStartupLoader slow(&SlowLoad);
    Open(false);
    ASSERT_TRUE(WaitUntil([] { return g_loads.load() == 1; }));
    ::DestroyWindow(Window());
    m_page.reset();
    ::SetEvent(mayEnd.get());
    EXPECT_TRUE(WaitUntil([] { return CUtiStartupsPage::LoadsRunning() == 0; }, 15000))
        << "the worker ends and frees its result";
    // Processes any messages posted after the window was gone.
    Pump(100);
}

} // namespace
