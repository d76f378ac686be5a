/*
 * Tests the predefined-root helpers. They translate HKEY values to full and abbreviated names and
 * back, parse the root from the first segment of a path, and map each root to its native object
 * path. OpenRootKey opens a root as a CNtRegKey. HKEY_CURRENT_USER maps to the current user's hive
 * under \Registry\User, and roots with no native path give an empty key without any native call.
 */
#include "registry/RegRoots.h"
#include "registry/NtRegValue.h"
#include "base/LoggingExceptions.h"
#include "common/NtRegistryHook.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>

namespace {

// One predefined root with its full name and its abbreviation.
struct RootCase {
    HKEY root;
    const wchar_t* full;
    const wchar_t* abbrev;
};

const RootCase kRoots[] = {
    {HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT", L"HKCR"},
    {HKEY_CURRENT_USER, L"HKEY_CURRENT_USER", L"HKCU"},
    {HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE", L"HKLM"},
    {HKEY_USERS, L"HKEY_USERS", L"HKU"},
    {HKEY_PERFORMANCE_DATA, L"HKEY_PERFORMANCE_DATA", L"HKPD"},
    {HKEY_CURRENT_CONFIG, L"HKEY_CURRENT_CONFIG", L"HKCC"},
    {HKEY_DYN_DATA, L"HKEY_DYN_DATA", L"HKDD"},
};

// Builds an HKEY from a 32-bit value the way predefined roots are formed, sign-extending through
// LONG so that on 64-bit builds a value such as 0x80000010 has its upper bits filled with ones.
HKEY Predefined(ULONG value)
{
    return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(value))));
}

} // namespace

TEST(RegRoots, NamesTranslateBothWays)
{
    for (const RootCase& c : kRoots) {
        SCOPED_TRACE(c.full);
        EXPECT_TRUE(IsPredefinedRoot(c.root));
        EXPECT_EQ(RootFullName(c.root), c.full);
        EXPECT_EQ(RootAbbrev(c.root), c.abbrev);
        // RootAbbrevFromPath reads a full name at the start of a path and answers with its
        // abbreviation; RootFullNameFromPath does the reverse.
        EXPECT_EQ(RootAbbrevFromPath(std::wstring(c.full) + L"\\Software"), c.abbrev);
        EXPECT_EQ(RootFullNameFromPath(std::wstring(c.abbrev) + L"\\Software"), c.full);
        // Each direction reads only its own form.
        EXPECT_EQ(RootAbbrevFromPath(c.abbrev), L"");
        EXPECT_EQ(RootFullNameFromPath(c.full), L"");
    }
}

TEST(RegRoots, OtherValuesHaveNoName)
{
    // None of these values has a name; 0x80000007 still counts as predefined, while 0x80000010 and
    // an ordinary handle value do not.
    for (HKEY other : {static_cast<HKEY>(nullptr), Predefined(0x80000007), Predefined(0x80000010),
                       reinterpret_cast<HKEY>(ULONG_PTR(0x1234))}) {
        EXPECT_EQ(RootFullName(other), L"");
        EXPECT_EQ(RootAbbrev(other), L"");
    }
    EXPECT_TRUE(IsPredefinedRoot(Predefined(0x80000007)));
    EXPECT_FALSE(IsPredefinedRoot(Predefined(0x80000010)));
    EXPECT_FALSE(IsPredefinedRoot(reinterpret_cast<HKEY>(ULONG_PTR(0x1234))));
}

TEST(RegRoots, ParseRootReadsTheFirstSegmentInEitherFormAndAnyCase)
{
    // rest is the index just past the separator after the root, or 0 when nothing follows or no
    // root is found. For the padded case that is 2 spaces, 17 letters, a space, a tab and the
    // separator: 22. A forward slash also separates, and a root segment padded past the allowed
    // length is rejected.
    struct Case {
        const wchar_t* path;
        HKEY root;
        size_t rest;
    } cases[] = {
        {L"HKCU\\Software", HKEY_CURRENT_USER, 5},
        {L"hkcu\\Software", HKEY_CURRENT_USER, 5},
        {L"HKEY_CURRENT_USER\\Software", HKEY_CURRENT_USER, 18},
        {L"  HKEY_Current_User \t\\Software", HKEY_CURRENT_USER, 22},
        {L"hkey_users\\S-1-5-18", HKEY_USERS, 11},
        {L"HKPD\\Counter", HKEY_PERFORMANCE_DATA, 5},
        {L"HKLM/Software", HKEY_LOCAL_MACHINE, 5},
        {L"HKLM", HKEY_LOCAL_MACHINE, 0},
        {L"HKLM\\", HKEY_LOCAL_MACHINE, 0},
        {L"Software\\Classes", nullptr, 0},
        {L"HKLMX\\Software", nullptr, 0},
        {L"HKEY_LOCAL_MACHINE                       \\Software", nullptr, 0}, // segment too long
        {L"", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts at 99 so every case proves ParseRoot writes rest, including 0 on failure.
        size_t rest = 99;
        EXPECT_EQ(ParseRoot(c.path, rest), c.root);
        EXPECT_EQ(rest, c.rest);
    }
}

TEST(RegRoots, NativePathsOfTheRoots)
{
    EXPECT_EQ(RootNativePath(HKEY_LOCAL_MACHINE), L"\\Registry\\Machine");
    EXPECT_EQ(RootNativePath(HKEY_USERS), L"\\Registry\\User");
    EXPECT_EQ(RootNativePath(HKEY_CLASSES_ROOT), L"\\Registry\\Machine\\Software\\Classes");
    EXPECT_EQ(RootNativePath(HKEY_CURRENT_CONFIG),
              L"\\Registry\\Machine\\System\\CurrentControlSet\\Hardware Profiles\\Current");
    // Roots with no native object, and the unnamed predefined value, map to an empty path.
    EXPECT_EQ(RootNativePath(HKEY_PERFORMANCE_DATA), L"");
    EXPECT_EQ(RootNativePath(HKEY_DYN_DATA), L"");
    EXPECT_EQ(RootNativePath(Predefined(0x80000007)), L"");
    EXPECT_EQ(RootNativePath(HKEY_CURRENT_USER).rfind(L"\\Registry\\User\\S-1-5-", 0), 0u);
}

TEST(RegRoots, CurrentUserRootIsTheUsersHiveSeenThroughTheTokenSid)
{
    ScratchKey scratch(L"RegRoots");
    scratch.SetString(L"", L"Marker", L"written through the Win32 view");

    // HKEY_USERS holds the SID the root was built from.
    std::wstring native = RootNativePath(HKEY_CURRENT_USER);
    // The SID is whatever follows the \Registry\User prefix.
    std::wstring sid = native.substr(std::wstring(L"\\Registry\\User\\").size());
    CNtRegKey users = OpenRootKey(HKEY_USERS);
    CNtRegKey hive;
    ASSERT_EQ(hive.OpenSubKey(users.Handle(), sid, KEY_READ), STATUS_SUCCESS);

    // A marker written through the Win32 HKEY_CURRENT_USER view must be readable through the
    // native root, so both must name the same hive.
    CNtRegKey root = OpenRootKey(HKEY_CURRENT_USER);
    CNtRegKey key;
    ASSERT_EQ(key.OpenSubKey(root.Handle(), scratch.SubPath(), KEY_READ), STATUS_SUCCESS);
    std::wstring text;
    ASSERT_EQ(key.GetString(L"Marker", text, false), STATUS_SUCCESS);
    EXPECT_EQ(text, L"written through the Win32 view");
}

TEST(RegRoots, EveryRootWithANativeObjectOpens)
{
    for (const RootCase& c : kRoots) {
        SCOPED_TRACE(c.full);
        CNtRegKey key = OpenRootKey(c.root);
        // OpenRootKey gives an empty key, not an exception, exactly when the root has no native
        // path.
        EXPECT_EQ(static_cast<bool>(key), !RootNativePath(c.root).empty());
    }
}

TEST(RegRoots, RootsWithoutNativeObjectMakeNoCall)
{
    static int opens;
    opens = 0;
    NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
    table.NtOpenKey = [](PHANDLE h, ACCESS_MASK a, POBJECT_ATTRIBUTES oa) {
        ++opens;
        return ScopedNtRegistryHook::Real().NtOpenKey(h, a, oa);
    };
    ScopedNtRegistryHook hook(table);
    // Roots without a native object attempt no open; HKLM makes exactly one.
    EXPECT_FALSE(OpenRootKey(HKEY_PERFORMANCE_DATA));
    EXPECT_FALSE(OpenRootKey(HKEY_DYN_DATA));
    EXPECT_EQ(opens, 0);
    EXPECT_TRUE(OpenRootKey(HKEY_LOCAL_MACHINE));
    EXPECT_EQ(opens, 1);
}

TEST(RegRoots, FailedRootOpenThrowsItsStatus)
{
    NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
    // Every native open is denied, so OpenRootKey throws that status with ERRKIND_NTSTATUS.
    table.NtOpenKey = [](PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES) -> NTSTATUS { return STATUS_ACCESS_DENIED; };
    ScopedNtRegistryHook hook(table);
    try {
        OpenRootKey(HKEY_LOCAL_MACHINE);
        FAIL() << "no exception";
    } catch (const CErrorCodeException& e) {
        EXPECT_EQ(e.Code(), static_cast<DWORD>(STATUS_ACCESS_DENIED));
        EXPECT_EQ(e.Kind(), ERRKIND_NTSTATUS);
    }
}
