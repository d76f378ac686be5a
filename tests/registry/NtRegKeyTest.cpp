/*
 * Tests CNtRegKey against a fresh scratch key, which the fixture opens through CNtRegPath before
 * each test. The tests create, open, enumerate, query, write and delete keys and values through
 * that handle. Several tests swap entries of the native registry table with ScopedNtRegistryHook
 * to count calls, script short-buffer answers or make NtClose throw. The hook entries are
 * captureless lambdas so they convert to the table's function pointers, which is why their
 * counters are static locals reset at the start of each test. A hook lasts only to the end of its
 * scope, and the real entry points come back after it.
 */
#include "registry/NtRegKey.h"
#include "registry/NtRegPath.h"
#include "registry/NtRegValue.h"
#include "base/LoggingExceptions.h"
#include "common/NtRegistryHook.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <string>

namespace {

// Fixture that gives each test an open handle to its own scratch key.
class NtRegKeyTest : public ::testing::Test {
protected:
    // OpenKey throws on failure, so a test never starts with an empty key.
    void SetUp() override { CNtRegPath(scratch.FullPath()).OpenKey(key); }

    // Enumerates indexes from 0 until the first status that is not success, and fails the test
    // unless that status is STATUS_NO_MORE_ENTRIES, so an error partway through cannot pass for
    // the end of the list.
    std::set<std::wstring> SubKeyNames(const CNtRegKey& k)
    {
        std::set<std::wstring> names;
        std::wstring name;
        ULONG i = 0;
        NTSTATUS status;
        while ((status = k.EnumSubKeyName(i++, name)) == STATUS_SUCCESS)
            names.insert(name);
        EXPECT_EQ(status, STATUS_NO_MORE_ENTRIES);
        return names;
    }

    // Declared before key, so it is built before SetUp reads its path and is destroyed only after
    // key has closed its handle.
    ScratchKey scratch{L"NtRegKey"};
    CNtRegKey key;
};

} // namespace

TEST_F(NtRegKeyTest, CreateOpenEnumerateAndDeleteKeys)
{
    // The first Create reports a new key and the second reports that A already existed.
    bool created = false;
    CNtRegKey a;
    a.Create(key.Handle(), L"A", &created);
    EXPECT_TRUE(created);
    CNtRegKey again;
    again.Create(key.Handle(), L"A", &created);
    EXPECT_FALSE(created);

    // Seven characters including an embedded NUL, passed with their count rather than ended by a
    // terminator.
    std::wstring nulName(L"Nul\0Key", 7);
    CNtRegKey withNul;
    withNul.Create(key.Handle(), nulName);
    // The Win32 tree delete of the scratch key cannot name this key.
    ScopeExit removeNulKey([&] { withNul.DeleteKey(); });
    EXPECT_EQ(SubKeyNames(key), (std::set<std::wstring>{L"A", nulName}));

    CNtRegKey opened;
    ASSERT_EQ(opened.Open(key.Handle(), L"a", KEY_READ), STATUS_SUCCESS); // names ignore case
    // Starts at 99 so the check proves QueryInfo wrote the count; the null pointers skip the other
    // outputs.
    ULONG subKeys = 99;
    ASSERT_EQ(key.QueryInfo(&subKeys, nullptr, nullptr, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(subKeys, 2u);

    // The handle opened before the delete still exists, but QueryInfo on it now answers
    // STATUS_KEY_DELETED.
    EXPECT_EQ(a.DeleteKey(), STATUS_SUCCESS);
    EXPECT_EQ(opened.QueryInfo(nullptr, nullptr, nullptr, nullptr), STATUS_KEY_DELETED);
    CNtRegKey gone;
    EXPECT_EQ(gone.Open(key.Handle(), L"A", KEY_READ), STATUS_OBJECT_NAME_NOT_FOUND);
    // A failed Open leaves the key empty, and its bool conversion reports that as false.
    EXPECT_FALSE(gone);
}

// Create throws instead of returning a status: the missing intermediate key comes out as a
// CErrorCodeException carrying the NTSTATUS, and child stays empty.
TEST_F(NtRegKeyTest, CreateThrowsTheNativeStatus)
{
    CNtRegKey child;
    try {
        child.Create(key.Handle(), L"Missing\\Child");
        FAIL() << "no exception";
    } catch (const CErrorCodeException& e) {
        EXPECT_EQ(e.Code(), static_cast<DWORD>(STATUS_OBJECT_NAME_NOT_FOUND));
        EXPECT_EQ(e.Kind(), ERRKIND_NTSTATUS);
    }
    EXPECT_FALSE(child);
}

// OpenSubKey refuses an empty name with STATUS_DATATYPE_MISALIGNMENT_ERROR before any NtOpenKey
// call, which the counting hook confirms; Open with an empty name instead reopens the key itself,
// as ClosingNeverThrows relies on.
TEST_F(NtRegKeyTest, EmptySubKeyNameOpensNothing)
{
    static int opens;
    opens = 0;
    NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
    table.NtOpenKey = [](PHANDLE h, ACCESS_MASK a, POBJECT_ATTRIBUTES oa) {
        ++opens;
        return ScopedNtRegistryHook::Real().NtOpenKey(h, a, oa);
    };
    ScopedNtRegistryHook hook(table);

    CNtRegKey sub;
    EXPECT_EQ(sub.OpenSubKey(key.Handle(), L"", KEY_READ), STATUS_DATATYPE_MISALIGNMENT_ERROR);
    EXPECT_FALSE(sub);
    EXPECT_EQ(opens, 0);
}

// After a failed OpenSubKey the object still holds the handle from the earlier successful open; it
// is not closed or cleared.
TEST_F(NtRegKeyTest, FailedOpenKeepsTheKeyAsItWas)
{
    scratch.CreateSubKey(L"Present");
    CNtRegKey sub;
    ASSERT_EQ(sub.OpenSubKey(key.Handle(), L"Present", KEY_READ), STATUS_SUCCESS);
    HANDLE before = sub.Handle();
    EXPECT_EQ(sub.OpenSubKey(key.Handle(), L"Absent", KEY_READ), STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(sub.Handle(), before);
}

TEST_F(NtRegKeyTest, WritesReadBackWithTypeAndSize)
{
    // 5000 bytes with only the first three nonzero; this becomes the largest data in the key.
    const BYTE blob[5000] = {1, 2, 3};
    ASSERT_EQ(key.SetString(L"Text", L"abc", false), STATUS_SUCCESS);
    ASSERT_EQ(key.SetString(L"Expand", L"%SystemRoot%", true), STATUS_SUCCESS);
    ASSERT_EQ(key.SetDword(L"Number", 0x12345678), STATUS_SUCCESS);
    ASSERT_EQ(key.SetValue(L"Blob", REG_BINARY, blob, sizeof blob), STATUS_SUCCESS);
    // An arbitrary type number, empty data and the empty default-value name are all accepted.
    ASSERT_EQ(key.SetValue(L"", 0x12345, nullptr, 0), STATUS_SUCCESS);

    // Sizes are the bytes as stored: "abc" with its terminator is 4 characters, so 8 bytes;
    // "%SystemRoot%" is 12 characters plus a terminator, 13 times 2 is 26. The lowercase "expand"
    // finds "Expand" because names ignore case.
    struct Case {
        const wchar_t* name;
        ULONG type;
        ULONG size;
    } cases[] = {
        {L"Text", REG_SZ, 8}, {L"expand", REG_EXPAND_SZ, 26}, {L"Number", REG_DWORD, 4},
        {L"Blob", REG_BINARY, 5000}, {L"", 0x12345, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ULONG type = 0, size = 0;
        ASSERT_EQ(key.QueryValueInfo(c.name, &type, &size), STATUS_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.size);
        // Both outputs are optional.
        EXPECT_EQ(key.QueryValueInfo(c.name, nullptr, nullptr), STATUS_SUCCESS);
    }

    ULONG values = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(key.QueryInfo(nullptr, &values, &maxName, &maxData), STATUS_SUCCESS);
    EXPECT_EQ(values, 5u);
    EXPECT_EQ(maxName, 12u); // "Expand" / "Number", in bytes
    EXPECT_EQ(maxData, 5000u);

    EXPECT_EQ(key.DeleteValue(L"Number"), STATUS_SUCCESS);
    // Deleting the same value twice reports the missing name; the second delete does not succeed
    // silently.
    EXPECT_EQ(key.DeleteValue(L"Number"), STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(key.QueryValueInfo(L"Number", nullptr, nullptr), STATUS_OBJECT_NAME_NOT_FOUND);
}

TEST_F(NtRegKeyTest, ValueNamesAreCountedAndMayHoldNuls)
{
    // "a\0b" and "a" are distinct names because the name is passed with its length, so reading the
    // first must give 1, not the 2 stored under "a".
    std::wstring withNul(L"a\0b", 3);
    ASSERT_EQ(key.SetDword(withNul, 1), STATUS_SUCCESS);
    ASSERT_EQ(key.SetDword(L"a", 2), STATUS_SUCCESS);
    CNtRegValue value;
    ASSERT_EQ(key.QueryValue(withNul, value), STATUS_SUCCESS);
    DWORD n = 0;
    // memcpy reads the DWORD without assuming anything about the alignment of the data pointer.
    std::memcpy(&n, value.GetData(), sizeof n);
    EXPECT_EQ(n, 1u);

    // One character more than kMaxCountedStringChars is refused with STATUS_NAME_TOO_LONG by the
    // write, the query and the open alike.
    std::wstring tooLong(kMaxCountedStringChars + 1, L'v');
    EXPECT_EQ(key.SetDword(tooLong, 3), STATUS_NAME_TOO_LONG);
    EXPECT_EQ(key.QueryValue(tooLong, value), STATUS_NAME_TOO_LONG);
    CNtRegKey sub;
    EXPECT_EQ(sub.Open(key.Handle(), tooLong, KEY_READ), STATUS_NAME_TOO_LONG);
}

TEST_F(NtRegKeyTest, GetStringReadsTheDataAsText)
{
    // Expected text for the expanding case, computed with the Win32 expansion of the current
    // environment.
    wchar_t expanded[MAX_PATH];
    ::ExpandEnvironmentStringsW(L"%SystemRoot%\\x", expanded, MAX_PATH);
    std::wstring big(5000, L'z');
    scratch.SetString(L"", L"Plain", L"abc");
    scratch.SetString(L"", L"Expand", L"%SystemRoot%\\x", REG_EXPAND_SZ);
    scratch.SetString(L"", L"Big", big);
    // Written natively: the Win32 functions may add terminators to string data.
    ASSERT_EQ(key.SetValue(L"NoNul", REG_SZ, L"abc", 6), STATUS_SUCCESS);
    ASSERT_EQ(key.SetValue(L"EmbeddedNul", REG_SZ, L"ab\0cd", 12), STATUS_SUCCESS);
    ASSERT_EQ(key.SetValue(L"Odd", REG_SZ, "a\0b\0c", 5), STATUS_SUCCESS);
    ASSERT_EQ(key.SetValue(L"Empty", REG_SZ, nullptr, 0), STATUS_SUCCESS);
    ASSERT_EQ(key.SetValue(L"Binary", REG_BINARY, L"hi", 4), STATUS_SUCCESS);

    // Text stops at the first NUL, a missing terminator is tolerated, and the Expand value keeps
    // %SystemRoot% unless expand is true.
    struct Case {
        const wchar_t* name;
        bool expand;
        std::wstring text;
    } cases[] = {
        {L"Plain", true, L"abc"},
        {L"Expand", false, L"%SystemRoot%\\x"},
        {L"Expand", true, expanded},
        {L"Big", false, big},
        {L"NoNul", false, L"abc"},
        {L"EmbeddedNul", false, L"ab"},
        {L"Odd", false, L"abc"}, // the odd last byte is the low half of a character
        {L"Empty", false, L""},
        {L"Binary", false, L"hi"}, // whatever the type
    };
    // Starts non-empty so that each case proves GetString replaces the text rather than appending
    // to it.
    std::wstring text = L"left over";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(key.GetString(c.name, text, c.expand), STATUS_SUCCESS);
        EXPECT_EQ(text, c.text);
    }
    // A missing value clears the output as well as returning the status.
    EXPECT_EQ(key.GetString(L"Missing", text, false), STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(text, L"");
}

TEST_F(NtRegKeyTest, GetStringFollowsAValueThatGrowsBetweenCalls)
{
    // Every query answers "too short" for a size larger than the last, three
    // times, before the real answer: the text grows each time.
    static int calls;
    calls = 0;
    NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
    // Both short statuses appear, so GetString has to treat them alike; the fourth call goes to
    // the real service, so the final text is genuine.
    table.NtQueryValueKey = [](HANDLE h, PUNICODE_STRING n, KEY_VALUE_INFORMATION_CLASS c, PVOID b, ULONG l,
                               PULONG r) -> NTSTATUS {
        if (++calls <= 3) {
            *r = l + 100;
            return calls == 1 ? STATUS_BUFFER_TOO_SMALL : STATUS_BUFFER_OVERFLOW;
        }
        return ScopedNtRegistryHook::Real().NtQueryValueKey(h, n, c, b, l, r);
    };
    // The value is written before the hook takes effect.
    scratch.SetString(L"", L"V", L"value");
    ScopedNtRegistryHook hook(table);
    std::wstring text;
    ASSERT_EQ(key.GetString(L"V", text, false), STATUS_SUCCESS);
    EXPECT_EQ(text, L"value");
    EXPECT_EQ(calls, 4);
}

// A short answer that asks for no more room than it was given cannot be met by growing the buffer,
// so GetString stops with STATUS_BUFFER_OVERFLOW instead of looping, and it clears the old text.
TEST_F(NtRegKeyTest, GetStringGivesUpWhenAShortAnswerAsksForNoMoreRoom)
{
    NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
    table.NtQueryValueKey = [](HANDLE, PUNICODE_STRING, KEY_VALUE_INFORMATION_CLASS, PVOID, ULONG l,
                               PULONG r) -> NTSTATUS {
        *r = l;
        return STATUS_BUFFER_OVERFLOW;
    };
    ScopedNtRegistryHook hook(table);
    std::wstring text = L"old";
    EXPECT_EQ(key.GetString(L"V", text, false), STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(text, L"");
}

TEST_F(NtRegKeyTest, AssigningARootOpensAFreshHandleAndClosesTheOldOne)
{
    static std::set<HANDLE> closed;
    closed.clear();
    NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
    table.NtClose = [](HANDLE h) {
        closed.insert(h);
        return ScopedNtRegistryHook::Real().NtClose(h);
    };
    ScopedNtRegistryHook hook(table);

    CNtRegKey root;
    // Assigning a predefined root opens a handle of its own; assigning it again opens another
    // handle and closes the first one, which the hooked NtClose records.
    root = HKEY_LOCAL_MACHINE;
    HANDLE first = root.Handle();
    ASSERT_NE(first, nullptr);
    root = HKEY_LOCAL_MACHINE;
    EXPECT_NE(root.Handle(), first);
    EXPECT_EQ(closed.count(first), 1u);
    std::wstring name;
    // The new handle is usable, because HKLM has at least one subkey to enumerate.
    EXPECT_EQ(root.EnumSubKeyName(0, name), STATUS_SUCCESS);

    HANDLE second = root.Handle();
    // Moving transfers the handle and leaves the source empty, so only one object will close it.
    CNtRegKey moved(std::move(root));
    EXPECT_EQ(moved.Handle(), second);
    EXPECT_EQ(root.Handle(), nullptr);

    moved = HKEY_PERFORMANCE_DATA; // no native object: the key is empty
    EXPECT_EQ(moved.Handle(), nullptr);
    // Replacing the handle with a root that has no native object still closes the handle held
    // before.
    EXPECT_EQ(closed.count(second), 1u);
}

// Close swallows an exception thrown by NtClose and clears the handle anyway.
TEST_F(NtRegKeyTest, ClosingNeverThrows)
{
    NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
    table.NtClose = [](HANDLE) -> NTSTATUS { throw CMessageException(L"close failed"); };
    HANDLE h = nullptr;
    {
        ScopedNtRegistryHook hook(table);
        CNtRegKey other;
        // An empty name reopens the key itself, which gives a second handle for the throwing hook
        // to fail to close.
        ASSERT_EQ(other.Open(key.Handle(), L"", KEY_READ), STATUS_SUCCESS);
        h = other.Handle();
        EXPECT_NO_THROW(other.Close());
        EXPECT_EQ(other.Handle(), nullptr);
    }
    // The throwing hook never closed h, so the real NtClose releases it once the hook is gone.
    ScopedNtRegistryHook::Real().NtClose(h);
}
