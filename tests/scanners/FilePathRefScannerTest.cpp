// The catch-all scanner: every string value of the machine and user hives,
// minus the excluded areas, which are pruned before they are opened.
#include "ScannerTestSupport.h"
#include "base/Text.h"
#include "common/LogCapture.h"
#include "common/NtRegistryHook.h"
#include "common/Scratch.h"
#include "registry/RegKeyIterator.h"
#include "registry/RegKeyStaticIterator.h"
#include "scanners/RegScannerFilePathRef.h"
#include <gtest/gtest.h>
#include <algorithm>

using Problems = std::vector<ReportedProblem>;

namespace {

// Holds each key name passed to the hooked NtOpenKey. It is a global because the hook is a plain
// function pointer with no context of its own; each test clears it before walking.
std::vector<std::wstring> g_opened;

// Refuses every key named "Classes" (and remembers every name opened).
NTSTATUS NTAPI RefuseClasses(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes)
{
    // ObjectName is counted in bytes and is not null-terminated, so the length is divided by
    // sizeof(wchar_t): a Length of 14 gives the 7 characters of "Classes". The test's count of
    // "Classes" relies on the walker opening subkeys by their single name.
    std::wstring name(attributes->ObjectName->Buffer, attributes->ObjectName->Length / sizeof(wchar_t));
    g_opened.push_back(name);
    // The refusal comes before the real call, so no handle exists and the walker sees the same
    // access-denied status a protected key would give.
    if (EqualsNoCase(name, L"Classes"))
        return STATUS_ACCESS_DENIED;
    // Every other name goes through the real entry point, so the rest of the walk runs normally.
    return ScopedNtRegistryHook::Real().NtOpenKey(handle, access, attributes);
}

// Starts from a copy of the real table and swaps only NtOpenKey, so every other registry call the
// walker makes stays real.
NtRegistryEntryPoints RefusingTable()
{
    NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
    table.NtOpenKey = &RefuseClasses;
    return table;
}

} // namespace

// Each exclusion must match whole key names, case-insensitively, ending at the walked key.
// "Deep\SOFTWARE\classes" is cut at depth two. "Software\ClassesX" and "System\ControlSet001"
// stay, because the names differ. A top-level "Classes" stays because it lacks the "Software"
// before it. "A\B\C" goes while "A\B" and a top-level "B\C" stay. An excluded key is left out
// along with everything below it.
TEST(FilePathRefExclusions, MatchWholeNamesAsASuffixAtAnyDepth)
{
    ScratchKey scratch(L"FilePathRefTree");
    for (const wchar_t* key : {L"Software\\Classes\\Inside", L"Software\\ClassesX", L"Classes", L"Deep\\SOFTWARE\\classes\\x",
                               L"System\\ControlSet001\\x", L"System\\ControlSet\\x", L"A\\B\\C\\x", L"B\\C"})
        scratch.CreateSubKey(key);
    auto tree = CRegScannerFilePathRef::BuildExclusionTree({L"Software\\Classes", L"System\\ControlSet", L"a\\b\\c"});
    // The controller built from the tree decides, by name, which subkeys the walk enters.
    CRegKeyIterator walk(new CRegKeyStaticIteratorWithRoot(HKEY_CURRENT_USER, scratch.SubPath(), nullptr, GetNullBatch()),
                         true, GetNullBatch(), CRegScannerFilePathRef::CreateKeyController(tree));
    std::vector<std::wstring> seen;
    // Reported paths start with the scratch key's full path and end with a backslash, as the
    // expected list shows.
    const std::wstring base = scratch.FullPath() + L"\\";
    while (walk.Advance() != kStepDone)
        seen.push_back(walk.CurrentPath().substr(base.size()));
    // Sorted, so only the set of keys is compared and not the order of the walk.
    std::sort(seen.begin(), seen.end());
    std::vector<std::wstring> expected = {
        L"A\\", L"A\\B\\", L"B\\", L"B\\C\\", L"Classes\\", L"Deep\\", L"Deep\\SOFTWARE\\", L"Software\\",
        L"Software\\ClassesX\\", L"System\\", L"System\\ControlSet001\\", L"System\\ControlSet001\\x\\",
    };
    EXPECT_EQ(seen, expected);
}

// The exclusions are cut off by name: a refused key inside one is never
// opened and leaves no message, while the same refusal elsewhere does.
TEST(FilePathRefExclusions, PruneBeforeOpening)
{
    ScratchKey scratch(L"FilePathRefPrune");
    scratch.CreateSubKey(L"Software\\Classes\\Inside");
    scratch.CreateSubKey(L"Walked\\Classes");
    // Uses the scanner's real exclusion list. The test needs that list to cover
    // "Software\Classes", or the first key would be opened and refused.
    auto tree = CRegScannerFilePathRef::BuildExclusionTree(CRegScannerFilePathRef::ExcludedPaths());
    LogCapture log;
    LogBatchPtr batch = CreateLogBatch(nullptr, L"prune test");
    CRegKeyIterator walk(new CRegKeyStaticIteratorWithRoot(HKEY_CURRENT_USER, scratch.SubPath(), nullptr, batch), true,
                         batch, CRegScannerFilePathRef::CreateKeyController(tree));
    // Cleared here, so only opens made while advancing are counted.
    g_opened.clear();
    {
        // The hook lasts only for the walk; leaving the block restores the real entry points
        // before anything is checked.
        ScopedNtRegistryHook hook(RefusingTable());
        while (walk.Advance() != kStepDone) {
        }
    }
    // The single "Classes" opened is the one under "Walked"; the one under "Software" was pruned
    // by name and never reached NtOpenKey.
    EXPECT_EQ(std::count_if(g_opened.begin(), g_opened.end(), [](auto& n) { return EqualsNoCase(n, L"Classes"); }), 1);
    std::vector<std::wstring> failures = log.Texts(LOGMSG_FAILURE);
    // An ASSERT, so that indexing failures[0] below only happens when exactly one message exists.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find(L"\\Walked\\Classes"), std::wstring::npos) << ToUtf8(failures[0]);
}

TEST(FilePathRefScanner, ReportsDeadPathsEverywhereButTheExcludedAreas)
{
    ScratchDir files(L"FilePathRefFiles");
    const std::wstring present = files.CreateFile(L"Present Dir\\present.exe", "MZ");
    const std::wstring gone = files.Path() + L"\\Gone Dir\\gone.dll";
    ScratchKey user(L"FilePathRef");
    int n = 0;
    for (const std::wstring& live : LiveSpellings(present))
        user.SetString(L"", L"KvTestLive" + std::to_wstring(n++), live);
    // The expanded form must name the same file as present, so the test depends on ScratchDir
    // placing its folder under %SystemDrive%\KelvaneTests.
    user.SetString(L"", L"KvTestExpand", L"%SystemDrive%\\KelvaneTests\\FilePathRefFiles\\Present Dir\\present.exe",
                   REG_EXPAND_SZ);
    user.SetString(L"Deeper\\Still", L"KvTestGone", gone);
    // The key's unnamed default value is judged like any other and reported with an empty value
    // name.
    user.SetString(L"", L"", gone);
    user.SetString(L"", L"KvTestWords", L"just some words");
    // A refused key outside the excluded areas: its opening is logged.
    user.CreateSubKey(L"Classes");
    // These four keys carry the same dead path. The expectations show that only the one under the
    // machine's ControlSet001 is reported; both Software\Classes keys and the user's Run key are
    // left out.
    PlantedKey userClasses(HKEY_CURRENT_USER, L"Software\\Classes\\KvTestFilePathRef");
    PlantedKey machineClasses(HKEY_LOCAL_MACHINE, L"Software\\Classes\\KvTestFilePathRef");
    PlantedKey controlSet(HKEY_LOCAL_MACHINE, L"SYSTEM\\ControlSet001\\Control\\KvTestFilePathRef");
    PlantedKey run(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run\\KvTestFilePathRef");
    for (PlantedKey* k : {&userClasses, &machineClasses, &controlSet, &run})
        k->SetString(L"", L"KvTestGone", gone);

    LogCapture log;
    auto scanner = MakeTestScanner<CRegScannerFilePathRef>();
    {
        ScopedNtRegistryHook hook(RefusingTable());
        RunScanner(*scanner);
    }

    EXPECT_EQ(PlantedProblems(*scanner, user.FullPath(), L""),
              (Problems{{user.FullPath(), L"", gone, REGPROBLEM_FILE_PATH, 0},
                        {user.FullPath() + L"\\Deeper\\Still", L"KvTestGone", gone, REGPROBLEM_FILE_PATH, 0}}));
    // The machine's control set is walked, under its own name only.
    EXPECT_EQ(ReportedProblemsUnder(*scanner, L"KvTestFilePathRef"),
              (Problems{{controlSet.FullPath(), L"KvTestGone", gone, REGPROBLEM_FILE_PATH, 0}}));

    // Both classes keys are refused if opened: neither was.
    bool refusedOutside = false;
    // The hook would refuse and log any classes key that was opened, so their absence from the
    // failure texts shows they were pruned. The message for the scratch key's own "Classes" proves
    // the hook was active.
    for (const std::wstring& text : log.Texts(LOGMSG_FAILURE)) {
        std::wstring upper = ToUpper(text);
        EXPECT_EQ(upper.find(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\CLASSES\\"), std::wstring::npos) << ToUtf8(text);
        EXPECT_EQ(upper.find(L"HKEY_CURRENT_USER\\SOFTWARE\\CLASSES\\"), std::wstring::npos) << ToUtf8(text);
        // Upper-case, because the text was upper-cased before searching.
        refusedOutside = refusedOutside || upper.find(L"\\KELVANETESTS\\FILEPATHREF\\CLASSES") != std::wstring::npos;
    }
    EXPECT_TRUE(refusedOutside);
}
