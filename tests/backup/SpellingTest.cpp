// Registry names compare without regard to case, so a scanner may name a key
// or value in another spelling than the registry stores. A repair and its
// restore must still give back every name exactly as it was.
#include "backup/BackupSet.h"
#include "backup/Restore.h"
#include "base/Text.h"
#include "registry/NtRegPath.h"
#include "scan/NewRegProblem.h"
#include "scan/Resolvers.h"
#include "BackupTestSupport.h"
#include "common/NtRegistryHook.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// One string value planted under the case's own scratch key before the repair, with its key path
// spelled exactly as the registry is to store it; the snapshots compare against this spelling.
struct StoredValue {
    std::wstring key; // below the case's scratch key, as the registry stores it
    std::wstring name;
    std::wstring data;
};

// One deletion the scanner asks for: isKey picks a key deletion through CDeleteKeyResolver,
// otherwise the value named `value` is deleted through CDeleteValueResolver. Its names may differ
// only in case from those in StoredValue.
struct Repair {
    bool isKey;
    std::wstring key; // as the scanner writes it
    std::wstring value;
};

struct SpellingCase {
    const char* what;
    std::vector<StoredValue> stored;
    std::vector<Repair> repairs;
    // Relative to the case's scratch key; it must hold everything the case repairs, so the
    // snapshot taken before and after covers each restored name and its spelling.
    std::wstring compared;  // the subtree compared before and after
    // When not empty, this subtree is deleted between repair and restore, so the restore must also
    // make again the keys above the repaired one; for the App Paths case that is the whole
    // "Software" branch below the scratch key.
    std::wstring vanishing; // removed after the repair: the restore makes it again
};

// Both are written in lower case so that ToUpper of them names the same key in a different
// spelling.
const std::wstring kClassGuid = L"{4b76aa3c-0000-4000-8000-00000000c0de}";
const std::wstring kInterfaceGuid = L"{4b76aa3c-0000-4000-8000-0000000017fa}";

// Each case plants names in one spelling and repairs them under another, e.g. ".current" is stored
// but ".Current" is repaired, and "TrayAgent" is stored but "trayagent" is deleted.
std::vector<SpellingCase> Cases()
{
    const std::wstring hub = L"AppEvents\\Schemes\\Apps\\sapisvr\\HubOnSound";
    const std::wstring appPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\App paths\\Tool.EXE";
    const std::wstring run = L"Software\\Microsoft\\Windows\\CurrentVersion\\run";
    const std::wstring clsid = L"Software\\Classes\\CLSID\\" + kClassGuid;
    const std::wstring iface = L"Software\\Classes\\Interface\\" + kInterfaceGuid;
    return {
        {"sound-event keys in lower case",
         {{hub + L"\\.current", L"", L"C:\\gone\\ding.wav"}, {hub + L"\\.default", L"", L""}},
         {{true, hub + L"\\.Current", L""}, {true, hub + L"\\.Default", L""}},
         L"AppEvents",
         L""},
        {"an App Paths subkey whose keys above go too",
         {{appPath, L"", L"C:\\gone\\tool.exe"}, {appPath, L"Path", L"C:\\gone"}},
         {{true, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\tool.exe", L""}},
         L"Software",
         L"Software"},
        {"a Run value named in another case",
         {{run, L"TrayAgent", L"C:\\gone\\tray.exe /min"}},
         {{false, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"trayagent"}},
         L"Software",
         L"Software"},
        {"a lower-case class key named by an upper-case reference",
         {{clsid, L"", L"dead class"}, {clsid + L"\\InprocServer32", L"", L"C:\\gone\\server.dll"},
          {clsid + L"\\InprocServer32", L"ThreadingModel", L"Apartment"}},
         {{true, L"Software\\Classes\\CLSID\\" + ToUpper(kClassGuid), L""}},
         L"Software",
         L""},
        {"a value typelib under an interface",
         {{iface, L"", L"IThing"}, {iface, L"typelib", L"{00000000-0000-0000-0000-000000000bad}"}},
         {{false, L"Software\\Classes\\Interface\\" + ToUpper(kInterfaceGuid), L"TypeLib"}},
         L"Software",
         L""},
    };
}

// Restore swaps in a stub registry editor runner; TearDown puts back the empty one so later tests
// do not inherit the stub.
class SpellingTest : public ::testing::Test {
protected:
    void TearDown() override { SetRegistryEditorRunner({}); }

    std::wstring BackupFolder() const { return dir.Path() + L"\\Backup"; }

    // Repairs through one backup set as the scanners' problems would;
    // returns the backup's name.
    std::wstring RepairThroughBackup(const ScratchKey& place, const std::vector<Repair>& repairs)
    {
        // One set is begun before all repairs and ended after them, so every repair of a case
        // lands in the same backup, whose name the restore later needs.
        BackupSet set(BackupFolder());
        EXPECT_TRUE(set.BeginBackup());
        // Each problem owns its resolver and is kept alive until the backup ends; the raw resolver
        // pointer is taken before the move, because after it `resolver` is empty.
        std::vector<std::unique_ptr<CNewRegProblem>> problems;
        for (const Repair& r : repairs) {
            // The scratch key's full path joined with the scanner's spelling, so the resolver sees
            // a name that differs only in case from what is stored.
            const std::wstring key = place.FullPath() + L"\\" + r.key;
            ResultPair result;
            if (r.isKey) {
                auto resolver = std::make_unique<CDeleteKeyResolver>(GetNullBatch());
                CDeleteKeyResolver* keyResolver = resolver.get();
                problems.push_back(std::make_unique<CNewRegProblem>(std::move(resolver), nullptr, key, L"", L"",
                                                                    REGPROBLEM_APP_PATH, 0));
                // The resolver is given the open set, so what it deletes is recorded in this
                // backup.
                result = keyResolver->Resolve(set);
            } else {
                auto resolver = std::make_unique<CDeleteValueResolver>(GetNullBatch());
                CDeleteValueResolver* valueResolver = resolver.get();
                problems.push_back(std::make_unique<CNewRegProblem>(std::move(resolver), nullptr, key, r.value, L"",
                                                                    REGPROBLEM_APP_PATH, 0));
                result = valueResolver->Resolve(set);
            }
            // A non-zero code fails the case, and the message shows the resolver's description and
            // the code in hex.
            EXPECT_EQ(result.code, 0u) << ToUtf8(problems.back()->Resolver()->Describe()) << " " << Hex32(result.code);
        }
        set.EndBackup();
        return set.Name();
    }

    RestoreOutcome Restore(const std::wstring& name)
    {
        // Imports nothing: the program's own check and apply do the work.
        SetRegistryEditorRunner([](const std::wstring&) { return true; });
        // Restores from the same folder the backup was written to, with the null batch the repairs
        // used.
        return RestoreBackup(BackupFolder(), name, GetNullBatch().get());
    }

    SteppingClock clock;
    ScratchDir dir{L"Spelling"};
};

} // namespace

TEST_F(SpellingTest, RepairAndRestoreGiveBackEveryNameAsStored)
{
    int n = 0;
    for (const SpellingCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        // Every case gets its own numbered scratch key (Spelling1, Spelling2, ...), so the cases
        // do not see each other's keys.
        ScratchKey place(L"Spelling" + std::to_wstring(++n));
        for (const StoredValue& v : c.stored)
            place.SetString(v.key, v.name, v.data);
        // SubPath is relative to HKEY_CURRENT_USER, which is where SnapshotTree and RegDeleteTreeW
        // look.
        const std::wstring compared = place.SubPath() + L"\\" + c.compared;
        const TreeSnapshot before = SnapshotTree(HKEY_CURRENT_USER, compared);

        const std::wstring name = RepairThroughBackup(place, c.repairs);
        // Names compare without regard to case, so a check under the scanner's spelling also
        // proves that the stored spelling is gone.
        for (const Repair& r : c.repairs) {
            const std::wstring key = place.FullPath() + L"\\" + r.key;
            EXPECT_TRUE(r.isKey ? !KeyExists(key) : !ValueExists(key, r.value)) << ToUtf8(key);
        }
        if (!c.vanishing.empty())
            ASSERT_EQ(::RegDeleteTreeW(HKEY_CURRENT_USER, (place.SubPath() + L"\\" + c.vanishing).c_str()),
                      ERROR_SUCCESS);

        // The restore must finish everything, rename nothing (no other spelling exists), and give
        // back a tree equal to the first snapshot, spelling included.
        RestoreOutcome outcome = Restore(name);
        EXPECT_TRUE(outcome.Complete()) << ToUtf8(Join(outcome.notRestored, L"\n"));
        EXPECT_TRUE(outcome.renamed.empty()) << ToUtf8(Join(outcome.renamed, L"\n"));
        EXPECT_EQ(DescribeDifference(before, SnapshotTree(HKEY_CURRENT_USER, compared)), L"");
    }
}

namespace {

// What the restore meets: the repaired key and value made again by someone
// else under another spelling, with content of their own.
struct Respelled {
    // Each Respelled makes its own "Respelled" scratch key; hub and iface are paths below it.
    ScratchKey place{L"Respelled"};
    const std::wstring hub = L"Apps\\sapisvr\\HubOnSound";
    const std::wstring iface = L"Interface\\" + kInterfaceGuid;

    // Plants the key ".current" with a subkey "Sub" and the value "typelib", all in lower case.
    void Plant() const
    {
        place.SetString(hub + L"\\.current", L"", L"C:\\gone\\ding.wav");
        place.SetString(hub + L"\\.current\\Sub", L"x", L"kept");
        place.SetString(iface, L"typelib", L"{00000000-0000-0000-0000-000000000bad}");
    }
    // Run after the repair: it makes the deleted key and value again in upper case, with content
    // of their own; names compare without case, so these take the places that the restore wants
    // back.
    void Recreate() const
    {
        place.SetString(hub + L"\\.CURRENT", L"added", L"after the repair");
        place.SetString(hub + L"\\.CURRENT\\Other", L"y", L"also kept");
        place.SetString(iface, L"TYPELIB", L"{00000000-0000-0000-0000-000000000001}");
    }
    // The repair names match the planted spelling here, so only the recreated names differ from
    // the backup's.
    std::vector<Repair> Repairs() const
    {
        return {{true, hub + L"\\.current", L""}, {false, iface, L"typelib"}};
    }
    // The tree as planted plus what was made after the repair, spelled as planted.
    TreeSnapshot Expected(const TreeSnapshot& planted) const
    {
        // The restored key keeps what was made after the repair next to its restored subkey; the
        // typelib value is expected to hold its planted data, not the recreated data.
        TreeSnapshot expected = planted;
        const std::wstring key = hub + L"\\.current";
        expected[key][L"added"] = RawValue{REG_SZ, Bytes(L"after the repair")};
        expected[key + L"\\Other"][L"y"] = RawValue{REG_SZ, Bytes(L"also kept")};
        return expected;
    }
    // Snapshot paths are relative to the hub, so a path that is not empty and has no backslash is
    // a direct subkey: ".CURRENT" is counted, ".CURRENT\\Other" is not.
    std::vector<std::wstring> SubKeysOfHub() const
    {
        TreeSnapshot tree = SnapshotTree(HKEY_CURRENT_USER, place.SubPath() + L"\\" + hub);
        std::vector<std::wstring> names;
        for (const auto& [path, values] : tree)
            if (!path.empty() && path.find(L'\\') == std::wstring::npos)
                names.push_back(path);
        return names;
    }
    // REG_SZ raw data including the terminating null, e.g. "kept" gives (4 + 1) * 2 = 10 bytes.
    static std::vector<BYTE> Bytes(const std::wstring& text)
    {
        const BYTE* begin = reinterpret_cast<const BYTE*>(text.c_str());
        return {begin, begin + (text.size() + 1) * sizeof(wchar_t)};
    }
};

} // namespace

TEST_F(SpellingTest, WhatExistsOnlyUnderAnotherSpellingIsRenamedKeepingItsContent)
{
    Respelled r;
    r.Plant();
    const TreeSnapshot planted = SnapshotTree(HKEY_CURRENT_USER, r.place.SubPath());
    // The backup holds ".current" and "typelib" in lower case; Recreate then leaves only the
    // upper-case spellings for the restore to meet.
    const std::wstring name = RepairThroughBackup(r.place, r.Repairs());
    r.Recreate();

    RestoreOutcome outcome = Restore(name);
    EXPECT_TRUE(outcome.Complete()) << ToUtf8(Join(outcome.notRestored, L"\n"));
    const std::wstring root = r.place.FullPath() + L"\\";
    // The restore records each renamed item as its kind, full path and earlier spelling; the
    // value's name is shown in brackets after its key.
    EXPECT_EQ(outcome.renamed, (std::vector<std::wstring>{
                                   L"RegKey:" + root + r.hub + L"\\.current (was .CURRENT)",
                                   L"RegValue:" + root + r.iface + L"\\[typelib] (was TYPELIB)",
                               }));
    EXPECT_EQ(DescribeDifference(r.Expected(planted), SnapshotTree(HKEY_CURRENT_USER, r.place.SubPath())), L"");
    // After a complete restore nothing is left in the backup folder.
    EXPECT_TRUE(FolderEntries(BackupFolder()).empty());
}

namespace {

// Refuses one native call while the restore renames: the key made under the
// backup's spelling, or the deletion of the misspelled key after its first
// subkey went.
enum class Refused { CreateRespelled, DeleteHalfWay };
// Globals, because the hooked entry points are plain NTAPI functions with no context of their own;
// the test sets both before installing the hook.
Refused g_refused;
int g_deletes = 0;

// UNICODE_STRING::Length counts bytes, so halving it gives the count of wide characters. The
// comparison is exact, so only a create of the lower-case backup spelling is refused and every
// other call goes to the real entry point.
NTSTATUS NTAPI RefusingCreate(PHANDLE key, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes, ULONG index,
                              PUNICODE_STRING className, ULONG options, PULONG disposition)
{
    const UNICODE_STRING* name = attributes ? attributes->ObjectName : nullptr;
    if (g_refused == Refused::CreateRespelled && name &&
        std::wstring_view(name->Buffer, name->Length / 2) == L".current")
        return STATUS_ACCESS_DENIED;
    return ScopedNtRegistryHook::Real().NtCreateKey(key, access, attributes, index, className, options, disposition);
}

// Counts every key deletion since the test reset g_deletes and refuses the second: the first
// deletion succeeds and the one after it fails.
NTSTATUS NTAPI RefusingDelete(HANDLE key)
{
    if (g_refused == Refused::DeleteHalfWay && ++g_deletes == 2)
        return STATUS_ACCESS_DENIED;
    return ScopedNtRegistryHook::Real().NtDeleteKey(key);
}

NtRegistryEntryPoints RefusingTable()
{
    // Starts from the real entry points, so only key creation and deletion pass through the
    // refusing functions.
    NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
    table.NtCreateKey = &RefusingCreate;
    table.NtDeleteKey = &RefusingDelete;
    return table;
}

} // namespace

TEST_F(SpellingTest, ARenameThatFailsHalfWayLosesNothingAndTheBackupStays)
{
    for (Refused refused : {Refused::CreateRespelled, Refused::DeleteHalfWay}) {
        SCOPED_TRACE(refused == Refused::CreateRespelled ? "create refused" : "delete refused");
        Respelled r;
        r.Plant();
        const TreeSnapshot planted = SnapshotTree(HKEY_CURRENT_USER, r.place.SubPath());
        const std::wstring name = RepairThroughBackup(r.place, r.Repairs());
        r.Recreate();
        // Taken after Recreate, so the checks below can show that nothing made after the repair
        // was lost when the rename failed.
        const TreeSnapshot recreated = SnapshotTree(HKEY_CURRENT_USER, r.place.SubPath() + L"\\" + r.hub);

        RestoreOutcome outcome;
        {
            g_refused = refused;
            g_deletes = 0;
            ScopedNtRegistryHook hook(RefusingTable());
            outcome = Restore(name);
        }
        const std::wstring key = r.place.FullPath() + L"\\" + r.hub + L"\\.current";
        // A key the restore could not take back is reported with the spelling it still has.
        const std::wstring misspelled = L"RegKey:" + key + L" (spelled .CURRENT)";
        EXPECT_NE(std::find(outcome.notRestored.begin(), outcome.notRestored.end(), misspelled),
                  outcome.notRestored.end())
            << ToUtf8(Join(outcome.notRestored, L"\n"));
        // Everything the misspelled key held is still in it, and no copy is left beside it.
        EXPECT_EQ(r.SubKeysOfHub(), (std::vector<std::wstring>{L".CURRENT"}));
        // now[path] adds an empty entry for a path that is missing, so count() is then 0 and the
        // check fails for that path.
        TreeSnapshot now = SnapshotTree(HKEY_CURRENT_USER, r.place.SubPath() + L"\\" + r.hub);
        for (const auto& [path, values] : recreated)
            for (const auto& [valueName, value] : values)
                EXPECT_TRUE(now[path].count(valueName) && now[path][valueName] == value) << ToUtf8(path + L"|" + valueName);
        // An incomplete restore leaves its backup in place, which lets the same name be restored
        // again.
        ASSERT_EQ(ListBackups(BackupFolder()).size(), 1u);

        // Once nothing refuses, the same backup puts it right.
        outcome = Restore(name);
        EXPECT_TRUE(outcome.Complete()) << ToUtf8(Join(outcome.notRestored, L"\n"));
        // The retry renames exactly one item, and the tree ends as in the test above.
        EXPECT_EQ(outcome.renamed.size(), 1u);
        EXPECT_EQ(DescribeDifference(r.Expected(planted), SnapshotTree(HKEY_CURRENT_USER, r.place.SubPath())), L"");
        EXPECT_TRUE(ListBackups(BackupFolder()).empty());
    }
}
