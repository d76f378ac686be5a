// KelvaneCmd startup: the command in this process for the failures (so that
// the registry hook reaches it), and the installed program end to end.
#include "CliProcess.h"
#include "JsonValue.h"
#include "StartupTestSupport.h"
#include "base/Text.h"
#include "cli/CliCommands.h"
#include "common/NtRegistryHook.h"
#include "base/LoggingExceptions.h"
#include <gtest/gtest.h>
#include <functional>
#include <set>

namespace {

using ItemPtr = TRefPtr<CStartupManager::Item>;
const HKEY HKCU = HKEY_CURRENT_USER;
const HKEY HKLM = HKEY_LOCAL_MACHINE;

// exitCode stays -1 when the command never ran.
struct CommandRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Parses the arguments as the command line would and captures both streams in memory.
CommandRun RunStartup(const std::vector<std::wstring>& args)
{
    CStringOutput out;
    CStringOutput err;
    CliIo io{out, err};
    CommandRun run;
    run.exitCode = RunStartupCommand(ParseCliArguments(args), io);
    run.out = out.Text();
    run.err = err.Text();
    return run;
}

// Each deny hook fails with access denied without touching the registry, so the command meets the
// failure at the lowest layer.
NTSTATUS NTAPI DenyDeleteValue(HANDLE, PUNICODE_STRING)
{
    return STATUS_ACCESS_DENIED;
}

NTSTATUS NTAPI DenySetValue(HANDLE, PUNICODE_STRING, ULONG, ULONG, PVOID, ULONG)
{
    return STATUS_ACCESS_DENIED;
}

NTSTATUS NTAPI DenyDeleteKey(HANDLE)
{
    return STATUS_ACCESS_DENIED;
}

// The record's time values cannot be read back (everything else can).
NTSTATUS NTAPI DenyQueryYear(HANDLE key, PUNICODE_STRING name, KEY_VALUE_INFORMATION_CLASS kind, PVOID buffer,
                             ULONG length, PULONG result)
{
    // UNICODE_STRING is not NUL-terminated and Length counts bytes, so the view takes Length /
    // sizeof(wchar_t) characters; only "YEAR" is denied, and every other query goes to the real
    // entry point.
    if (name && std::wstring_view(name->Buffer, name->Length / sizeof(wchar_t)) == L"YEAR")
        return STATUS_ACCESS_DENIED;
    return ScopedNtRegistryHook::Real().NtQueryValueKey(key, name, kind, buffer, length, result);
}

// Builds the values of a disabled Run value's record naming the given root, key and item, with a
// fixed command and inimapping "0"; `extra` is appended, for example a userSid.
std::vector<RecordValue> ValueRecord(const std::wstring& hkey, const std::wstring& key, const std::wstring& item,
                                     const std::vector<RecordValue>& extra = {})
{
    std::vector<RecordValue> values = {TextValue(L"hkey", hkey), TextValue(L"key", key), TextValue(L"item", item),
                                       TextValue(L"command", L"C:\\SmTestPrograms\\a.exe"),
                                       TextValue(L"inimapping", L"0")};
    values.insert(values.end(), extra.begin(), extra.end());
    return values;
}

// The planted entries of a JSON listing, by id.
std::map<std::wstring, JsonValue> PlantedEntries(const std::string& json)
{
    std::map<std::wstring, JsonValue> entries;
    const JsonValue listing = ParseJson(json);
    for (const JsonValue& entry : listing["entries"].items)
        if (entry["name"].string.find(kMarker) != std::wstring::npos)
            entries[entry["id"].string] = entry;
    return entries;
}

} // namespace

// Each failure names the entry and the reason, exits 3, and leaves the
// registry and the folders exactly as they were.
TEST(StartupCommand, FailuresChangeNothing)
{
    struct Case {
        const char* label;
        std::function<void(Planted&)> plant;
        std::vector<std::wstring> args;
        std::string reason;
        // Cases that give no hook run against the real entry points.
        NtRegistryEntryPoints hook = ScopedNtRegistryHook::Real();
    };
    // Each table is a copy of the real entry points with a single function replaced.
    NtRegistryEntryPoints denyDeleteValue = ScopedNtRegistryHook::Real();
    denyDeleteValue.NtDeleteValueKey = &DenyDeleteValue;
    NtRegistryEntryPoints denySetValue = ScopedNtRegistryHook::Real();
    denySetValue.NtSetValueKey = &DenySetValue;
    NtRegistryEntryPoints denyReadBack = ScopedNtRegistryHook::Real();
    denyReadBack.NtQueryValueKey = &DenyQueryYear;
    NtRegistryEntryPoints denyDeleteKey = ScopedNtRegistryHook::Real();
    denyDeleteKey.NtDeleteKey = &DenyDeleteKey;
    // Shared with the "held open" case by reference and reset after every run, so the file is
    // closed before the after-picture and before the planted file is removed.
    UniqueHandle held;
    auto plantRun = [](Planted& plant) { plant.Text(HKCU, kRun, L"smtest-fail", L"C:\\SmTestPrograms\\a.exe /f"); };

    const std::vector<Case> cases = {
        {"unknown ID", plantRun, {L"startup", L"disable", L"HKCU-Run:smtest-nothing"}, "No startup entry"},
        {"value added again while disabled",
         [](Planted& plant) {
             // Disabling writes a record; planting the same name again leaves a live value and a
             // record for one name, so enabling the "#2" entry must refuse with "again".
             plant.Text(HKCU, kRun, L"smtest-fail", L"C:\\SmTestPrograms\\a.exe /f");
             ASSERT_EQ(RunStartup({L"startup", L"disable", L"HKCU-Run:smtest-fail"}).exitCode, 0);
             plant.Text(HKCU, kRun, L"smtest-fail", L"C:\\SmTestPrograms\\new.exe");
         },
         {L"startup", L"enable", L"HKCU-Run:smtest-fail#2"},
         "again"},
        {"file added again while disabled",
         [](Planted& plant) {
             // The same as the value case, for a file planted again in the user startup folder
             // after being disabled.
             plant.File(StartupFolder(false), L"smtest-fail.bat");
             ASSERT_EQ(RunStartup({L"startup", L"disable", L"Startup:smtest-fail.bat"}).exitCode, 0);
             plant.File(StartupFolder(false), L"smtest-fail.bat", "new");
         },
         {L"startup", L"enable", L"Startup:smtest-fail.bat#2"},
         "again"},
        {"record naming a foreign key",
         [](Planted& plant) {
             // The record's key is not a Run or RunOnce key, so it must not be restored into it.
             plant.Record(L"startupreg\\smtest-foreign",
                          ValueRecord(L"HKCU", L"Software\\SmTest\\Run", L"smtest-foreign"));
         },
         {L"startup", L"enable", L"Other:smtest-foreign"},
         "not a Run or RunOnce key"},
        {"record of another user",
         [](Planted& plant) {
             // The record carries a userSid, so enabling is refused as belonging to another user.
             plant.Record(L"startupreg\\smtest-otheruser",
                          ValueRecord(L"HKCU", kRun, L"smtest-otheruser",
                                      {TextValue(L"userSid", L"S-1-5-21-1-2-3-1001")}));
         },
         {L"startup", L"enable", L"Other:smtest-otheruser"},
         "another user"},
        {"file held open without delete sharing",
         [&held](Planted& plant) {
             const std::wstring path = plant.File(StartupFolder(false), L"smtest-held.bat");
             // Sharing leaves out FILE_SHARE_DELETE, so moving the file away fails while the
             // handle is open.
             held.reset(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
             ASSERT_TRUE(held);
         },
         {L"startup", L"disable", L"Startup:smtest-held.bat"},
         "Startup:smtest-held.bat could not be disabled"},
        {"value cannot be removed", plantRun, {L"startup", L"disable", L"HKCU-Run:smtest-fail"}, "could not be disabled",
         denyDeleteValue},
        {"record cannot be written", plantRun, {L"startup", L"disable", L"HKCU-Run:smtest-fail"},
         "could not be disabled", denySetValue},
        {"record does not read back", plantRun, {L"startup", L"disable", L"HKCU-Run:smtest-fail"},
         "did not read back", denyReadBack},
        {"record cannot be removed",
         [](Planted& plant) { plant.Record(L"startupreg\\smtest-fail", ValueRecord(L"HKLM", kRun, L"smtest-fail")); },
         {L"startup", L"enable", L"HKLM-Run:smtest-fail"},
         "could not be enabled",
         denyDeleteKey},
        {"disabled file's record cannot be removed",
         [](Planted& plant) {
             plant.File(StartupFolder(true), L"smtest-fail.bat");
             ASSERT_EQ(RunStartup({L"startup", L"disable", L"CommonStartup:smtest-fail.bat"}).exitCode, 0);
         },
         {L"startup", L"enable", L"CommonStartup:smtest-fail.bat"},
         "could not be enabled",
         denyDeleteKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Planted plant;
        c.plant(plant);
        // The before-picture is taken after planting (including any disabling done by the plant
        // step), so only the command under test is judged.
        const StartupPicture before = TakeStartupPicture();
        CommandRun run;
        {
            // The hook is scoped to the command alone; taking pictures and cleaning up use the
            // real registry.
            ScopedNtRegistryHook hook(c.hook);
            run = RunStartup(c.args);
        }
        held.reset();
        // The run's output is attached to help explain an unexpected exit code.
        EXPECT_EQ(run.exitCode, kExitFailure) << run.out;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        const StartupPicture after = TakeStartupPicture();
        EXPECT_EQ(before, after) << PictureDifference(before, after);
    }
}

// Both entries are listed, then removed behind the manager's back. Disabling each must throw,
// leave the item enabled, and write no record.
TEST(StartupCommand, EntryGoneAfterListingIsNotRecorded)
{
    Planted plant;
    plant.Text(HKLM, kRunOnce, L"smtest-gone", L"C:\\SmTestPrograms\\a.exe");
    const std::wstring file = plant.File(StartupFolder(true), L"smtest-gone.bat");
    CStartupManager manager;
    std::vector<ItemPtr> items = manager.LoadItems();
    ItemPtr value = FindItem(items, StartupSource::MachineRunOnce, L"smtest-gone");
    ItemPtr batch = FindItem(items, StartupSource::CommonFolder, L"smtest-gone.bat");
    ASSERT_TRUE(value && batch);
    UniqueRegKey key;
    ASSERT_EQ(::RegOpenKeyExW(HKLM, kRunOnce, 0, KEY_SET_VALUE, key.put()), ERROR_SUCCESS);
    ASSERT_EQ(::RegDeleteValueW(key.get(), L"smtest-gone"), ERROR_SUCCESS);
    ASSERT_TRUE(::DeleteFileW(file.c_str()));
    const StartupPicture before = TakeStartupPicture();
    for (const ItemPtr& item : {value, batch}) {
        EXPECT_THROW(manager.SetEnabled(*item, false), CMessageException);
        EXPECT_TRUE(item->IsEnabled());
    }
    EXPECT_EQ(before, TakeStartupPicture());
}

// The program path does not exist, so the listing marks the entry "program missing".
TEST(StartupCommand, ListsAndChangesInProcess)
{
    Planted plant;
    plant.Text(HKCU, kRun, L"smtest-list", L"C:\\SmTestPrograms\\gone.exe /x");
    plant.Text(HKLM, kRun32, L"smtest-list", L"C:\\SmTestPrograms\\gone.exe /y");
    CommandRun list = RunStartup({L"startup", L"list"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_NE(list.out.find("HKCU-Run:smtest-list  [enabled, program missing]"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("HKLM32-Run:smtest-list  [enabled"), std::string::npos) << list.out;

    // The id is given in different case and still matches; disabling or enabling twice exits 0 and
    // reports "already disabled" or "already enabled".
    CommandRun disable = RunStartup({L"startup", L"disable", L"hkcu-run:SMTEST-LIST"});
    EXPECT_EQ(disable.exitCode, 0) << disable.err;
    EXPECT_NE(disable.out.find("Disabled HKCU-Run:smtest-list"), std::string::npos) << disable.out;
    CommandRun again = RunStartup({L"startup", L"disable", L"HKCU-Run:smtest-list"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_NE(again.out.find("already disabled"), std::string::npos) << again.out;
    EXPECT_EQ(RunStartup({L"startup", L"enable", L"HKCU-Run:smtest-list"}).exitCode, 0);
    CommandRun enabled = RunStartup({L"startup", L"enable", L"HKCU-Run:smtest-list"});
    EXPECT_EQ(enabled.exitCode, 0);
    EXPECT_NE(enabled.out.find("already enabled"), std::string::npos) << enabled.out;
}

// A Run value whose StartupApproved value marks it switched off: the listing shows
// disabledInTaskManager, disabling succeeds as a no-op, enabling fails and refers to Task Manager,
// and nothing changes.
TEST(StartupCommand, LeavesTaskManagersEntriesToIt)
{
    Planted plant;
    BYTE off[12] = {0x03, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0, 0, 0xD0, 0x01};
    plant.Text(HKLM, kRun, L"smtest-tm", L"C:\\SmTestPrograms\\a.exe");
    plant.Raw(HKLM, std::wstring(kApproved) + L"\\Run", L"smtest-tm", REG_BINARY, off, sizeof off);
    const StartupPicture before = TakeStartupPicture();

    std::map<std::wstring, JsonValue> entries = PlantedEntries(RunStartup({L"startup", L"list", L"--json"}).out);
    ASSERT_EQ(entries.count(L"HKLM-Run:smtest-tm"), 1u);
    EXPECT_EQ(entries[L"HKLM-Run:smtest-tm"]["state"].string, L"disabledInTaskManager");
    EXPECT_EQ(entries[L"HKLM-Run:smtest-tm"]["disabledAt"].string.substr(0, 3), L"201");
    CommandRun disable = RunStartup({L"startup", L"disable", L"HKLM-Run:smtest-tm"});
    EXPECT_EQ(disable.exitCode, 0);
    EXPECT_NE(disable.out.find("already switched off in Task Manager"), std::string::npos) << disable.out;
    CommandRun enable = RunStartup({L"startup", L"enable", L"HKLM-Run:smtest-tm"});
    EXPECT_EQ(enable.exitCode, kExitFailure);
    EXPECT_NE(enable.err.find("switch it on there"), std::string::npos) << enable.err;
    EXPECT_EQ(before, TakeStartupPicture());
}

// With entries disabled, the startup scan judges their records by what they
// start: nothing is reported until a program is deleted.
TEST(StartupEndToEnd, ScanReportsOnlyRecordsWhoseProgramIsGone)
{
    Planted plant;
    const std::wstring one = CopyOfOurProgram(L"smtest-one.exe");
    const std::wstring two = CopyOfOurProgram(L"smtest-two.exe");
    plant.Text(HKCU, kRun, L"smtest-scan", one + L" /x");
    plant.Shortcut(StartupFolder(false), L"smtest-scan.lnk", two, L"/y");
    plant.File(StartupFolder(true), L"smtest-scan.bat");
    for (const wchar_t* id : {L"HKCU-Run:smtest-scan", L"Startup:smtest-scan.lnk", L"CommonStartup:smtest-scan.bat"})
        ASSERT_EQ(RunStartup({L"startup", L"disable", id}).exitCode, 0) << ToUtf8(id);

    // Keys are matched case-insensitively against kMarker, and the original key text is collected.
    auto reported = [] {
        CliRun scan = RunCli({L"scan", L"--category", L"Statups", L"--json"});
        std::set<std::wstring> keys;
        const JsonValue result = ParseJson(scan.out);
        for (const JsonValue& problem : result["problems"].items)
            if (ToLower(problem["key"].string).find(kMarker) != std::wstring::npos)
                keys.insert(problem["key"].string);
        return keys;
    };
    EXPECT_EQ(reported(), std::set<std::wstring>{});
    ASSERT_TRUE(::DeleteFileW(one.c_str()));
    EXPECT_EQ(reported(), std::set<std::wstring>{L"HKEY_LOCAL_MACHINE\\" + std::wstring(kStore) +
                                                 L"\\startupreg\\smtest-scan"});
}

// Plants every kind of entry: REG_EXPAND_SZ, RunOnce, a name with a backslash, the 32-bit view, a
// shortcut and a batch file.
TEST(StartupEndToEnd, DisableAllThenEnableAllLeavesEverythingAsItWas)
{
    Planted plant;
    const std::wstring app = CopyOfOurProgram(L"smtest-app.exe");
    plant.Text(HKCU, kRun, L"smtest-e2e", L"%SystemDrive%\\SmTestPrograms\\smtest-app.exe /e", REG_EXPAND_SZ);
    plant.Text(HKCU, kRunOnce, L"smtest-e2e", app);
    plant.Text(HKLM, kRun, L"smtest-e2e\\slash", app);
    const std::wstring raw = app;
    // The byte count leaves out the terminating NUL, so the value is stored unterminated and must
    // come back that way.
    plant.Raw(HKLM, kRun32, L"smtest-e2e", REG_SZ, raw.c_str(), static_cast<DWORD>(raw.size() * sizeof(wchar_t)));
    plant.Shortcut(StartupFolder(false), L"smtest-e2e.lnk", app, L"--tray");
    plant.File(StartupFolder(true), L"smtest-e2e.bat");
    const StartupPicture before = TakeStartupPicture();

    // RunCli runs the installed program, not the in-process command.
    CliRun list = RunCli({L"startup", L"list", L"--json"});
    ASSERT_EQ(list.exitCode, 0u) << list.err;
    std::map<std::wstring, JsonValue> entries = PlantedEntries(list.out);
    const std::set<std::wstring> expectedIds = {L"HKCU-Run:smtest-e2e", L"HKCU-RunOnce:smtest-e2e",
                                                L"HKLM-Run:smtest-e2e\\slash", L"HKLM32-Run:smtest-e2e",
                                                L"Startup:smtest-e2e.lnk", L"CommonStartup:smtest-e2e.bat"};
    std::set<std::wstring> ids;
    for (const auto& [id, entry] : entries)
        ids.insert(id);
    EXPECT_EQ(ids, expectedIds);
    const JsonValue& link = entries[L"Startup:smtest-e2e.lnk"];
    EXPECT_EQ(link["state"].string, L"enabled");
    EXPECT_EQ(link["location"].string, StartupFolder(false));
    EXPECT_TRUE(EqualsNoCase(link["program"].string, app));
    EXPECT_TRUE(link["programExists"].boolean);
    EXPECT_EQ(link["company"].string, L"Velmark");
    EXPECT_EQ(link["description"].string, kOurDescription);
    EXPECT_EQ(link["record"].string, L"");

    // Loops over the whole listing, not only planted entries, so every enabled entry found is
    // disabled. Each is remembered in disabledHere, which the enable loop then reverses.
    std::vector<std::wstring> disabledHere;
    const JsonValue listing = ParseJson(list.out);
    for (const JsonValue& entry : listing["entries"].items) {
        if (entry["state"].string != L"enabled")
            continue;
        CliRun run = RunCli({L"startup", L"disable", entry["id"].string});
        EXPECT_EQ(run.exitCode, 0u) << ToUtf8(entry["id"].string) << run.err;
        disabledHere.push_back(entry["id"].string);
    }
    CliRun middle = RunCli({L"startup", L"list", L"--json"});
    // Each planted entry must now be disabled, with a record key under HKEY_LOCAL_MACHINE and a
    // disabling time.
    for (const auto& [id, entry] : PlantedEntries(middle.out)) {
        EXPECT_EQ(entry["state"].string, L"disabled") << ToUtf8(id);
        EXPECT_EQ(entry["record"].string.rfind(L"HKEY_LOCAL_MACHINE\\", 0), 0u) << ToUtf8(id);
        EXPECT_FALSE(entry["disabledAt"].string.empty()) << ToUtf8(id);
    }
    for (const std::wstring& id : disabledHere) {
        CliRun run = RunCli({L"startup", L"enable", id});
        EXPECT_EQ(run.exitCode, 0u) << ToUtf8(id) << run.err;
    }
    // Both pictures must match after the round trip; PictureDifference explains any mismatch.
    const StartupPicture after = TakeStartupPicture();
    EXPECT_EQ(before, after) << PictureDifference(before, after);
}
