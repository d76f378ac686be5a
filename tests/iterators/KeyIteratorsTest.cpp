/*
 * Tests key chains built below scratch keys: pre-order pattern walks, post-order walks, fixed-name
 * links, the classes root, a predefined root link, multi-iterators and single-key links. Several
 * tests replace NT registry entry points through ScopedNtRegistryHook. The replacements refuse one
 * key, by name or by handle, and LogCapture then checks that the failure is logged and the walk
 * goes on. The hooks' state lives in globals (g_lockedName, g_watchedName, g_badKey). Each test
 * sets them before walking and clears them afterwards, because they outlive the test.
 */
#include "IteratorTestSupport.h"
#include "registry/MultiIterator.h"
#include "registry/RegKeyClassesRoot.h"
#include "registry/RegKeyIterator.h"
#include "registry/RegKeyReverseIterator.h"
#include "registry/RegKeyRoot.h"
#include "registry/RegValNameIterator.h"
#include "registry/SimplePatternItCtrl.h"
#include "registry/SingleKeyIterator.h"
#include "base/Text.h"
#include "common/NtRegistryHook.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <set>

using Paths = std::vector<std::wstring>;

namespace {

// Adds one level per string, in the order given, so the first string controls the first level
// below the root.
TRefPtr<IIteratorCtrl> Pattern(std::initializer_list<const wchar_t*> levels)
{
    auto ctrl = MakeRef<CSimplePatternItCtrl>();
    for (const wchar_t* level : levels)
        ctrl->AddLevel(level);
    return ctrl;
}

// A chained walk below a scratch key.
std::unique_ptr<CRegKeyIterator> PatternWalk(const ScratchKey& scratch, std::initializer_list<const wchar_t*> levels,
                                             const CWhiteListFilter* filter = nullptr)
{
    return std::make_unique<CRegKeyIterator>(ScratchRoot(scratch, filter).release(), true, TestBatch(),
                                             Pattern(levels));
}

// The root link is released into the reverse iterator, the same way PatternWalk does it.
std::unique_ptr<CRegKeyReverseIterator> PostOrderWalk(const ScratchKey& scratch,
                                                      const CWhiteListFilter* filter = nullptr)
{
    return std::make_unique<CRegKeyReverseIterator>(ScratchRoot(scratch, filter).release(), true, TestBatch());
}

void CreateKeys(const ScratchKey& scratch, std::initializer_list<const wchar_t*> keys)
{
    for (const wchar_t* key : keys)
        scratch.CreateSubKey(key);
}

// Refuses opening keys of one name, as a key without read rights would be.
std::wstring g_lockedName;

NTSTATUS NTAPI OpenUnlessLocked(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES oa)
{
    // UNICODE_STRING lengths count bytes and the buffer need not end in a nul, hence the view over
    // Length / sizeof(wchar_t).
    std::wstring_view name(oa->ObjectName->Buffer, oa->ObjectName->Length / sizeof(wchar_t));
    // An empty g_lockedName refuses nothing. The name is compared without regard to case.
    if (!g_lockedName.empty() && EqualsNoCase(name, g_lockedName))
        return STATUS_ACCESS_DENIED;
    // Every name that is not refused reaches the real NtOpenKey unchanged.
    return ScopedNtRegistryHook::Real().NtOpenKey(handle, access, oa);
}

} // namespace

TEST(KeyIterators, PostOrderPresentsEveryKeyAfterItsSubkeys)
{
    ScratchKey scratch(L"PostOrder");
    // The expected list shows siblings in descending name order, with every key after all of its
    // subkeys.
    CreateKeys(scratch, {L"A", L"B\\B1", L"B\\B2", L"C"});
    auto walk = PostOrderWalk(scratch);
    EXPECT_EQ(WalkPaths(*walk, ScratchBase(scratch)),
              (Paths{L"C\\", L"B\\B2\\", L"B\\B1\\", L"B\\", L"A\\"}));
}

TEST(KeyIterators, PostOrderWalkMayDeleteEveryKeyItPresents)
{
    ScratchKey scratch(L"PostOrderDelete");
    CreateKeys(scratch, {L"A\\A1\\A11", L"A\\A2", L"B", L"C\\C1", L"C\\C2\\C21"});
    auto walk = PostOrderWalk(scratch);
    std::vector<std::wstring> names;
    Walk(*walk, [&] {
        names.push_back(walk->GetName());
        EXPECT_EQ(walk->GetCurrent().DeleteKey(), STATUS_SUCCESS) << walk->CurrentPath();
    });
    // Nine keys: A, A\A1, A\A1\A11, A\A2, B, C, C\C1, C\C2 and C\C2\C21. Each one can be deleted
    // when it is presented only because its subkeys were already presented and deleted.
    EXPECT_EQ(names.size(), 9u);
    // 99 is not a possible result here, so a query that never writes the count fails the check.
    ULONG left = 99;
    // The fourth out-parameter of RegQueryInfoKeyW receives the number of subkeys.
    EXPECT_EQ(::RegQueryInfoKeyW(scratch.Key(), nullptr, nullptr, nullptr, &left, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(left, 0u);
}

TEST(KeyIterators, KeysVanishingDuringAWalkNeverStopItOrCrash)
{
    ScratchKey scratch(L"Vanishing");
    CreateKeys(scratch, {L"A\\A1", L"B\\B1\\B11", L"B\\B2", L"C\\C1", L"D"});
    // On the first item, delete a subtree still to come and the subkeys of
    // the key being entered; the walk goes on with what is left.
    auto walk = PatternWalk(scratch, {L"*+"});
    bool deleted = false;
    Paths seen;
    Walk(*walk, [&] {
        seen.push_back(walk->CurrentPath());
        // The flag makes the deletion happen once, on the first item, which is A.
        if (!deleted) {
            deleted = true;
            ::RegDeleteTreeW(scratch.Key(), L"C");
            ::RegDeleteTreeW(scratch.Key(), L"B");
        }
    });
    // Only A coming first and D still being reached are asserted. What of B and C gets presented
    // is left open.
    EXPECT_EQ(seen.front(), ScratchBase(scratch) + L"A\\");
    EXPECT_NE(std::find(seen.begin(), seen.end(), ScratchBase(scratch) + L"D\\"), seen.end());

    // The whole tree goes while the walk is two levels down.
    CreateKeys(scratch, {L"X\\X1\\X11", L"X\\X1\\X12", L"X\\X2"});
    walk = PatternWalk(scratch, {L"*+"});
    int items = Walk(*walk, [&] {
        // When X1 is current, the whole X tree is removed, including X1's own subkeys and its
        // sibling X2. Walk's step limit catches a walk that fails to end.
        if (walk->GetName() == L"X1")
            ::RegDeleteTreeW(scratch.Key(), L"X");
    });
    // At least X and X1 were presented before the deletion.
    EXPECT_GE(items, 2);
}

TEST(KeyIterators, PatternLevelsChooseTheKeys)
{
    ScratchKey scratch(L"Patterns");
    const wchar_t* iunknown = L"{00000000-0000-0000-C000-000000000046}";
    CreateKeys(scratch, {L"Software\\V1\\Run", L"Software\\V2\\Run", L"Software\\V2\\Other", L"Software\\V3\\Sub\\Run",
                         L"Other\\V4\\Run", L"Tree\\a\\shell\\open\\command", L"Tree\\b\\command",
                         L"Tree\\c\\Command", L"Tree\\d\\x"});
    CreateKeys(scratch, {L"Guids\\{00000000-0000-0000-C000-000000000046}",
                         L"Guids\\00000000-0000-0000-C000-000000000046",
                         L"Guids\\{00000000-0000-0000-C000-00000000004}"});
    // Levels as used here: "|" lists names, "*" takes any name, "*+" any depth, "<" presents that
    // level's matches too, "R" takes a case-insensitive expression, "!" negates, and "G" takes
    // braced GUIDs. Tree\c\Command is left out of the command case because listed names match case
    // for case. The Missing name of the last case is skipped without a trace.
    struct Case {
        std::initializer_list<const wchar_t*> levels;
        Paths expected;
    } cases[] = {
        {{L"|Software", L"*", L"|Run"}, {L"Software\\V1\\Run\\", L"Software\\V2\\Run\\"}},
        {{L"|Tree", L"*+", L"|command"}, {L"Tree\\a\\shell\\open\\command\\", L"Tree\\b\\command\\"}},
        {{L"|Tree", L"*+"},
         {L"Tree\\a\\", L"Tree\\a\\shell\\", L"Tree\\a\\shell\\open\\", L"Tree\\a\\shell\\open\\command\\",
          L"Tree\\b\\", L"Tree\\b\\command\\", L"Tree\\c\\", L"Tree\\c\\Command\\", L"Tree\\d\\", L"Tree\\d\\x\\"}},
        {{L"<|Software", L"R^v[12]$"}, {L"Software\\", L"Software\\V1\\", L"Software\\V2\\"}},
        {{L"|Software", L"R!^v[12]$", L"<*", L"*"}, {L"Software\\V3\\Sub\\", L"Software\\V3\\Sub\\Run\\"}},
        {{L"|Guids", L"G"}, {std::wstring(L"Guids\\") + iunknown + L"\\"}},
        {{L"|Guids", L"G!"},
         {L"Guids\\00000000-0000-0000-C000-000000000046\\", L"Guids\\{00000000-0000-0000-C000-00000000004}\\"}},
        {{L"|Missing|Software", L"|V1"}, {L"Software\\V1\\"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Join(std::vector<std::wstring>(c.levels.begin(), c.levels.end()), L" "));
        auto walk = PatternWalk(scratch, c.levels);
        Paths paths = WalkPaths(*walk, ScratchBase(scratch));
        // Both lists are sorted, since only the set of paths is under test here.
        std::sort(paths.begin(), paths.end());
        Paths expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(paths, expected);
    }
}

TEST(KeyIterators, ChainsPresentOneCurrentKeyAtATime)
{
    ScratchKey scratch(L"Current");
    scratch.SetString(L"A\\A1", L"Marker", L"a1");
    scratch.SetString(L"B", L"Marker", L"b");
    auto walk = PatternWalk(scratch, {L"*+"});
    std::set<std::wstring> markers;
    Walk(*walk, [&] {
        std::wstring text;
        if (walk->GetCurrent().GetString(L"Marker", text, false) == STATUS_SUCCESS)
            markers.insert(walk->GetName() + L"=" + text);
        // Every item of this walk must carry a zero NTSTATUS as its last result.
        EXPECT_EQ(walk->GetLastResult().code, 0u);
        EXPECT_EQ(walk->GetLastResult().kind, ERRKIND_NTSTATUS);
    });
    // A has no marker of its own, because it was only created as the parent of A\A1.
    EXPECT_EQ(markers, (std::set<std::wstring>{L"A1=a1", L"B=b"}));
}

TEST(KeyIterators, WhitelistPrunesASubtreeButNotItsSiblings)
{
    ScratchKey scratch(L"Pruning");
    CreateKeys(scratch, {L"A", L"Bx\\Deep", L"By", L"C\\C1"});
    // A text along the path from the root, and a text naming one key.
    std::wstring fromRoot = ScratchBase(scratch) + L"c";
    // The filter upper-cases its texts. "\bx" matches Bx and, through the accumulated path,
    // Bx\Deep. fromRoot ends in "\C", so it matches C and C\C1. By matches neither text.
    CSubstringFilter filter({L"\\bx", fromRoot});

    auto walk = PatternWalk(scratch, {L"*+"}, &filter);
    // Pre-order gives A before By. Post-order lists siblings in descending order, so By comes
    // before A.
    EXPECT_EQ(WalkPaths(*walk, ScratchBase(scratch)), (Paths{L"A\\", L"By\\"}));
    auto post = PostOrderWalk(scratch, &filter);
    EXPECT_EQ(WalkPaths(*post, ScratchBase(scratch)), (Paths{L"By\\", L"A\\"}));

    // Value links continue from their key's filter state.
    scratch.SetDword(L"By", L"Skip", 1);
    scratch.SetDword(L"By", L"Keep", 1);
    // Only the Skip value completes this text, so Keep is the one value left.
    CSubstringFilter valueFilter({L"\\by\\skip"});
    auto valueKeys = PatternWalk(scratch, {L"*+"}, &valueFilter);
    CRegValNameIterator values(valueKeys.release(), true, TestBatch());
    EXPECT_EQ(WalkPaths(values, ScratchBase(scratch)), Paths{L"By\\Keep"});

    // The scratch key itself excluded: nothing at all.
    CSubstringFilter all({scratch.FullPath()});
    walk = PatternWalk(scratch, {L"*+"}, &all);
    EXPECT_EQ(Walk(*walk), 0);
}

TEST(KeyIterators, AMissingFixedKeyIsSilentAnUnopenableOneIsLogged)
{
    ScratchKey scratch(L"FixedKeys");
    CreateKeys(scratch, {L"Locked\\Inside", L"Open"});
    LogCapture log;
    // Set before the hook is installed, so the very first open through the hook already sees it.
    g_lockedName = L"Locked";
    NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
    table.NtOpenKey = OpenUnlessLocked;
    ScopedNtRegistryHook hook(table);

    for (const wchar_t* name : {L"Missing", L"\\Locked\\", L"Open"}) {
        CRegKeyStaticIterator fixed(ScratchRoot(scratch).release(), true, TestBatch(), name);
        Paths paths = WalkPaths(fixed, ScratchBase(scratch));
        // Only Open yields a path. Missing and the refused Locked both yield none.
        EXPECT_EQ(paths, std::wstring(name) == L"Open" ? Paths{L"Open\\"} : Paths{}) << name;
    }
    // Cleared while the hook is still in scope, so later opens in this test are not refused.
    g_lockedName.clear();
    std::wstring expected = L"Error opening key: " + ScratchBase(scratch) + L"Locked\\ (" +
                            SystemErrorText(STATUS_ACCESS_DENIED, ERRKIND_NTSTATUS) + L")";
    // Exactly one failure is logged: the refused open. The missing key adds nothing.
    EXPECT_EQ(log.Texts(LOGMSG_FAILURE), Paths{expected});
}

namespace {

// Refuses enumerating or querying one key, as if it became unreadable; the
// key is the one last opened under a watched name.
HANDLE g_badKey;
std::wstring g_watchedName;

NTSTATUS NTAPI OpenAndWatch(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES oa)
{
    NTSTATUS status = ScopedNtRegistryHook::Real().NtOpenKey(handle, access, oa);
    // The real open runs first, and the name is looked at only on success. Opening the watched
    // name records its handle. Opening another key that gets the same handle value clears the
    // record, because the bad handle was closed and its value reused. Any other open leaves the
    // record as it is.
    std::wstring_view name(oa->ObjectName->Buffer, oa->ObjectName->Length / sizeof(wchar_t));
    // A handle value is reused once closed: only the watched key is bad.
    if (status == STATUS_SUCCESS)
        g_badKey = name == g_watchedName ? *handle : (*handle == g_badKey ? nullptr : g_badKey);
    return status;
}

NTSTATUS NTAPI EnumerateUnlessBad(HANDLE key, ULONG index, KEY_INFORMATION_CLASS c, PVOID buffer, ULONG length,
                                  PULONG result)
{
    // Only enumeration of the recorded handle is refused. Every other handle reaches the real
    // call.
    if (key == g_badKey)
        return STATUS_ACCESS_DENIED;
    return ScopedNtRegistryHook::Real().NtEnumerateKey(key, index, c, buffer, length, result);
}

NTSTATUS NTAPI QueryUnlessBad(HANDLE key, KEY_INFORMATION_CLASS c, PVOID buffer, ULONG length, PULONG result)
{
    if (key == g_badKey)
        return STATUS_ACCESS_DENIED;
    return ScopedNtRegistryHook::Real().NtQueryKey(key, c, buffer, length, result);
}

} // namespace

TEST(KeyIterators, AnUnreadableKeyIsLoggedAndTheWalkGoesOn)
{
    ScratchKey scratch(L"Unreadable");
    CreateKeys(scratch, {L"Bad\\x", L"Bad\\y", L"Good\\z"});
    LogCapture log;
    NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
    table.NtOpenKey = OpenAndWatch;
    table.NtEnumerateKey = EnumerateUnlessBad;
    ScopedNtRegistryHook hook(table);
    // Set after the hook is installed and before the walk, so Bad's open is the one recorded.
    g_watchedName = L"Bad";

    auto walk = PatternWalk(scratch, {L"*+"});
    Paths paths = WalkPaths(*walk, ScratchBase(scratch));
    g_watchedName.clear();
    // Reset so that a stale handle value cannot refuse keys in later tests.
    g_badKey = nullptr;
    // Bad is presented, but its subkeys x and y are not. Good and Good\z follow as usual.
    EXPECT_EQ(paths, (Paths{L"Bad\\", L"Good\\", L"Good\\z\\"}));
    std::wstring expected = L"Error enumerating key " + ScratchBase(scratch) + L"Bad\\: " +
                            SystemErrorText(STATUS_ACCESS_DENIED, ERRKIND_NTSTATUS);
    Paths failures = log.Texts(LOGMSG_FAILURE);
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.front(), expected);
    EXPECT_LE(failures.size(), 2u); // one per subkey index at most
}

TEST(KeyIterators, AKeyWhoseCountsCannotBeReadIsStillEnumerated)
{
    ScratchKey scratch(L"NoCounts");
    CreateKeys(scratch, {L"K\\x", L"K\\y"});
    LogCapture log;
    NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
    table.NtOpenKey = OpenAndWatch;
    table.NtQueryKey = QueryUnlessBad;
    ScopedNtRegistryHook hook(table);
    g_watchedName = L"K";

    auto walk = PatternWalk(scratch, {L"*+"});
    Paths paths;
    Walk(*walk, [&] { paths.push_back(walk->GetName()); });
    g_watchedName.clear();
    g_badKey = nullptr;
    // The counts query is refused, yet enumeration still yields x and y. The single logged failure
    // names the query.
    EXPECT_EQ(paths, (Paths{L"K", L"x", L"y"}));
    EXPECT_EQ(log.Texts(LOGMSG_FAILURE),
              Paths{L"RegQueryInfoKey failed: (" + SystemErrorText(STATUS_ACCESS_DENIED, ERRKIND_NTSTATUS) + L")"});
}

TEST(KeyIterators, ClassesRootVisitsTheUsersClassesBeforeTheMachines)
{
    const std::wstring name = L"KelvaneTests.ClassesOrder";
    UniqueRegKey user, machine;
    // RegCreateKeyW returns 0 on success. The same name is created under both the user's and the
    // machine's classes.
    ASSERT_EQ(::RegCreateKeyW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + name).c_str(), user.put()), 0);
    ASSERT_EQ(::RegCreateKeyW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\" + name).c_str(), machine.put()), 0);
    // Both trees are removed when the test leaves its scope, including after a failed assertion
    // further down.
    ScopeExit cleanup([&] {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + name).c_str());
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\" + name).c_str());
    });

    auto classes = std::make_unique<CRegKeyClassesRoot>(nullptr, TestBatch());
    std::wstring pattern = L"|" + name;
    CRegKeyIterator walk(classes.release(), true, TestBatch(), Pattern({pattern.c_str()}));
    // The user's key comes first, and its path is spelled with SOFTWARE in upper case.
    EXPECT_EQ(WalkPaths(walk), (Paths{L"HKEY_CURRENT_USER\\SOFTWARE\\Classes\\" + name + L"\\",
                                      L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\" + name + L"\\"}));
}

TEST(KeyIterators, RootLinkStartsChainsAtAPredefinedRoot)
{
    ScratchKey scratch(L"RootLink");
    CreateKeys(scratch, {L"Leaf"});
    auto root = std::make_unique<CRegKeyRoot>(HKEY_CURRENT_USER, nullptr, TestBatch());
    EXPECT_EQ(root->GetName(), L"HKEY_CURRENT_USER");
    // ChainLink puts a fixed link on the scratch sub path below the HKEY_CURRENT_USER root link.
    auto fixed = ChainLink<CRegKeyStaticIterator>(std::move(root), TestBatch(), scratch.SubPath());
    CRegKeyIterator walk(fixed.release(), true, TestBatch(), Pattern({L"*"}));
    EXPECT_EQ(WalkPaths(walk), Paths{ScratchBase(scratch) + L"Leaf\\"});
}

TEST(KeyIterators, MultiIteratorWalksEachChildBelowTheSameParentItem)
{
    ScratchKey scratch(L"Multi");
    scratch.SetDword(L"One", L"first", 1);
    scratch.SetDword(L"Two", L"second", 2);
    scratch.SetDword(L"Two", L"third", 3);
    // A parent with two items: the scratch key, twice, through two roots.
    auto parents = std::make_unique<TMultiIterator<CNtRegKey>>(nullptr, false, TestBatch());
    parents->AddIterator(ScratchRoot(scratch));
    parents->AddIterator(ScratchRoot(scratch));
    // For each parent item the children run in the order they were added, and Missing adds
    // nothing. That gives 2 × (1 + 2) = 6 values.
    auto multi = ChainLink<TMultiIterator<CNtRegKey>>(std::move(parents), TestBatch());
    multi->AddIterator(std::make_unique<CRegKeyStaticIterator>(nullptr, false, TestBatch(), L"One"));
    multi->AddIterator(std::make_unique<CRegKeyStaticIterator>(nullptr, false, TestBatch(), L"Missing"));
    multi->AddIterator(std::make_unique<CRegKeyStaticIterator>(nullptr, false, TestBatch(), L"Two"));
    // A raw pointer is kept before release so the late AddIterator can still be tried.
    TMultiIterator<CNtRegKey>* multiLink = multi.get();
    CRegValNameIterator values(multi.release(), true, TestBatch());

    Paths paths = WalkPaths(values, ScratchBase(scratch));
    EXPECT_EQ(paths, (Paths{L"One\\first", L"Two\\second", L"Two\\third", L"One\\first", L"Two\\second",
                            L"Two\\third"}));
    try {
        // The walk has already run, so this addition must throw with the text checked below.
        multiLink->AddIterator(std::make_unique<CRegKeyStaticIterator>(nullptr, false, TestBatch(), L"Late"));
        FAIL() << "no exception";
    } catch (const CBaseLoggingException& e) {
        EXPECT_EQ(ExceptionText(e), L"iterators can only be added to multi-iterators prior to iteration");
    }
}

TEST(KeyIterators, SingleKeyLinkWalksOneKeyWithoutMovingItsSource)
{
    ScratchKey scratch(L"SingleKey");
    scratch.SetDword(L"A", L"a", 1);
    scratch.SetDword(L"B", L"b", 1);
    auto walk = PatternWalk(scratch, {L"*"});
    // The source walk is stepped once, onto A, before the single-key link is built on it.
    ASSERT_EQ(walk->Advance(), kStepItem);
    ASSERT_EQ(walk->GetName(), L"A");

    // A validator's walk below the current key of another chain.
    CSingleKeyIterator single(*walk, TestBatch());
    // The link is on the stack and is passed with false, unlike the released pointers passed with
    // true elsewhere.
    CRegValNameIterator values(&single, false, TestBatch());
    EXPECT_EQ(WalkPaths(values, ScratchBase(scratch)), Paths{L"A\\a"});
    EXPECT_EQ(walk->GetName(), L"A"); // the source has not moved
    EXPECT_EQ(walk->Advance(), kStepItem);
    EXPECT_EQ(walk->GetName(), L"B");

    // A key handed in by a caller.
    CNtRegKey key;
    // The key is opened by its native path. The display name given next is what CurrentPath
    // reports.
    ASSERT_EQ(key.Open(nullptr, L"\\Registry\\Machine\\Software", KEY_READ), STATUS_SUCCESS);
    CSingleKeyIterator given(key, L"HKEY_LOCAL_MACHINE\\Software", TestBatch());
    EXPECT_EQ(WalkPaths(given), Paths{L"HKEY_LOCAL_MACHINE\\Software\\"});
}
