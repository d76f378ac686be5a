/*
 * Tests BackupSet, which exports registry keys and values to a .reg file before deleting them and
 * moves files into a backup folder while writing a list of the moves. A set runs BeginBackup, then
 * the delete and move calls, then EndBackup. When no backup has begun, deletes happen without any
 * export. The tests use a stepping clock so that each set gets its own name, scratch folders and
 * keys, and ScopedNtRegistryHook tables that make single NT registry calls fail. They then check
 * that a failed export leaves the registry unchanged and puts nothing into the .reg file.
 */
#include "backup/BackupSet.h"
#include "backup/RegFileReader.h"
#include "base/Text.h"
#include "registry/NtRegPath.h"
#include "BackupTestSupport.h"
#include "common/NtRegistryHook.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>

namespace {

// The code reported when a key or value to delete no longer exists.
constexpr DWORD kStatusNotFound = 0xC0000034;

class BackupSetTest : public ::testing::Test {
protected:
    // The backup folder is a subfolder of the scratch folder, so it exists only after some set has
    // begun a backup.
    std::wstring BackupFolder() const { return dir.Path() + L"\\Backup"; }

    // Constructing the clock resets any freeze and installs the stepping clock; its destructor
    // puts the real clock back when the fixture goes.
    SteppingClock clock;
    ScratchDir dir{L"BackupSet"};
    ScratchKey scratch{L"BackupSet"};
    // Owned by the fixture; the tests pass only the raw pointer to the calls under test.
    LogBatchPtr batch = GetNullBatch();
};

// A writer whose every write fails, as on a full disk.
class FailingWriter : public CRegFile::BaseState {
public:
    // Every write throws with the disk-full code. The tests expect this to come back as a
    // ResultPair of ERROR_DISK_FULL and ERRKIND_WIN32, not as an exception.
    void WriteText(std::wstring_view) override
    {
        throw CErrorCodeException(ERROR_DISK_FULL, ERRKIND_WIN32, L"Failure in WriteFile");
    }
};

} // namespace

// The name is the month spelled out, followed by zero-padded two-digit fields: day, the last two
// digits of the year, hour, minute and second.
TEST(BackupName, IsMadeFromTheLocalTime)
{
    SYSTEMTIME t{};
    t.wYear = 2013;
    t.wMonth = 3;
    t.wDay = 5;
    t.wHour = 14;
    t.wMinute = 7;
    t.wSecond = 9;
    EXPECT_EQ(BackupNameForTime(t), L"Backup_March_05_13_14_07_09");
}

TEST_F(BackupSetTest, DeleteSectionExportsTheWholeTreeFirst)
{
    scratch.SetString(L"Victim", L"Top", L"1");
    scratch.SetString(L"Victim\\Sub\\Deep", L"", L"default");
    scratch.SetDword(L"Victim\\Sub", L"n", 7);
    const std::wstring victim = scratch.FullPath() + L"\\Victim";
    {
        BackupSet set(BackupFolder());
        ASSERT_TRUE(set.BeginBackup());
        // The path uses the HKCU short form and a trailing backslash, and the export still names
        // the key by its full path.
        ResultPair r = set.DeleteSection(L"HKCU\\" + scratch.SubPath() + L"\\Victim\\", batch.get());
        EXPECT_EQ(r.code, 0u);
        EXPECT_EQ(r.kind, ERRKIND_NONE);
        // The key is already gone before EndBackup. The .reg file is read only after EndBackup has
        // finished it.
        EXPECT_FALSE(KeyExists(victim));
        set.EndBackup();
        auto records = CRegFileReader::ReadFile(set.RegFilePath());
        std::vector<std::wstring> headers;
        for (const auto& rec : records)
            if (rec.kind == RegFileRecord::KeyHeader)
                headers.push_back(rec.keyPath);
        // The root is written in full so that the registry editor takes it.
        EXPECT_EQ(headers, (std::vector<std::wstring>{victim, victim + L"\\Sub", victim + L"\\Sub\\Deep"}));
        // Six records: three key headers, parent first, and one value under each key (Top, n and
        // the default value of Deep).
        EXPECT_EQ(records.size(), 6u);
    }
}

TEST_F(BackupSetTest, NothingIsDeletedWhenTheExportFails)
{
    scratch.SetString(L"Keep", L"v", L"data");
    scratch.SetString(L"Keep\\Sub", L"w", L"more");
    const std::wstring keep = scratch.FullPath() + L"\\Keep";
    const TreeSnapshot before = SnapshotTree(HKEY_CURRENT_USER, scratch.SubPath());

    // The second constructor argument makes each writer the set opens a FailingWriter; the path it
    // is given is ignored.
    BackupSet set(BackupFolder(), [](const std::wstring&) { return TRefPtr<IRegFile>(MakeRef<FailingWriter>()); });
    ASSERT_TRUE(set.BeginBackup());
    ResultPair key = set.DeleteSection(keep, batch.get());
    EXPECT_EQ(key.code, DWORD(ERROR_DISK_FULL));
    EXPECT_EQ(key.kind, ERRKIND_WIN32);
    ResultPair value = set.DeleteRegistryValue(keep, L"v", batch.get());
    EXPECT_EQ(value.code, DWORD(ERROR_DISK_FULL));
    EXPECT_EQ(value.kind, ERRKIND_WIN32);
    // An empty difference shows that neither failed call deleted anything.
    EXPECT_EQ(DescribeDifference(before, SnapshotTree(HKEY_CURRENT_USER, scratch.SubPath())), L"");
}

namespace {

// UNICODE_STRING lengths are in bytes, so 20 bytes are the 10 characters of "Unreadable". The
// buffer has no terminator, so it is compared through a view of that exact length. Only that value
// name is refused; every other query goes to the real entry point.
NTSTATUS NTAPI RefuseOneValue(HANDLE key, PUNICODE_STRING name, KEY_VALUE_INFORMATION_CLASS cls, PVOID info,
                              ULONG length, PULONG result)
{
    if (name && name->Length == 20 && std::wstring_view(name->Buffer, 10) == L"Unreadable")
        return STATUS_ACCESS_DENIED;
    return ScopedNtRegistryHook::Real().NtQueryValueKey(key, name, cls, info, length, result);
}

} // namespace

TEST_F(BackupSetTest, AValueThatCannotBeReadKeepsItsWholeKey)
{
    scratch.SetString(L"Keep", L"fine", L"x");
    scratch.SetString(L"Keep\\Sub", L"Unreadable", L"y");
    const TreeSnapshot before = SnapshotTree(HKEY_CURRENT_USER, scratch.SubPath());
    BackupSet set(BackupFolder());
    ASSERT_TRUE(set.BeginBackup());
    {
        // The real table is copied and only one entry is replaced, so every other NT registry call
        // behaves normally while the hook is in scope.
        NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
        table.NtQueryValueKey = &RefuseOneValue;
        ScopedNtRegistryHook hook(table);
        // The unreadable value sits in the subkey Sub, yet the whole Keep tree stays, including
        // its readable value "fine".
        ResultPair r = set.DeleteSection(scratch.FullPath() + L"\\Keep", batch.get());
        EXPECT_EQ(r.code, DWORD(STATUS_ACCESS_DENIED));
        // A failure from the NT layer comes back with ERRKIND_NTSTATUS and the raw status as its
        // code.
        EXPECT_EQ(r.kind, ERRKIND_NTSTATUS);
        r = set.DeleteRegistryValue(scratch.FullPath() + L"\\Keep\\Sub", L"Unreadable", batch.get());
        EXPECT_EQ(r.code, DWORD(STATUS_ACCESS_DENIED));
    }
    // The hook's scope has ended here, so the snapshot reads the registry through the real entry
    // points.
    EXPECT_EQ(DescribeDifference(before, SnapshotTree(HKEY_CURRENT_USER, scratch.SubPath())), L"");
    set.EndBackup();
    // Not even a key header from either failed export reaches the file.
    EXPECT_TRUE(CRegFileReader::ReadFile(set.RegFilePath()).empty()); // no part of the failed exports
}

namespace {

// Opening a key named "Locked" is denied; listing the second subkey of any
// key fails once when g_failListing is set.
bool g_failListing = false;

// Length / 2 turns the byte length into characters. Only an object name exactly equal to Locked is
// refused, and any longer path passes through.
NTSTATUS NTAPI RefuseLocked(PHANDLE key, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes)
{
    const UNICODE_STRING* name = attributes->ObjectName;
    if (name && std::wstring_view(name->Buffer, name->Length / 2) == L"Locked")
        return STATUS_ACCESS_DENIED;
    return ScopedNtRegistryHook::Real().NtOpenKey(key, access, attributes);
}

// Index 1 is the second subkey in the listing. The flag is cleared before the error is returned,
// so only one listing call fails.
NTSTATUS NTAPI FailListing(HANDLE key, ULONG index, KEY_INFORMATION_CLASS cls, PVOID info, ULONG length,
                           PULONG result)
{
    if (g_failListing && index == 1) {
        // Cleared here, so later listings after the failure succeed.
        g_failListing = false;
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    return ScopedNtRegistryHook::Real().NtEnumerateKey(key, index, cls, info, length, result);
}

} // namespace

TEST_F(BackupSetTest, ASubkeyThatCannotBeOpenedOrListedKeepsTheWholeKey)
{
    scratch.SetString(L"Keep\\A", L"v", L"1");
    scratch.SetString(L"Keep\\B\\Locked", L"v", L"2");
    scratch.SetString(L"Keep\\B\\Open", L"v", L"3");
    const TreeSnapshot before = SnapshotTree(HKEY_CURRENT_USER, scratch.SubPath());
    BackupSet set(BackupFolder());
    ASSERT_TRUE(set.BeginBackup());
    {
        NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
        table.NtOpenKey = &RefuseLocked;
        ScopedNtRegistryHook hook(table);
        // The subkey A could be exported, but the denied open of B\Locked keeps A as well.
        ResultPair r = set.DeleteSection(scratch.FullPath() + L"\\Keep", batch.get());
        EXPECT_EQ(r.code, DWORD(STATUS_ACCESS_DENIED));
        EXPECT_EQ(r.kind, ERRKIND_NTSTATUS);
    }
    {
        NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
        table.NtEnumerateKey = &FailListing;
        ScopedNtRegistryHook hook(table);
        g_failListing = true; // B lists Locked, then fails on Open
        // The second round targets Keep\B directly, and its listing fails after Locked has been
        // listed.
        ResultPair r = set.DeleteSection(scratch.FullPath() + L"\\Keep\\B", batch.get());
        EXPECT_EQ(r.code, DWORD(STATUS_INSUFFICIENT_RESOURCES));
        EXPECT_EQ(r.kind, ERRKIND_NTSTATUS);
    }
    EXPECT_EQ(DescribeDifference(before, SnapshotTree(HKEY_CURRENT_USER, scratch.SubPath())), L"");
    set.EndBackup();
    EXPECT_TRUE(CRegFileReader::ReadFile(set.RegFilePath()).empty());
}

TEST_F(BackupSetTest, DeleteRegistryValueBacksUpExactlyTheValue)
{
    BYTE odd[] = {'a', 0, 'b'};
    // Three bytes with no terminator, an odd length for REG_SZ, which the export must keep byte
    // for byte.
    scratch.SetRaw(L"K", L"odd", REG_SZ, odd, 3);
    scratch.SetString(L"K", L"stays", L"s");
    BackupSet set(BackupFolder());
    ASSERT_TRUE(set.BeginBackup());
    // The caller's spelling differs in case from the stored name, and the value is still found.
    ResultPair r = set.DeleteRegistryValue(scratch.FullPath() + L"\\K", L"ODD", batch.get());
    EXPECT_EQ(r.code, 0u);
    // A successful value delete reports ERRKIND_NTSTATUS with code 0, whereas DeleteSection above
    // reports ERRKIND_NONE.
    EXPECT_EQ(r.kind, ERRKIND_NTSTATUS);
    EXPECT_FALSE(ValueExists(scratch.FullPath() + L"\\K", L"odd"));
    EXPECT_TRUE(ValueExists(scratch.FullPath() + L"\\K", L"stays"));

    // A value that is gone already: not found, and nothing written for it.
    r = set.DeleteRegistryValue(scratch.FullPath() + L"\\K", L"odd", batch.get());
    EXPECT_EQ(r.code, kStatusNotFound);
    EXPECT_EQ(r.kind, ERRKIND_NTSTATUS);
    set.EndBackup();
    auto records = CRegFileReader::ReadFile(set.RegFilePath());
    // Exactly two records, a key header and one value; the second, failed delete adds nothing.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].keyPath, scratch.FullPath() + L"\\K");
    EXPECT_EQ(records[1].name, L"odd"); // the registry's spelling, not the caller's
    EXPECT_EQ(records[1].data, (std::vector<BYTE>{'a', 0, 'b'}));
}

TEST_F(BackupSetTest, DeleteSectionRefusesRootsAndReportsMissingKeys)
{
    BackupSet set(BackupFolder());
    ASSERT_TRUE(set.BeginBackup());
    // A bare root name, a root with only a backslash, an unknown root and an empty path are all
    // refused before anything is opened.
    for (const wchar_t* path : {L"HKEY_CURRENT_USER", L"HKCU\\", L"NoRoot\\Key", L""}) {
        SCOPED_TRACE(ToUtf8(path));
        ResultPair r = set.DeleteSection(path, batch.get());
        EXPECT_EQ(r.code, DWORD(STATUS_OBJECT_NAME_INVALID));
        EXPECT_EQ(r.kind, ERRKIND_NTSTATUS);
    }
    ResultPair r = set.DeleteSection(scratch.FullPath() + L"\\Missing", batch.get());
    EXPECT_EQ(r.code, kStatusNotFound);
    EXPECT_EQ(r.kind, ERRKIND_NTSTATUS);
    // Asking for a missing child deletes nothing around it.
    EXPECT_TRUE(KeyExists(scratch.FullPath()));
}

TEST_F(BackupSetTest, AKeyNameEndingInABlankIsTheKeyThatGoes)
{
    scratch.SetString(L"Name ", L"v", L"blank");
    scratch.SetString(L"Name", L"v", L"plain");
    BackupSet set(BackupFolder());
    ASSERT_TRUE(set.BeginBackup());
    // The trailing blank is part of the key name and is not trimmed. Otherwise the key "Name"
    // would be the one deleted.
    ResultPair r = set.DeleteSection(scratch.FullPath() + L"\\Name ", batch.get());
    EXPECT_EQ(r.code, 0u);
    TreeSnapshot left = SnapshotTree(HKEY_CURRENT_USER, scratch.SubPath());
    EXPECT_EQ(left.count(L"Name"), 1u);
    EXPECT_EQ(left.count(L"Name "), 0u);
}

TEST_F(BackupSetTest, FilesMoveIntoTheBackupWithTheirLine)
{
    // Two files with the same name in different folders, so both map to the same target in the
    // move folder.
    std::wstring a = dir.CreateFile(L"one\\same.txt", "first");
    std::wstring b = dir.CreateFile(L"two\\same.txt", "second");
    BackupSet set(BackupFolder());
    ASSERT_TRUE(set.BeginBackup());
    ResultPair r = set.MoveFileToBackup(a);
    EXPECT_EQ(r.code, 0u);
    EXPECT_EQ(r.kind, ERRKIND_NONE);
    // Same name: the target exists, the move fails, the line is written anyway.
    r = set.MoveFileToBackup(b);
    EXPECT_EQ(r.code, DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(r.kind, ERRKIND_WIN32);
    // The failed move does not stop the set; it goes on running.
    EXPECT_EQ(set.State(), 2);
    set.EndBackup();

    EXPECT_FALSE(FileExists(a));
    EXPECT_TRUE(FileExists(b));
    const std::wstring moved = set.MoveFolder() + L"\\same.txt";
    EXPECT_EQ(ReadFileBytes(moved), "first");
    EXPECT_EQ(ReadFileBytes(set.MoveListPath()),
              "\xEF\xBB\xBF" + ToUtf8(a + L"," + moved + L"\r\n" + b + L"," + moved + L"\r\n"));
    // After EndBackup the backup folder holds the move folder named after the set, a .bak file and
    // the .reg file, in sorted order.
    EXPECT_EQ(FolderEntries(BackupFolder()),
              (std::vector<std::wstring>{set.Name(), set.Name() + L".bak", set.Name() + L".reg"}));
}

TEST_F(BackupSetTest, ARepairThatMovedNothingLeavesOnlyTheRegistryFile)
{
    scratch.SetString(L"K", L"v", L"x");
    BackupSet set(BackupFolder());
    ASSERT_TRUE(set.BeginBackup());
    set.DeleteRegistryValue(scratch.FullPath() + L"\\K", L"v", batch.get());
    set.EndBackup();
    // With no file moved, only the .reg file remains in the folder.
    EXPECT_EQ(FolderEntries(BackupFolder()), (std::vector<std::wstring>{set.Name() + L".reg"}));
}

TEST_F(BackupSetTest, ABackupBegunTwiceInOneSecondCannotStart)
{
    // Freezing makes both sets read the same second and so get the same name. The fixture's clock
    // clears any freeze left behind when the next test starts.
    SteppingClock::Freeze(true);
    BackupSet first(BackupFolder());
    BackupSet second(BackupFolder());
    EXPECT_TRUE(first.BeginBackup());
    EXPECT_FALSE(second.BeginBackup());
    EXPECT_EQ(second.State(), BackupSet::kNotBegun);
    // A set whose begin failed refuses the move with a nonzero code and does not move the file.
    EXPECT_EQ(second.MoveFileToBackup(dir.CreateFile(L"f.txt")).code, 0x80004005u);
    second.EndBackup(); // touches nothing of the first
    first.EndBackup();
    // Only the first set's .reg file is left.
    EXPECT_EQ(FolderEntries(BackupFolder()), (std::vector<std::wstring>{first.Name() + L".reg"}));
    SteppingClock::Freeze(false);
}

TEST_F(BackupSetTest, EndingWritesTheQueuedFailedListRemovals)
{
    // Keys are written in the registry's spelling as far as they exist.
    scratch.CreateSubKey(L"KVREG\\blocked");
    // The queued path differs in case from the existing keys, and its last part, FontErrors, does
    // not exist yet.
    const std::wstring queued = scratch.FullPath() + L"\\kvreg\\BLOCKED\\FontErrors";
    QueueFailedListRemoval(queued, L"-123");
    QueueFailedListRemoval(queued, L"77");
    BackupSet set(BackupFolder());
    ASSERT_TRUE(set.BeginBackup());
    set.EndBackup();
    // The file is UTF-16 with a byte order mark and CRLF lines. The existing part of the path
    // takes the registry's spelling, the missing part keeps the caller's, and each queued name
    // becomes a "name"=- removal line.
    EXPECT_EQ(ReadUtf16File(set.RegFilePath()),
              L"\xFEFFWindows Registry Editor Version 5.00\r\n"
              L"\r\n[" + scratch.FullPath() + L"\\KVREG\\blocked\\FontErrors]\r\n\"-123\"=-\r\n\"77\"=-\r\n");

    // The queue is empty afterwards.
    BackupSet next(BackupFolder());
    ASSERT_TRUE(next.BeginBackup());
    next.EndBackup();
    // A set with nothing queued writes only the header line.
    EXPECT_EQ(ReadUtf16File(next.RegFilePath()), L"\xFEFFWindows Registry Editor Version 5.00\r\n");
}

TEST_F(BackupSetTest, WithoutABackupThePrimitivesDeleteWithoutExporting)
{
    scratch.SetString(L"K\\Sub", L"v", L"x");
    scratch.SetString(L"K", L"w", L"y");
    BackupSet none(BackupFolder());
    // Without BeginBackup the calls still delete and report code 0.
    EXPECT_EQ(none.DeleteRegistryValue(scratch.FullPath() + L"\\K", L"w", batch.get()).code, 0u);
    // The key is removed together with its subkey Sub.
    EXPECT_EQ(none.DeleteSection(scratch.FullPath() + L"\\K", batch.get()).code, 0u);
    EXPECT_FALSE(KeyExists(scratch.FullPath() + L"\\K"));
    none.EndBackup();
    EXPECT_FALSE(FileExists(BackupFolder())); // a set that never began touches no disk
}
