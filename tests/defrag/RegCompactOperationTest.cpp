/*
 * Tests the registry compaction operation against a recorder that captures privilege changes, hive
 * saves, key replacements and restart requests. It checks how the hive list is read into entries:
 * root mapping, old-hive numbering that skips numbers already in use, and unmapped devices. It
 * also covers how privileges are enabled, and the worker thread that saves each hive and reports
 * through posted messages and notify callbacks. The commit step is tested too: it replaces sound
 * copies, writes the old-hives index and decides whether to restart. Lists come from
 * EnableCompactPrivileges and end in DestroyHiveList, which turns the privileges off and deletes
 * copies that were not committed.
 */
#include "CompactSystemHook.h"
#include "HiveFixtures.h"
#include "SeededHives.h"
#include "base/FileSystem.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "common/BuildTree.h"
#include "common/LogCapture.h"
#include "common/Scratch.h"
#include "defrag/OldHivesIndex.h"
#include "defrag/RegCompactOperation.h"
#include "base/LoggingExceptions.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <shlwapi.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

using Op = CRegCompactOperation;
using Texts = std::vector<std::wstring>;

// Native registry prefix of the scratch test keys as the hive list spells them; the trailing
// backslash lets a leaf name be appended directly.
const std::wstring kMachineTests = L"\\REGISTRY\\MACHINE\\SOFTWARE\\KelvaneTests\\";

// A fresh log batch with no parent for each call, so one test's messages never share a batch with
// another's.
LogBatchPtr TestBatch()
{
    return CreateLogBatch(nullptr, L"defrag test");
}

// The order in which the recorder is expected to log the three privileges when a list is created;
// the next line gives the order on destruction.
const Texts kCompactPrivilegesOn = {L"SeBackupPrivilege on", L"SeRestorePrivilege on", L"SeSecurityPrivilege on"};
const Texts kCompactPrivilegesOff = {L"SeBackupPrivilege off", L"SeRestorePrivilege off", L"SeSecurityPrivilege off"};

// Takes a by value so the caller's list stays untouched; the result is a followed by b, as in the
// on-then-off privilege sequence.
Texts Concat(Texts a, const Texts& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Old-hive numbers go to entries in list order but skip numbers already in use. C takes 2, number
// 3 has a file from an earlier run so D takes 4, and 5 is taken by the index even though its file
// does not exist yet.
TEST(LoadHiveList, NumbersMapsAndSkipsAsTheListSays)
{
    ScratchDir dir(L"DefragList");
    const std::wstring folder = dir.Path() + L"\\OldHives";
    // Names in use: a file an earlier compaction left, and an indexed name
    // whose file the system makes only at the next start.
    dir.CreateFile(L"OldHives\\OldHive_3.dat");
    // An index record for number 5 whose old-hive file is absent; the loader must still treat 5 as
    // taken.
    AppendOldHivesIndex(folder, {5, L"2026-01-01 00:00:00", L"HKEY_LOCAL_MACHINE\\X", L"C:\\x.hiv",
                                 OldHiveFileName(folder, 5)});
    // A four-byte live file whose size is checked below through GetHiveFileSize.
    const std::wstring onC = dir.CreateFile(L"c.hiv", "live");
    // A device path on volume 1 maps to C: in either letter case, and an empty file name gives no
    // entry. A plain drive path leaves Win32File empty, but DisplayFile still returns it. An
    // unknown device gives an Unmapped entry, an unknown registry root is logged and left out, and
    // \REGISTRY\USER maps to HKEY_USERS.
    SeededHiveList seeded({
        {L"\\REGISTRY\\MACHINE\\BCD00000000", L"\\Device\\HarddiskVolume1\\KelvaneTests\\DefragList\\bcd.hiv"},
        {kMachineTests + L"DefragList\\A_Device", L"\\DEVICE\\HARDDISKVOLUME1\\KelvaneTests\\DefragList\\a.hiv"},
        {kMachineTests + L"DefragList\\B_Empty", L""},
        {kMachineTests + L"DefragList\\C_Path", onC},
        {kMachineTests + L"DefragList\\D_Unmapped", L"\\Device\\NoSuchVolume7\\d.hiv"},
        {L"\\REGISTRY\\OTHER\\E_Unknown", L"\\Device\\HarddiskVolume1\\e.hiv"},
        {L"\\REGISTRY\\USER\\S-1-5-21-0-0-0-1000\\F_User", L"\\Device\\HarddiskVolume1\\f.hiv"},
    });
    LogCapture log;
    CompactSystemRecorder recorder;
    // Creating the list is what turns the three privileges on, as checked near the end of the
    // test.
    auto list = Op::EnableCompactPrivileges();
    Op::LoadHiveList(*list, TestBatch().get(), folder);

    struct Expected {
        HKEY root;
        std::wstring subKey;
        std::wstring win32File;
        int number;
        bool unmapped;
    };
    const Expected expected[] = {
        {HKEY_LOCAL_MACHINE, L"BCD00000000", L"C:\\KelvaneTests\\DefragList\\bcd.hiv", 0, false},
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\KelvaneTests\\DefragList\\A_Device", L"C:\\KelvaneTests\\DefragList\\a.hiv", 1,
         false},
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\KelvaneTests\\DefragList\\C_Path", L"", 2, false},
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\KelvaneTests\\DefragList\\D_Unmapped", L"", 4, true},
        {HKEY_USERS, L"S-1-5-21-0-0-0-1000\\F_User", L"C:\\f.hiv", 7, false},
    };
    // Only the five lines with a known root and a non-empty file become entries.
    ASSERT_EQ(list->Entries.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(ToUtf8(expected[i].subKey));
        const HiveEntry& entry = *list->Entries[i];
        EXPECT_EQ(entry.Root, expected[i].root);
        EXPECT_EQ(entry.SubKey, expected[i].subKey);
        EXPECT_EQ(entry.Win32File, expected[i].win32File);
        EXPECT_EQ(entry.OldHiveFile, OldHiveFileName(folder, expected[i].number));
        EXPECT_EQ(entry.Unmapped, expected[i].unmapped);
        EXPECT_TRUE(entry.CompactedFile.empty());
        EXPECT_FALSE(entry.Replaced);
    }
    // C_Path has no Win32File, so its display name comes from the path as listed.
    EXPECT_EQ(list->Entries[2]->DisplayFile(), onC);
    EXPECT_EQ(Op::GetHiveFileSize(*list->Entries[2]), 4u);
    // The unmapped entry's file cannot be reached, so its size reads as 0.
    EXPECT_EQ(Op::GetHiveFileSize(*list->Entries[3]), 0u);
    EXPECT_THAT(log.Texts(LOGMSG_ERROR),
                Contains(std::wstring(L"While initializing hive information (Unable to map root key for registry "
                                      L"path \\REGISTRY\\OTHER\\E_Unknown)")));

    EXPECT_EQ(recorder.Privileges, kCompactPrivilegesOn);
    // Destroying the list turns the privileges off in the same order they were turned on.
    Op::DestroyHiveList(list);
    EXPECT_EQ(recorder.Privileges, Concat(kCompactPrivilegesOn, kCompactPrivilegesOff));
}

// Even with nothing to number, loading creates the OldHives folder.
TEST(LoadHiveList, AnEmptyHiveListGivesAnEmptyList)
{
    // As under Wine, whose list names no hives: no file is ever guessed.
    ScratchDir dir(L"DefragEmptyList");
    CompactSystemRecorder recorder;
    auto list = Op::EnableCompactPrivileges();
    Op::LoadHiveList(*list, TestBatch().get(), dir.Path() + L"\\OldHives");
    EXPECT_TRUE(list->Entries.empty());
    EXPECT_TRUE(::PathIsDirectoryW((dir.Path() + L"\\OldHives").c_str()));
}

// Enabling stops at the first refused privilege. Backup and restore were already turned on when
// restore came back unassigned, and security was never tried; all three are turned off before the
// exception leaves.
TEST(EnableCompactPrivileges, APrivilegeNotAssignedFailsWithTheTextAndLeavesNoneEnabled)
{
    CompactSystemRecorder recorder;
    recorder.UnassignedPrivilege = L"SeRestorePrivilege";
    try {
        Op::EnableCompactPrivileges();
        FAIL() << "no exception";
    } catch (const CErrorCodeException& e) {
        EXPECT_EQ(e.Code(), static_cast<DWORD>(ERROR_NOT_ALL_ASSIGNED));
        EXPECT_EQ(e.Kind(), ERRKIND_WIN32);
        EXPECT_EQ(e.Message(), L"Unable to gain backup/restore privileges for registry defragmentation.");
    }
    EXPECT_EQ(recorder.Privileges,
              Concat({L"SeBackupPrivilege on", L"SeRestorePrivilege on"}, kCompactPrivilegesOff));
    // No save is attempted once enabling fails.
    EXPECT_TRUE(recorder.Saves.empty());
}

// A list of hives below a scratch key, with live files in a scratch folder.
struct HiveSet {
    // Each set uses one name for both its scratch key and its scratch folder, and gets its
    // privileged list as it is built.
    explicit HiveSet(const std::wstring& name) : keys(name, HKEY_LOCAL_MACHINE), dir(name) {}

    // Adds an entry whose old-hive number is its index before the push, so the first entry added
    // gets number 0.
    HiveEntry& Add(const std::wstring& leaf)
    {
        auto entry = std::make_unique<HiveEntry>();
        entry->Root = HKEY_LOCAL_MACHINE;
        entry->SubKey = keys.SubPath() + L"\\" + leaf;
        keys.CreateSubKey(leaf);
        // The live file holds nine bytes, which is the size the worker test expects from
        // GetHiveFileSize.
        entry->HiveFile = dir.CreateFile(leaf + L".hiv", "live hive");
        entry->OldHiveFile = OldHiveFileName(OldHives(), static_cast<int>(list->Entries.size()));
        list->Entries.push_back(std::move(entry));
        return *list->Entries.back();
    }
    std::wstring OldHives() const { return dir.Path() + L"\\OldHives"; }

    ScratchKey keys;
    ScratchDir dir;
    std::unique_ptr<HiveList> list = Op::EnableCompactPrivileges();
};

// The messages posted to this thread so far, as text.
Texts TakeThreadMessages()
{
    Texts texts;
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == UM_THREAD_DONE)
            texts.push_back(FormatText(L"done %u", static_cast<unsigned>(msg.lParam)));
        else
            texts.push_back(FormatText(L"%X %u %u", msg.message, static_cast<unsigned>(msg.wParam),
                                       static_cast<unsigned>(msg.lParam)));
    }
    return texts;
}

// Records each callback as text. It holds a reference to the recorder's save list so that
// AfterHive can check whether the file of the latest save exists; the recorder must outlive it.
class RecordingNotify : public CRegCompactOperation::CCompactHiveNotify {
public:
    explicit RecordingNotify(const Texts& saves) : m_saves(saves) {}
    void Started(HiveList&) override { calls.push_back(L"started"); }
    void Ended(HiveList&, size_t compacted) override { calls.push_back(FormatText(L"ended %u", unsigned(compacted))); }
    void BeforeHive(HiveList&, size_t i, HiveEntry&) override { calls.push_back(FormatText(L"before %u", unsigned(i))); }
    // The per-hive outcome is read from CompactedFile: empty means the save failed.
    void AfterHive(HiveList&, size_t i, HiveEntry& entry) override
    {
        // What the save was asked to write exists only when the save succeeded.
        const bool exists = !m_saves.empty() && ::PathFileExistsW(m_saves.back().c_str());
        calls.push_back(FormatText(L"after %u %ls%ls", unsigned(i), entry.CompactedFile.empty() ? L"failed" : L"saved",
                                   exists ? L"" : L", no file"));
    }
    Texts calls;

private:
    const Texts& m_saves;
};

// Six hives are queued. The second save writes an empty file and then fails. The third save blocks
// until cancel is set, then succeeds. Hive 2 is finished and kept, hives 3 to 5 never start, and
// Ended reports 2 compacted.
TEST(CompactHiveThread, CancelDuringTheThirdOfSixHivesFinishesItAndStartsNoOther)
{
    LogCapture log;
    CompactSystemRecorder recorder;
    HiveSet hives(L"DefragWorker");
    for (const wchar_t* leaf : {L"H0", L"H1", L"H2", L"H3", L"H4", L"H5"})
        hives.Add(leaf);
    UniqueHandle entered(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // Saves already holds the current file when this runs, so a size of 2 means hive 1 and a size
    // of 3 means hive 2.
    recorder.Save = [&](HKEY, const std::wstring& file) -> LSTATUS {
        if (recorder.Saves.size() == 2) { // as without the backup privilege: an empty file, then the refusal
            // The temporary handle closes at once, leaving an empty file. AfterHive for hive 1
            // expects no file, so the leftover must be deleted before that callback.
            UniqueHandle(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
            return ERROR_PRIVILEGE_NOT_HELD;
        }
        if (recorder.Saves.size() == 3) {
            ::SetEvent(entered.get());
            ::WaitForSingleObject(release.get(), 60000);
        }
        // Successful saves write a fixture hive so that the compacted size can be compared with
        // known facts.
        return CopyHiveFixture(L"compact.hiv", file) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
    };

    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); // this thread's queue exists before the worker posts
    TakeThreadMessages();
    RecordingNotify notify(recorder.Saves);
    Op::CCompactHiveThread worker(TestBatch().get(), *hives.list, &notify);
    worker.SetNotifyTarget(::GetCurrentThreadId(), CBaseThread::kNotifyThread);
    ASSERT_TRUE(worker.Start());
    // Blocks until the worker is inside the third save, so cancel lands while that hive is in
    // progress.
    ASSERT_EQ(::WaitForSingleObject(entered.get(), 60000), WAIT_OBJECT_0);
    notify.Canceled = true;
    ::SetEvent(release.get());
    worker.Wait();

    // One start message, then per hive a before and after pair with the hive index in wParam. The
    // after message's lParam is 1 for hive 0 and hive 2, which saved, and 0 for hive 1, which
    // failed. The run ends with done 0.
    EXPECT_EQ(TakeThreadMessages(), (Texts{L"804C 0 0", L"804D 0 0", L"804E 0 1", L"804D 1 0", L"804E 1 0",
                                           L"804D 2 0", L"804E 2 1", L"done 0"}));
    EXPECT_EQ(notify.calls, (Texts{L"started", L"before 0", L"after 0 saved", L"before 1", L"after 1 failed, no file",
                                   L"before 2", L"after 2 saved", L"ended 2"}));
    ASSERT_EQ(recorder.Saves.size(), 3u);
    // A failed hive is logged as an error while the run goes on to the next hive.
    EXPECT_THAT(log.Texts(LOGMSG_ERROR), Contains(std::wstring(L"While attempting to compact registry hive")));

    const auto& entries = hives.list->Entries;
    EXPECT_EQ(entries[0]->CompactedFile, recorder.Saves[0]);
    EXPECT_TRUE(entries[1]->CompactedFile.empty());
    EXPECT_EQ(entries[2]->CompactedFile, recorder.Saves[2]);
    for (size_t i = 3; i < 6; ++i)
        EXPECT_TRUE(entries[i]->CompactedFile.empty());
    // The compacted copy has the fixture's size, while the live file is still the nine bytes
    // written by Add.
    EXPECT_EQ(Op::GetCompactedSize(*entries[0]), ExpectedHiveFacts(L"compact.hiv").fileSize);
    EXPECT_EQ(Op::GetHiveFileSize(*entries[0]), 9u);

    // Copies that were never committed are deleted with the list.
    Op::DestroyHiveList(hives.list);
    EXPECT_FALSE(::PathFileExistsW(recorder.Saves[0].c_str()));
    EXPECT_FALSE(::PathFileExistsW(recorder.Saves[2].c_str()));
    EXPECT_EQ(recorder.Privileges, Concat(kCompactPrivilegesOn, kCompactPrivilegesOff));
}

// With no hives there is no notify object, and only the start and done messages arrive.
TEST(CompactHiveThread, AnEmptyListGivesOnlyTheStartAndTheEnd)
{
    // Wine's hive list names no hives.
    CompactSystemRecorder recorder;
    auto list = Op::EnableCompactPrivileges();
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    TakeThreadMessages();
    Op::CCompactHiveThread worker(TestBatch().get(), *list, nullptr);
    worker.SetNotifyTarget(::GetCurrentThreadId(), CBaseThread::kNotifyThread);
    ASSERT_TRUE(worker.Start());
    worker.Wait();
    EXPECT_EQ(TakeThreadMessages(), (Texts{L"804C 0 0", L"done 0"}));
    EXPECT_TRUE(recorder.Saves.empty());
}

// Points the temporary folder somewhere else for one test.
class ScopedTempFolder {
public:
    // Saves TMP and TEMP, then points both at folder. A variable that is unset, or whose value
    // needs MAX_PATH characters or more, is saved as empty; the destructor then deletes it instead
    // of setting it back.
    explicit ScopedTempFolder(const std::wstring& folder)
    {
        for (const wchar_t* name : {L"TMP", L"TEMP"}) {
            wchar_t value[MAX_PATH] = {};
            const DWORD n = ::GetEnvironmentVariableW(name, value, MAX_PATH);
            m_saved.emplace_back(name, n > 0 && n < MAX_PATH ? std::wstring(value) : std::wstring());
            ::SetEnvironmentVariableW(name, folder.c_str());
        }
    }
    ~ScopedTempFolder()
    {
        for (const auto& [name, value] : m_saved)
            ::SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
    }

private:
    std::vector<std::pair<std::wstring, std::wstring>> m_saved;
};

// With every temporary name taken, the run stops before hive 0's save: there is no AfterHive and
// no Ended, yet done 0 is still posted.
TEST(CompactHiveThread, WhenNoTemporaryNameIsFreeTheRunEndsBeforeTheFirstSave)
{
    LogCapture log;
    CompactSystemRecorder recorder;
    HiveSet hives(L"DefragNoNames");
    for (const wchar_t* leaf : {L"H0", L"H1", L"H2"})
        hives.Add(leaf);
    ScopedTempFolder taken(BuildTreePath(KV_TAKEN_TEMP_NAMES_HOST));

    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    TakeThreadMessages();
    RecordingNotify notify(recorder.Saves);
    Op::CCompactHiveThread worker(TestBatch().get(), *hives.list, &notify);
    worker.SetNotifyTarget(::GetCurrentThreadId(), CBaseThread::kNotifyThread);
    ASSERT_TRUE(worker.Start());
    worker.Wait();

    // Not a per-hive failure: the hives after it are not tried, and no end is reported.
    EXPECT_EQ(TakeThreadMessages(), (Texts{L"804C 0 0", L"804D 0 0", L"done 0"}));
    EXPECT_EQ(notify.calls, (Texts{L"started", L"before 0"}));
    EXPECT_TRUE(recorder.Saves.empty());
    EXPECT_THAT(ToUtf8(Join(log.Texts(LOGMSG_ERROR), L"\n")), HasSubstr("No unique filename could be found"));
}

// A failed save raises its status as an error-code exception with the compaction message, and
// CompactedFile stays empty.
TEST(CompactHive, AFailedSaveThrowsTheStatusAndEmptiesTheName)
{
    CompactSystemRecorder recorder;
    recorder.Save = [](HKEY, const std::wstring&) -> LSTATUS { return ERROR_ACCESS_DENIED; };
    HiveSet hives(L"DefragFailedSave");
    HiveEntry& entry = hives.Add(L"H0");
    try {
        Op::CompactHive(entry);
        FAIL() << "no exception";
    } catch (const CErrorCodeException& e) {
        EXPECT_EQ(e.Code(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(e.Message(), L"While attempting to compact registry hive");
    }
    EXPECT_TRUE(entry.CompactedFile.empty());
}

// No recorder here, so the real save runs. Its copy fails CheckHiveFile for lack of the signature,
// and CommitRefusal's text gives the reason.
TEST(CompactHive, WinesSavedCopyIsTextAndTheCheckRefusesIt)
{
    // The real save: Wine writes its own text format, never a hive.
    HiveSet hives(L"DefragWineSave");
    HiveEntry& entry = hives.Add(L"H0");
    hives.keys.SetString(L"H0", L"value", L"data");
    try {
        Op::CompactHive(entry);
    } catch (const CException& e) {
        FAIL() << ToUtf8(ExceptionText(e));
    }
    ASSERT_FALSE(entry.CompactedFile.empty());
    const HiveCheckResult copy = CheckHiveFile(entry.CompactedFile);
    EXPECT_EQ(copy.status, HiveCheckStatus::Refused);
    EXPECT_EQ(copy.reason, L"no \"regf\" signature");
    EXPECT_THAT(ToUtf8(Op::CommitRefusal(entry)), HasSubstr("the compacted copy is not a sound hive"));
}

// Six entries with six outcomes: Sound is replaced, Damaged fails the check, BCD is never
// replaced, Unmapped has no drive, the replace call for Denied fails, and NoCopy has nothing to
// commit. Only one replacement is counted.
TEST(CommitHives, ReplacesOnlySoundCopiesAndRestartsOnlyAfterAReplacement)
{
    LogCapture log;
    CompactSystemRecorder recorder;
    recorder.ReplaceResult = [](const std::wstring& subKey) -> LSTATUS {
        return subKey.ends_with(L"Denied") ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
    };
    HiveSet hives(L"DefragCommit");
    ASSERT_TRUE(CreateDirectoryPath(hives.OldHives()));
    auto withCopy = [&](const std::wstring& leaf, const wchar_t* fixture) -> HiveEntry& {
        HiveEntry& entry = hives.Add(leaf);
        // Each copy gets a unique temporary name and starts as a sound fixture hive.
        entry.CompactedFile = MakeUniqueTempFileName();
        EXPECT_TRUE(CopyHiveFixture(fixture, entry.CompactedFile));
        return entry;
    };
    HiveEntry& sound = withCopy(L"Sound", L"compact.hiv");
    withCopy(L"Damaged", L"compact.hiv");
    // Overwrites Damaged's copy with text so that the check refuses it.
    hives.dir.CreateFile(L"damaged-copy", "WINE REGISTRY Version 2\n");
    ::CopyFileW((hives.dir.Path() + L"\\damaged-copy").c_str(), hives.list->Entries[1]->CompactedFile.c_str(), FALSE);
    HiveEntry& bcd = withCopy(L"BCD", L"compact.hiv");
    // Only this subkey name marks the boot configuration hive in the commit step.
    bcd.SubKey = L"BCD00000000";
    withCopy(L"Unmapped", L"compact.hiv").Unmapped = true;
    HiveEntry& denied = withCopy(L"Denied", L"compact.hiv");
    hives.Add(L"NoCopy");
    // The sound hive's old name was taken since the list was read.
    hives.dir.CreateFile(L"OldHives\\OldHive_0.dat");

    // The return value counts the successful replacements, here only Sound.
    EXPECT_EQ(Op::CommitHives(*hives.list, TestBatch().get(), hives.OldHives()), 1u);

    // Numbers 0 to 5 belong to the six entries and 0 now has a file, so the first free number is
    // 6. Denied's attempt keeps its listed number, 4.
    const std::wstring fresh = OldHiveFileName(hives.OldHives(), 6);
    EXPECT_EQ(recorder.Replaces, (Texts{sound.SubKey + L" | " + sound.CompactedFile + L" | " + fresh,
                                        denied.SubKey + L" | " + denied.CompactedFile + L" | " +
                                            OldHiveFileName(hives.OldHives(), 4)}));
    EXPECT_TRUE(sound.Replaced);
    EXPECT_FALSE(denied.Replaced);
    // Only the replacement that succeeded is written to the index, under Sound's full key.
    const std::vector<OldHiveRecord> index = ReadOldHivesIndex(hives.OldHives());
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].Id, 6);
    EXPECT_EQ(index[0].Key, L"HKEY_LOCAL_MACHINE\\" + sound.SubKey);
    EXPECT_EQ(index[0].HiveFile, sound.HiveFile);
    EXPECT_EQ(index[0].OldHiveFile, fresh);
    const Texts failures = log.Texts(LOGMSG_FAILURE);
    EXPECT_THAT(failures, Contains(L"Not committing HKEY_LOCAL_MACHINE\\BCD00000000 (the boot configuration hive "
                                   L"is never replaced)"));
    EXPECT_THAT(failures, Contains(L"Not committing HKEY_LOCAL_MACHINE\\" + hives.keys.SubPath() +
                                   L"\\Unmapped (its file is on no drive)"));
    EXPECT_THAT(ToUtf8(Join(failures, L"\n")), HasSubstr("Damaged (the compacted copy is not a sound hive: "));
    // Damaged, BCD and Unmapped are logged as failures; the failed replace call is the only error.
    EXPECT_THAT(log.Texts(LOGMSG_ERROR), ElementsAre(L"While committing compacted hive (While attempting to issue a "
                                                     L"RegReplaceKey call)"));

    // One replacement means a restart is requested, and the recorder shows the shutdown privilege
    // turned on for it.
    EXPECT_TRUE(Op::RebootAfterCommit(*hives.list));
    EXPECT_EQ(recorder.Restarts, Texts{L"0x00000012 0x80040001"});
    EXPECT_THAT(recorder.Privileges, Contains(std::wstring(L"SeShutdownPrivilege on")));

    // The names are copied because the entries are gone once the list is destroyed.
    const std::wstring committed = sound.CompactedFile, discarded = denied.CompactedFile;
    Op::DestroyHiveList(hives.list);
    // The committed copy survives DestroyHiveList, so the test deletes it itself.
    EXPECT_TRUE(::PathFileExistsW(committed.c_str())) << "the system takes a committed copy at the next start";
    EXPECT_FALSE(::PathFileExistsW(discarded.c_str()));
    ::DeleteFileW(committed.c_str());
}

// With every replace call denied, nothing is counted, indexed or restarted.
TEST(CommitHives, WithoutAReplacementNothingRestarts)
{
    CompactSystemRecorder recorder;
    recorder.ReplaceResult = [](const std::wstring&) -> LSTATUS { return ERROR_ACCESS_DENIED; };
    HiveSet hives(L"DefragNoCommit");
    ASSERT_TRUE(CreateDirectoryPath(hives.OldHives()));
    HiveEntry& entry = hives.Add(L"Denied");
    entry.CompactedFile = MakeUniqueTempFileName();
    ASSERT_TRUE(CopyHiveFixture(L"compact.hiv", entry.CompactedFile));
    EXPECT_EQ(Op::CommitHives(*hives.list, TestBatch().get(), hives.OldHives()), 0u);
    EXPECT_EQ(recorder.Replaces.size(), 1u);
    EXPECT_FALSE(Op::RebootAfterCommit(*hives.list));
    EXPECT_TRUE(recorder.Restarts.empty());
    EXPECT_TRUE(ReadOldHivesIndex(hives.OldHives()).empty());
}

} // namespace
