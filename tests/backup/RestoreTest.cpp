/*
 * Builds values under a scratch Victim key, removes them through a BackupSet, and brings them back
 * with RestoreBackup; tree snapshots taken before and after must match exactly.
 * SetRegistryEditorRunner replaces how the registry editor is started, so tests can see which file
 * is handed over or make the start fail. RefusedValue hooks NtSetValueKey to deny one value name
 * and so forces a partial restore. A backup is deleted only when every item came back.
 * RestoreBackupsDownTo and DeleteBackupsUpTo work through a newest-first list of rows: restoring
 * goes from the newest down, deleting from the oldest up.
 */
#include "backup/BackupSet.h"
#include "backup/Restore.h"
#include "base/Text.h"
#include "registry/NtRegPath.h"
#include "BackupTestSupport.h"
#include "common/NtRegistryHook.h"
#include "common/Scratch.h"
#include "config/Settings.h"
#include "base/Unique.h"
#include <gtest/gtest.h>
#include <shlobj.h>
#include <regex>

namespace {

// Each byte is i*7+seed truncated to 8 bits, so neighbouring bytes differ; Pattern(3, 3) gives 3,
// 10, 17.
std::vector<BYTE> Pattern(size_t count, int seed)
{
    std::vector<BYTE> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<BYTE>(i * 7 + seed);
    return out;
}

// Raw UTF-16 bytes, two per character. withNul adds a two-byte terminator, so "abc" gives 6 bytes
// without it and 8 with it.
std::vector<BYTE> Utf16(std::wstring_view text, bool withNul)
{
    std::vector<BYTE> out(reinterpret_cast<const BYTE*>(text.data()),
                          reinterpret_cast<const BYTE*>(text.data() + text.size()));
    if (withNul)
        out.insert(out.end(), {0, 0});
    return out;
}

// One value to create: a key path under Victim (empty for Victim itself), the value name, the raw
// type and the exact data.
struct ValueCase {
    const wchar_t* key; // relative to the victim key
    std::wstring name;
    DWORD type;
    std::vector<BYTE> data;
};

// Values that the registry editor imports as they are.
std::vector<ValueCase> OrdinaryValues()
{
    return {
        {L"", L"", REG_SZ, Utf16(L"default text", true)},
        {L"", L"plain", REG_SZ, Utf16(L"C:\\Program Files\\x.exe", true)},
        {L"", L"empty sz", REG_SZ, Utf16(L"", true)},
        {L"", L"expand", REG_EXPAND_SZ, Utf16(L"%SystemRoot%\\x", true)},
        {L"", L"multi", REG_MULTI_SZ, Utf16(std::wstring(L"one\0two\0\0", 9), false)},
        {L"", L"dword", REG_DWORD, {1, 2, 3, 4}},
        {L"", L"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {L"", L"binary 100", REG_BINARY, Pattern(100, 1)},
        {L"", L"none", REG_NONE, {}},
        {L"Sub Key", L"back\\slash", REG_SZ, Utf16(L"b", true)},
        {L"Sub Key", L"with \"quotes\"", REG_BINARY, Pattern(5, 2)},
        {L"Sub Key\\\x00DCnïcødé 中文", L"név \x4E2D\x6587", REG_SZ, Utf16(L"ünï", true)},
        {L"Sub Key\\\x00DCnïcødé 中文", L"big-endian", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 9}},
        {L"Empty Sub", L"", REG_NONE, {}},
    };
}

// Values that only an exact restore gives back.
std::vector<ValueCase> AwkwardValues()
{
    return {
        {L"", L"sz no nul", REG_SZ, Utf16(L"abc", false)},
        {L"", L"sz odd", REG_SZ, {'a', 0, 'b', 0, 'c'}},
        {L"", L"expand no nul", REG_EXPAND_SZ, Utf16(L"%x%", false)},
        {L"", L"multi no nul", REG_MULTI_SZ, Utf16(std::wstring(L"a\0b", 3), false)},
        {L"", L"zero sz", REG_SZ, {}},
        {L"", L"dword of 2", REG_DWORD, {5, 0}},
        {L"", L"odd type", 0x12345, Pattern(3, 3)},
        {L"", L"link", REG_LINK, Utf16(L"\\Registry\\Machine", false)},
        {L"", L"resources", REG_RESOURCE_LIST, Pattern(40, 4)},
        {L"", L"large", REG_BINARY, Pattern(300000, 5)},
        {L"", L"lone \xD800 surrogate", REG_BINARY, Pattern(2, 6)},
        {L"", L"trailing blank ", REG_SZ, Utf16(L"t", true)},
        {L"", L"=[]@", REG_SZ, Utf16(L"=", true)},
        {L"Deep\\Deeper\\Deepest", L"d", REG_DWORD, {9, 9, 9, 9}},
        {L"Blank ", L"b", REG_SZ, Utf16(L"key name ends in a blank", true)},
    };
}

class RestoreTest : public ::testing::Test {
protected:
    // Each test uses a test settings brand; TearDown restores the default editor runner and the
    // usual brand, so no later test inherits either.
    void SetUp() override { SetSettingsBrand(L"KelvaneTests\\RestoreSettings"); }
    void TearDown() override
    {
        SetRegistryEditorRunner({});
        SetSettingsBrand(L"Velmark");
    }

    std::wstring BackupFolder() const { return dir.Path() + L"\\Backup"; }
    std::wstring VictimPath() const { return scratch.FullPath() + L"\\Victim"; }
    std::wstring VictimSubPath() const { return scratch.SubPath() + L"\\Victim"; }

    void Build(const std::vector<ValueCase>& values)
    {
        // An empty key puts the value on Victim itself; otherwise the relative path is joined to
        // Victim with a backslash.
        for (const ValueCase& v : values)
            scratch.SetRaw(std::wstring(L"Victim") + (*v.key ? L"\\" : L"") + v.key, v.name, v.type, v.data.data(),
                           static_cast<DWORD>(v.data.size()));
    }

    // Deletes the victim key through a backup set; returns the backup's name.
    std::wstring BackUpAndDeleteVictim()
    {
        BackupSet set(BackupFolder());
        EXPECT_TRUE(set.BeginBackup());
        // DeleteSection removes the whole Victim tree through the set, so the key must be gone
        // afterwards.
        ResultPair r = set.DeleteSection(VictimPath(), GetNullBatch().get());
        EXPECT_EQ(r.code, 0u) << Hex32(r.code);
        EXPECT_FALSE(KeyExists(VictimPath()));
        return set.Name();
    }

    SteppingClock clock;
    ScratchDir dir{L"Restore"};
    ScratchKey scratch{L"Restore"};
    ScratchKey settings{L"RestoreSettings", HKEY_LOCAL_MACHINE}; // what restoring writes to the settings
};

} // namespace

TEST_F(RestoreTest, EveryKeyAndValueComesBackByteForByte)
{
    Build(OrdinaryValues());
    Build(AwkwardValues());
    scratch.CreateSubKey(L"Victim\\Really Empty");
    const TreeSnapshot before = SnapshotTree(HKEY_CURRENT_USER, VictimSubPath());
    // Nine keys: Victim, Sub Key, its Unicode subkey, Empty Sub, Deep and its two levels, Blank,
    // and Really Empty. Keys without values count too.
    ASSERT_EQ(before.size(), 9u);
    const std::wstring name = BackUpAndDeleteVictim();

    // The real registry editor is started as shipped; Wine's refuses "/i"
    // and imports nothing, so the program's own reader restores the file.
    RestoreOutcome outcome = RestoreBackup(BackupFolder(), name);
    EXPECT_TRUE(outcome.editorStarted);
    // notRestored names each item that failed; it is joined here for the failure message.
    EXPECT_TRUE(outcome.Complete()) << ToUtf8(Join(outcome.notRestored, L"\n"));
    EXPECT_EQ(DescribeDifference(before, SnapshotTree(HKEY_CURRENT_USER, VictimSubPath())), L"");
    // A complete restore removes every file of the backup, leaving the folder empty.
    EXPECT_TRUE(FolderEntries(BackupFolder()).empty());
}

TEST_F(RestoreTest, TheRegistryEditorImportsTheOrdinaryCases)
{
    Build(OrdinaryValues());
    const TreeSnapshot before = SnapshotTree(HKEY_CURRENT_USER, VictimSubPath());
    const std::wstring name = BackUpAndDeleteVictim();
    const std::wstring file = BackupFolder() + L"\\" + name + L".reg";

    // What a user's double-click does: the editor alone, no help from us.
    RunAndWait(L"regedit.exe /S \"" + file + L"\"");
    EXPECT_EQ(DescribeDifference(before, SnapshotTree(HKEY_CURRENT_USER, VictimSubPath())), L"");

    ::RegDeleteTreeW(HKEY_CURRENT_USER, VictimSubPath().c_str());
    EXPECT_EQ(RunAndWait(L"reg.exe import \"" + file + L"\""), 0);
    EXPECT_EQ(DescribeDifference(before, SnapshotTree(HKEY_CURRENT_USER, VictimSubPath())), L"");
}

TEST_F(RestoreTest, WhatTheEditorAltersIsSetRightAgain)
{
    Build(AwkwardValues());
    const TreeSnapshot before = SnapshotTree(HKEY_CURRENT_USER, VictimSubPath());
    const std::wstring name = BackUpAndDeleteVictim();
    std::vector<std::wstring> seen;
    // The runner records the path and starts the real editor. The restore must then set right
    // whatever the editor changed in the awkward values.
    SetRegistryEditorRunner([&](const std::wstring& file) {
        seen.push_back(file);
        return RunAndWait(L"regedit.exe /S \"" + file + L"\"") >= 0;
    });
    RestoreOutcome outcome = RestoreBackup(BackupFolder(), name);
    // The editor is started once, with the backup's .reg file.
    EXPECT_EQ(seen, (std::vector<std::wstring>{BackupFolder() + L"\\" + name + L".reg"}));
    EXPECT_TRUE(outcome.Complete()) << ToUtf8(Join(outcome.notRestored, L"\n"));
    EXPECT_EQ(DescribeDifference(before, SnapshotTree(HKEY_CURRENT_USER, VictimSubPath())), L"");
}

namespace {

// The name whose write RefuseOneSet denies while a RefusedValue is alive.
const wchar_t* g_refusedValue = L"";

// Writing the value named g_refusedValue is denied.
NTSTATUS NTAPI RefuseOneSet(HANDLE key, PUNICODE_STRING name, ULONG index, ULONG type, PVOID data, ULONG size)
{
    // UNICODE_STRING lengths are in bytes, hence the halving to count wide characters. Every other
    // write goes to the real NtSetValueKey.
    if (name && std::wstring_view(name->Buffer, name->Length / 2) == g_refusedValue)
        return STATUS_ACCESS_DENIED;
    return ScopedNtRegistryHook::Real().NtSetValueKey(key, name, index, type, data, size);
}

class RefusedValue {
public:
    // The member initializer installs the hook before the name is set. On destruction the name is
    // cleared first, and the member's destructor then removes the hook.
    explicit RefusedValue(const wchar_t* name) : m_hook(Table()) { g_refusedValue = name; }
    ~RefusedValue() { g_refusedValue = L""; }

private:
    static NtRegistryEntryPoints Table()
    {
        // Every entry point stays real except NtSetValueKey.
        NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
        table.NtSetValueKey = &RefuseOneSet;
        return table;
    }
    ScopedNtRegistryHook m_hook;
};

} // namespace

TEST_F(RestoreTest, ABackupIsDeletedOnlyWhenEverythingIsBack)
{
    scratch.SetString(L"Victim", L"stuck", L"cannot be written back");
    scratch.SetString(L"Victim\\Sub", L"fine", L"comes back");
    const TreeSnapshot before = SnapshotTree(HKEY_CURRENT_USER, VictimSubPath());
    const std::wstring name = BackUpAndDeleteVictim();
    const std::wstring file = BackupFolder() + L"\\" + name + L".reg";

    // The runner only counts calls and imports nothing, so everything that comes back is written
    // by the program's own restore.
    int runs = 0;
    SetRegistryEditorRunner([&](const std::wstring& f) {
        ++runs;
        EXPECT_TRUE(FileExists(f)); // handed over intact; imports nothing
        return true;
    });
    RestoreOutcome outcome;
    {
        RefusedValue refused(L"stuck");
        outcome = RestoreBackup(BackupFolder(), name);
    }
    // Only the refused value is missing. The subkey's value is restored anyway, while the .reg
    // file and the backup listing remain.
    EXPECT_EQ(outcome.notRestored, (std::vector<std::wstring>{L"RegValue:" + VictimPath() + L"\\[stuck]"}));
    EXPECT_TRUE(FileExists(file));
    ASSERT_EQ(ListBackups(BackupFolder()).size(), 1u);
    EXPECT_TRUE(ValueExists(VictimPath() + L"\\Sub", L"fine"));

    // Without the hook, the second attempt completes, the editor runs a second time, and the
    // backup file is deleted.
    outcome = RestoreBackup(BackupFolder(), name);
    EXPECT_TRUE(outcome.Complete()) << ToUtf8(Join(outcome.notRestored, L"\n"));
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(FileExists(file));
    EXPECT_EQ(DescribeDifference(before, SnapshotTree(HKEY_CURRENT_USER, VictimSubPath())), L"");
}

TEST_F(RestoreTest, AnUnreadableRegistryFileIsKept)
{
    ::SHCreateDirectoryExW(nullptr, BackupFolder().c_str(), nullptr);
    const std::wstring file = BackupFolder() + L"\\Backup_Hand.reg";
    // A quoted string value, a form the reader refuses, so the program's own reader cannot restore
    // this file.
    std::wstring text = L"\xFEFFWindows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\X]\r\n\"v\"=\"text\"\r\n";
    // The wide text is written as raw bytes, two per character.
    dir.CreateFile(L"Backup\\Backup_Hand.reg", std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
    SetRegistryEditorRunner([](const std::wstring&) { return false; });
    RestoreOutcome outcome = RestoreBackup(BackupFolder(), L"Backup_Hand");
    EXPECT_FALSE(outcome.editorStarted);
    ASSERT_EQ(outcome.notRestored.size(), 1u);
    // The entry must begin with the file path; a reason may follow it.
    EXPECT_EQ(outcome.notRestored[0].rfind(L"RegFile:" + file, 0), 0u) << ToUtf8(outcome.notRestored[0]);
    EXPECT_TRUE(FileExists(file));
}

TEST_F(RestoreTest, AnEditorThatCannotStartLeavesTheBackupWholeAndTheRegistryAlone)
{
    scratch.SetString(L"Victim", L"v", L"x");
    const std::wstring name = BackUpAndDeleteVictim();
    const std::wstring file = BackupFolder() + L"\\" + name + L".reg";
    SetRegistryEditorRunner([](const std::wstring&) { return false; });
    RestoreOutcome outcome = RestoreBackup(BackupFolder(), name);
    EXPECT_FALSE(outcome.editorStarted);
    EXPECT_EQ(outcome.notRestored,
              (std::vector<std::wstring>{L"RegFile:" + file + L" (the registry editor could not be started)"}));
    // When the editor cannot start, the registry is not written at all: the key stays absent and
    // the backup stays whole.
    EXPECT_FALSE(KeyExists(VictimPath()));
    EXPECT_TRUE(FileExists(file));
    EXPECT_EQ(ListBackups(BackupFolder()).size(), 1u);
}

TEST_F(RestoreTest, MovedFilesComeBack)
{
    SetRegistryEditorRunner([](const std::wstring&) { return true; });
    // Both paths contain commas, the character the .bak list puts between an original path and its
    // moved path.
    std::wstring a = dir.CreateFile(L"apps\\Vendor, Inc\\app.lnk", "a");
    std::wstring b = dir.CreateFile(L"apps\\other\\b,c.lnk", "b");
    std::wstring name;
    {
        BackupSet set(BackupFolder());
        ASSERT_TRUE(set.BeginBackup());
        EXPECT_EQ(set.MoveFileToBackup(a).code, 0u);
        EXPECT_EQ(set.MoveFileToBackup(b).code, 0u);
        name = set.Name();
    }
    EXPECT_FALSE(FileExists(a));
    RestoreOutcome outcome = RestoreBackup(BackupFolder(), name);
    EXPECT_TRUE(outcome.Complete()) << ToUtf8(Join(outcome.notRestored, L"\n"));
    EXPECT_EQ(ReadFileBytes(a), "a");
    EXPECT_EQ(ReadFileBytes(b), "b");
    EXPECT_TRUE(FolderEntries(BackupFolder()).empty());
}

TEST_F(RestoreTest, AFileThatCannotMoveBackKeepsTheBackup)
{
    SetRegistryEditorRunner([](const std::wstring&) { return true; });
    std::wstring a = dir.CreateFile(L"apps\\a.lnk", "old");
    std::wstring b = dir.CreateFile(L"apps\\b.lnk", "b");
    std::wstring name;
    {
        BackupSet set(BackupFolder());
        ASSERT_TRUE(set.BeginBackup());
        set.MoveFileToBackup(a);
        set.MoveFileToBackup(b);
        name = set.Name();
    }
    // A new file now occupies a's original place, so moving a back must fail without overwriting
    // it.
    dir.CreateFile(L"apps\\a.lnk", "new"); // something took the old place
    RestoreOutcome outcome = RestoreBackup(BackupFolder(), name);
    EXPECT_EQ(outcome.notRestored, (std::vector<std::wstring>{L"File:" + a}));
    EXPECT_EQ(ReadFileBytes(b), "b");
    EXPECT_EQ(ReadFileBytes(a), "new");
    const std::wstring moveFolder = BackupFolder() + L"\\" + name;
    EXPECT_EQ(ReadFileBytes(moveFolder + L"\\a.lnk"), "old");
    // The .bak list, UTF-8 with a byte-order mark, now names only a; the line for b, which did
    // come back, is gone.
    EXPECT_EQ(ReadFileBytes(moveFolder + L".bak"),
              "\xEF\xBB\xBF" + ToUtf8(a + L"," + moveFolder + L"\\a.lnk\r\n"));
    EXPECT_EQ(ListBackups(BackupFolder()).size(), 1u);

    ::DeleteFileW(a.c_str());
    outcome = RestoreBackup(BackupFolder(), name);
    EXPECT_TRUE(outcome.Complete());
    EXPECT_EQ(ReadFileBytes(a), "old");
    EXPECT_TRUE(FolderEntries(BackupFolder()).empty());
}

TEST_F(RestoreTest, RestoringRemovesTheFailedListEntriesOfItsRepair)
{
    ScratchKey blocked(L"RestoreBlocked", HKEY_LOCAL_MACHINE);
    // -5 is the entry this repair queues for removal; 6 is not queued and must survive.
    blocked.SetString(L"FontErrors", L"-5", L"an entry of this repair");
    blocked.SetString(L"FontErrors", L"6", L"an older entry");
    const std::wstring keyPath = blocked.FullPath() + L"\\FontErrors";
    std::wstring name;
    {
        BackupSet set(BackupFolder());
        ASSERT_TRUE(set.BeginBackup());
        // Queued while the set's backup is open, so the removal belongs to this backup.
        QueueFailedListRemoval(keyPath, L"-5");
        name = set.Name();
    }
    SetRegistryEditorRunner([](const std::wstring&) { return true; });
    RestoreOutcome outcome = RestoreBackup(BackupFolder(), name);
    EXPECT_TRUE(outcome.Complete()) << ToUtf8(Join(outcome.notRestored, L"\n"));
    EXPECT_FALSE(ValueExists(keyPath, L"-5"));
    EXPECT_TRUE(ValueExists(keyPath, L"6"));
}

TEST_F(RestoreTest, RowsListNonEmptyRegistryFilesNewestFirstOnce)
{
    // Created one after another, so that creation times follow this order.
    for (const wchar_t* file : {L"Backup_Old.reg", L"Backup_Mid.reg", L"Backup_New.reg"}) {
        dir.CreateFile(std::wstring(L"Backup\\") + file, "x");
        ::Sleep(30);
    }
    dir.CreateFile(L"Backup\\Backup_Empty.reg", "");  // empty: not a backup
    dir.CreateFile(L"Backup\\.reg", "x");             // no name: it would address the whole folder
    dir.CreateFile(L"Backup\\Backup_Other.reg.txt", "x");
    dir.CreateDir(L"Backup\\Folder.reg");

    // Only the three named, non-empty .reg files count, newest creation time first.
    std::vector<BackupRow> rows = ListBackups(BackupFolder());
    std::vector<std::wstring> names;
    for (const BackupRow& r : rows)
        names.push_back(r.name);
    ASSERT_EQ(names.size(), 3u) << ToUtf8(Join(names, L","));
    EXPECT_EQ(names[0], L"Backup_New");
    EXPECT_EQ(names[1], L"Backup_Mid");
    EXPECT_EQ(names[2], L"Backup_Old");
    // createdText has a capitalised month name, a two-digit day, a four-digit year, and the time
    // in parentheses.
    EXPECT_TRUE(std::regex_match(rows[0].createdText, std::wregex(L"[A-Z][a-z]+ \\d\\d, \\d{4} \\(\\d\\d:\\d\\d:\\d\\d\\)")))
        << ToUtf8(rows[0].createdText);

    // Sorting by name with false is descending: Old, New, Mid.
    SortBackupRows(rows, BackupColumn::Name, false);
    EXPECT_EQ(rows[0].name, L"Backup_Old");
    EXPECT_EQ(rows[2].name, L"Backup_Mid");
    // By date ascending, the oldest comes first.
    SortBackupRows(rows, BackupColumn::Date, true);
    EXPECT_EQ(rows[0].name, L"Backup_Old");
}

TEST_F(RestoreTest, RestoreGoesFromTheNewestDownToTheChosenOneAndDeleteFromTheOldestUp)
{
    // Three repairs of one value: each backup holds the value as it was.
    scratch.SetString(L"Victim", L"v", L"first");
    std::vector<std::wstring> order;
    SetRegistryEditorRunner([&](const std::wstring& file) {
        order.push_back(file.substr(file.rfind(L'\\') + 1));
        return true;
    });
    std::vector<std::wstring> names;
    // Each pass backs up and deletes v, then writes the next text. So backup 0 holds first, backup
    // 1 second and backup 2 third, and the last pass leaves v deleted.
    for (const wchar_t* next : {L"second", L"third", L""}) {
        BackupSet set(BackupFolder());
        ASSERT_TRUE(set.BeginBackup());
        set.DeleteRegistryValue(VictimPath(), L"v", GetNullBatch().get());
        names.push_back(set.Name());
        if (*next)
            scratch.SetString(L"Victim", L"v", next);
    }
    ASSERT_EQ(ListBackups(BackupFolder()).size(), 3u);
    // Rows are listed newest first, the order ListBackups gives.
    std::vector<BackupRow> rows{BackupRow{names[2], {}, {}}, BackupRow{names[1], {}, {}}, BackupRow{names[0], {}, {}}};

    // Index 1 restores rows 0 and 1, newest first, so the last value written is the middle
    // backup's. Restored backups are deleted, and only the oldest remains.
    std::vector<RestoredRow> restored = RestoreBackupsDownTo(BackupFolder(), rows, 1);
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(order, (std::vector<std::wstring>{names[2] + L".reg", names[1] + L".reg"}));
    std::wstring value;
    CNtRegKey key;
    CNtRegPath(VictimPath()).OpenKey(key);
    key.GetString(L"v", value, false);
    EXPECT_EQ(value, L"second"); // the state before the middle repair

    rows = ListBackups(BackupFolder());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, names[0]);
}

TEST_F(RestoreTest, DeleteGoesFromTheOldestUpToTheChosenOne)
{
    std::vector<BackupRow> rows;
    for (const wchar_t* file : {L"one.lnk", L"two.lnk", L"three.lnk"}) {
        BackupSet set(BackupFolder());
        ASSERT_TRUE(set.BeginBackup());
        set.MoveFileToBackup(dir.CreateFile(file, "x"));
        rows.insert(rows.begin(), BackupRow{set.Name(), {}, {}});
    }
    // Each backup leaves three entries, its move folder, its .bak list and its .reg file: nine in
    // all.
    EXPECT_EQ(FolderEntries(BackupFolder()).size(), 9u);
    // Rows are newest first, so deleting up to index 1 removes rows 2 and 1, the two oldest, and
    // returns that count.
    EXPECT_EQ(DeleteBackupsUpTo(BackupFolder(), rows, 1), 2u);
    EXPECT_EQ(FolderEntries(BackupFolder()),
              (std::vector<std::wstring>{rows[0].name, rows[0].name + L".bak", rows[0].name + L".reg"}));
}

TEST_F(RestoreTest, RestoreStopsAtABackupThatDidNotComeBackCompletely)
{
    scratch.SetString(L"Victim", L"stuck", L"x");
    std::wstring older = BackUpAndDeleteVictim();
    scratch.SetString(L"Victim", L"other", L"y");
    std::wstring newer = BackUpAndDeleteVictim();
    std::vector<BackupRow> rows{BackupRow{newer, {}, {}}, BackupRow{older, {}, {}}};
    SetRegistryEditorRunner([](const std::wstring&) { return true; });
    std::vector<RestoredRow> restored;
    {
        RefusedValue refused(L"other"); // a value of the newer backup only
        restored = RestoreBackupsDownTo(BackupFolder(), rows, 1);
    }
    // The newer backup comes back incomplete, so the older one is not attempted and both stay
    // listed.
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].name, newer);
    EXPECT_FALSE(restored[0].outcome.Complete());
    EXPECT_EQ(ListBackups(BackupFolder()).size(), 2u);
}

TEST_F(RestoreTest, NamesThatAreNotBackupsAreRefused)
{
    ::SHCreateDirectoryExW(nullptr, BackupFolder().c_str(), nullptr);
    std::wstring keep = dir.CreateFile(L"Backup\\keep.txt", "k");
    // Empty, parent-relative, slash-containing and drive-relative names are refused before any
    // file is touched.
    for (const wchar_t* bad : {L"", L"..", L"..\\x", L"a/b", L"C:x"}) {
        SCOPED_TRACE(ToUtf8(bad));
        EXPECT_FALSE(IsBackupName(bad));
        EXPECT_FALSE(DeleteBackup(BackupFolder(), bad));
        EXPECT_FALSE(RestoreBackup(BackupFolder(), bad).Complete());
    }
    EXPECT_TRUE(FileExists(keep));
    // A valid name with no backup behind it still does not restore.
    EXPECT_FALSE(RestoreBackup(BackupFolder(), L"Backup_Missing").Complete());
}
