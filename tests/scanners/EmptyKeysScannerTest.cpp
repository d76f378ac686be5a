// The empty-key scanner over the users' hives: one problem per maximal empty
// subtree, ".DEFAULT" never walked, unreadable keys never taken for empty.
#include "ScannerTestSupport.h"
#include "common/NtRegistryHook.h"
#include "registry/NtRegPath.h"
#include "scan/Resolvers.h"
#include "scanners/RegScannerEmptyKeys.h"
#include <gtest/gtest.h>
#include <set>

using Problems = std::vector<ReportedProblem>;

namespace {

const std::wstring kAnchor = L"Software\\KelvaneTests\\EmptyKeysAnchor";
const std::wstring kBase = kAnchor + L"\\Tree";

class EmptyKeysScanner : public ::testing::Test {
protected:
    EmptyKeysScanner() { anchor.SetString(L"", L"anchor", L"x"); }

    // The planted tree as the scanner sees it: below the user's hive.
    std::wstring InHive(const std::wstring& rel) const
    {
        return UserHivePath() + L"\\" + kBase + (rel.empty() ? L"" : L"\\" + rel);
    }
    Problems Expected(std::initializer_list<std::wstring> rels) const
    {
        Problems out;
        for (const std::wstring& rel : rels)
            out.push_back({InHive(rel), L"", L"", REGPROBLEM_EMPTY_KEY, 0x8A000001});
        std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.key < b.key; });
        return out;
    }
    Problems Run()
    {
        scanner = MakeTestScanner<CRegScannerEmptyKeys>();
        RunScanner(*scanner);
        return PlantedProblems(*scanner, InHive(L""), L"");
    }

    // The tree's parent holds a value, so the tree is the top of any empty
    // subtree planted here.
    PlantedKey anchor{HKEY_CURRENT_USER, kAnchor};
    PlantedKey base{HKEY_CURRENT_USER, kBase};
    std::unique_ptr<CRegScannerEmptyKeys> scanner;
};

} // namespace

TEST_F(EmptyKeysScanner, ReportsEachMaximalEmptySubtreeOnceAtItsTop)
{
    base.SetString(L"", L"keep", L"the base holds a value");
    // A key with one empty subkey that has three empty subkeys: one problem.
    base.CreateSubKey(L"Chain\\Top\\A");
    base.CreateSubKey(L"Chain\\Top\\B");
    base.CreateSubKey(L"Chain\\Top\\C\\Deep\\Deeper");
    base.SetString(L"Chain", L"v", L"x");
    // A key with a value and one empty subkey: one problem, the subkey.
    base.SetString(L"Valued", L"v", L"x");
    base.CreateSubKey(L"Valued\\Empty");
    // An empty key next to a branch that holds a value: only the empty one.
    base.CreateSubKey(L"Mixed\\Empty1");
    base.CreateSubKey(L"Mixed\\Empty2\\Inner");
    base.SetString(L"Mixed\\Full\\Inner", L"v", L"x");
    // A default value counts as a value; so does an empty one.
    base.SetString(L"Defaulted", L"", L"");
    // Everything below an empty top: one problem for the whole subtree.
    base.CreateSubKey(L"Hollow\\A\\B");
    base.CreateSubKey(L"Hollow\\C");

    EXPECT_EQ(Run(), Expected({L"Chain\\Top", L"Valued\\Empty", L"Mixed\\Empty1", L"Mixed\\Empty2", L"Hollow"}));
    for (const auto& problem : scanner->Problems())
        if (problem->KeyPath().find(L"KelvaneTests\\EmptyKeysAnchor") != std::wstring::npos) {
            EXPECT_EQ(problem->Resolver()->Describe(), L"RegKey:" + problem->KeyPath());
        }
}

TEST_F(EmptyKeysScanner, AnEmptyBaseIsOneProblemForEverythingBelow)
{
    base.CreateSubKey(L"A\\B\\C");
    base.CreateSubKey(L"D");
    EXPECT_EQ(Run(), Expected({L""}));
}

TEST_F(EmptyKeysScanner, NeverWalksTheDefaultHive)
{
    PlantedKey defaultHive(HKEY_USERS, L".DEFAULT\\" + kBase + L"\\Empty");
    base.SetString(L"", L"v", L"x");
    base.CreateSubKey(L"Empty");
    Run();
    EXPECT_EQ(PlantedProblems(*scanner, L"HKEY_USERS\\.DEFAULT", L""), Problems{});
    EXPECT_EQ(PlantedProblems(*scanner, InHive(L""), L""), Expected({L"Empty"}));
}

namespace {

// Refuses to open keys named "Unopenable", and answers a failure to every
// query of keys named "Unqueryable" (whose handles it remembers).
std::set<HANDLE> g_unqueryable;

NTSTATUS NTAPI RefusingOpen(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes)
{
    std::wstring_view name(attributes->ObjectName->Buffer, attributes->ObjectName->Length / sizeof(wchar_t));
    if (name == L"Unopenable")
        return STATUS_ACCESS_DENIED;
    NTSTATUS status = ScopedNtRegistryHook::Real().NtOpenKey(handle, access, attributes);
    if (status == STATUS_SUCCESS && name == L"Unqueryable")
        g_unqueryable.insert(*handle);
    return status;
}

NTSTATUS NTAPI RefusingQuery(HANDLE key, KEY_INFORMATION_CLASS cls, PVOID info, ULONG length, PULONG result)
{
    if (g_unqueryable.count(key))
        return STATUS_ACCESS_DENIED;
    return ScopedNtRegistryHook::Real().NtQueryKey(key, cls, info, length, result);
}

NTSTATUS NTAPI ForgettingClose(HANDLE handle)
{
    g_unqueryable.erase(handle);
    return ScopedNtRegistryHook::Real().NtClose(handle);
}

} // namespace

TEST_F(EmptyKeysScanner, UnreadableKeysAreNeverEmptyAndKeepTheirAncestors)
{
    // Each branch would be one empty subtree if every key could be read.
    base.SetString(L"", L"v", L"x");
    base.CreateSubKey(L"Closed\\Unopenable");
    base.CreateSubKey(L"Queried\\Unqueryable\\Inner1");
    base.CreateSubKey(L"Queried\\Unqueryable\\Inner2\\Deep");
    base.CreateSubKey(L"Plain\\Empty");

    NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
    table.NtOpenKey = &RefusingOpen;
    table.NtQueryKey = &RefusingQuery;
    table.NtClose = &ForgettingClose;
    {
        ScopedNtRegistryHook hook(table);
        Run();
    }
    g_unqueryable.clear();

    // The unopenable key keeps "Closed", the unqueryable one "Queried".
    EXPECT_EQ(PlantedProblems(*scanner, InHive(L""), L""), Expected({L"Plain"}));
}
