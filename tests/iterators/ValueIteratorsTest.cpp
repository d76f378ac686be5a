/*
 * Tests the value-level links: plain and nul-keeping strings, multi-strings split into their
 * strings, value names chosen by flat controllers, and whole value records. The fixture opens the
 * scratch key natively, so values hold exactly the bytes given. Other tests refuse one value index
 * through a hook, delete a key midway through a walk, count allocations across a key, and match
 * the longest names by regular expression.
 */
#include "IteratorTestSupport.h"
#include "registry/NtRegPath.h"
#include "registry/NtRegValueIterator.h"
#include "registry/RegKeyIterator.h"
#include "registry/RegStringArrayIterator.h"
#include "registry/RegStringIterator.h"
#include "registry/RegValNameIterator.h"
#include "registry/SimplePatternFlatItCtrl.h"
#include "registry/SimplePatternItCtrl.h"
#include "common/AllocationCounter.h"
#include "common/NtRegistryHook.h"
#include <gtest/gtest.h>
#include <cstring>
#include <map>

using Paths = std::vector<std::wstring>;

namespace {

class ValueIterators : public ::testing::Test {
protected:
    // scratch is declared before key, so it exists when SetUp opens the key and is destroyed after
    // the key.
    void SetUp() override { CNtRegPath(scratch.FullPath()).OpenKey(key); }

    // Written natively: the Win32 functions may add terminators to string data.
    void Set(const std::wstring& name, ULONG type, const void* data, size_t bytes)
    {
        // ASSERT_EQ in a void helper returns only from the helper. The test carries on after a
        // failed write.
        ASSERT_EQ(key.SetValue(name, type, data, static_cast<ULONG>(bytes)), STATUS_SUCCESS);
    }
    void SetText(const std::wstring& name, ULONG type, std::wstring_view chars)
    {
        // The byte count is chars × sizeof(wchar_t) with no terminator added. For example,
        // "abc\0\0"sv is 5 chars, so 10 bytes.
        Set(name, type, chars.data(), chars.size() * sizeof(wchar_t));
    }

    TRefPtr<IFlatIteratorCtrl> Flat(const wchar_t* pattern) { return MakeRef<CSimplePatternFlatItCtrl>(pattern); }

    ScratchKey scratch{L"Values"};
    CNtRegKey key;
};

} // namespace

TEST_F(ValueIterators, StringLinksTakeStringTypesWithOrWithoutTrailingNuls)
{
    using namespace std::literals;
    SetText(L"TwoNuls", REG_SZ, L"abc\0\0"sv);
    SetText(L"Embedded", REG_SZ, L"a\0b\0"sv);
    SetText(L"NoNul", REG_SZ, L"xyz"sv);
    SetText(L"Expand", REG_EXPAND_SZ, L"%TEMP%\0"sv);
    SetText(L"Multi", REG_MULTI_SZ, L"m\0\0"sv);
    DWORD n = 1;
    // REG_DWORD is not a string type, so Number appears in neither map.
    Set(L"Number", REG_DWORD, &n, sizeof n);

    std::map<std::wstring, std::wstring> plain, nullFriendly;
    CRegStringIterator strings(ScratchRoot(scratch).release(), true, TestBatch());
    Walk(strings, [&] { plain[strings.GetName()] = strings.GetText(); });
    CRegStringIterator_nullfriendly raw(ScratchRoot(scratch).release(), true, TestBatch());
    Walk(raw, [&] { nullFriendly[raw.GetName()] = raw.GetText(); });

    // The plain link drops all trailing nuls and keeps inner ones ("a\0b\0" becomes "a\0b"). The
    // nul-friendly link keeps the data as stored. REG_MULTI_SZ is taken by neither link.
    EXPECT_EQ(plain, (std::map<std::wstring, std::wstring>{
                         {L"TwoNuls", L"abc"}, {L"Embedded", L"a\0b"s}, {L"NoNul", L"xyz"}, {L"Expand", L"%TEMP%"}}));
    EXPECT_EQ(nullFriendly, (std::map<std::wstring, std::wstring>{{L"TwoNuls", L"abc\0\0"s},
                                                                  {L"Embedded", L"a\0b\0"s},
                                                                  {L"NoNul", L"xyz"},
                                                                  {L"Expand", L"%TEMP%\0"s}}));
}

TEST_F(ValueIterators, MultiStringsAreSplitIntoTheirStrings)
{
    using namespace std::literals;
    SetText(L"One", REG_MULTI_SZ, L"one\0\0"sv);
    SetText(L"Two", REG_MULTI_SZ, L"a\0b\0\0"sv);
    SetText(L"EmptyInside", REG_MULTI_SZ, L"a\0\0b\0\0"sv);
    SetText(L"Unterminated", REG_MULTI_SZ, L"a\0b"sv);
    SetText(L"Empty", REG_MULTI_SZ, L"\0"sv);
    SetText(L"Text", REG_SZ, L"not a list"sv);

    std::map<std::wstring, std::vector<std::wstring>> seen;
    CRegStringArrayIterator arrays(ScratchRoot(scratch).release(), true, TestBatch());
    Walk(arrays, [&] {
        auto strings = arrays.GetStrings();
        seen[arrays.GetName()].assign(strings.begin(), strings.end());
    });
    // Empty strings between others are kept, an unterminated last string is kept, a lone nul gives
    // no strings, and the REG_SZ value is not taken.
    EXPECT_EQ(seen, (std::map<std::wstring, std::vector<std::wstring>>{
                        {L"One", {L"one"}},
                        {L"Two", {L"a", L"b"}},
                        {L"EmptyInside", {L"a", L"", L"b"}},
                        {L"Unterminated", {L"a", L"b"}},
                        {L"Empty", {}},
                    }));
}

TEST_F(ValueIterators, FlatControllersChooseTheValueNames)
{
    const wchar_t* guid = L"{00000000-0000-0000-C000-000000000046}";
    // The empty name is the key's default value, which paths show as (Default).
    for (const wchar_t* name : {L"", L".Current", L".Default", L"Path", L"Other", guid})
        scratch.SetString(L"", name, L"x");
    // The ° entry picks the default value, and Missing is skipped without a trace. "^\.c" is
    // case-insensitive, so it matches .Current but not .Default. "!^[.{]" keeps names that do not
    // start with a dot or a brace, including the empty default name.
    struct Case {
        const wchar_t* pattern;
        Paths names;
    } cases[] = {
        {L"|.Current|.Default", {L".Current", L".Default"}},
        {L"|°|Path|Missing", {L"(Default)", L"Path"}},
        {L"G", {guid}},
        {L"R^\\.c", {L".Current"}},
        {L"R!^[.{]", {L"(Default)", L"Other", L"Path"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        CRegValNameIterator names(ScratchRoot(scratch).release(), true, TestBatch(), Flat(c.pattern));
        Paths paths = WalkPaths(names, ScratchBase(scratch));
        std::sort(paths.begin(), paths.end());
        Paths expected = c.names;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(paths, expected);
    }
}

TEST_F(ValueIterators, RecordLinkKeepsTheWholeValue)
{
    DWORD n = 0x01020304;
    Set(L"Number", REG_DWORD, &n, sizeof n);
    scratch.SetString(L"", L"", L"default text");
    std::map<std::wstring, ULONG> types;
    CNtRegValueIterator values(ScratchRoot(scratch).release(), true, TestBatch());
    Walk(values, [&] {
        // The scratch prefix is cut off, leaving just the value's name or (Default).
        types[values.CurrentPath().substr(ScratchBase(scratch).size())] = values.GetValue().GetType();
        if (values.GetName() == L"Number") {
            DWORD read = 0;
            // The four data bytes are copied into a DWORD instead of being read through a cast
            // data pointer.
            std::memcpy(&read, values.GetValue().GetData(), sizeof read);
            EXPECT_EQ(read, n);
        }
    });
    EXPECT_EQ(types, (std::map<std::wstring, ULONG>{{L"(Default)", REG_SZ}, {L"Number", REG_DWORD}}));
}

namespace {

NTSTATUS NTAPI RefuseIndexOne(HANDLE key, ULONG index, KEY_VALUE_INFORMATION_CLASS c, PVOID buffer, ULONG length,
                              PULONG result)
{
    // Only index 1 is refused. Indexes 0 and 2 still read, so two of the three strings come
    // through.
    if (index == 1)
        return STATUS_ACCESS_DENIED;
    return ScopedNtRegistryHook::Real().NtEnumerateValueKey(key, index, c, buffer, length, result);
}

} // namespace

TEST_F(ValueIterators, AValueThatCannotBeReadIsLoggedAndSkipped)
{
    for (const wchar_t* name : {L"a", L"b", L"c"})
        scratch.SetString(L"", name, name);
    LogCapture log;
    NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
    table.NtEnumerateValueKey = RefuseIndexOne;
    ScopedNtRegistryHook hook(table);

    CRegStringIterator strings(ScratchRoot(scratch).release(), true, TestBatch());
    int items = Walk(strings);
    EXPECT_EQ(items, 2);
    EXPECT_EQ(log.Texts(LOGMSG_FAILURE),
              Paths{L"Failed to enumerate key# 1 of parent: " + ScratchBase(scratch) + L" (" +
                    SystemErrorText(STATUS_ACCESS_DENIED, ERRKIND_NTSTATUS) + L")"});
}

TEST_F(ValueIterators, ValuesOfAKeyDeletedMidWalkEndQuietly)
{
    for (const wchar_t* name : {L"a", L"b", L"c"})
        scratch.SetString(L"Doomed", name, name);
    scratch.SetString(L"AKept", L"k", L"k");
    auto keys = std::make_unique<CRegKeyIterator>(ScratchRoot(scratch).release(), true, TestBatch(),
                                                  [] {
                                                      auto c = MakeRef<CSimplePatternItCtrl>();
                                                      c->AddLevel(L"*");
                                                      return c;
                                                  }());
    CRegValNameIterator values(keys.release(), true, TestBatch());
    Paths seen;
    Walk(values, [&] {
        seen.push_back(values.CurrentPath().substr(ScratchBase(scratch).size()));
        if (values.GetName() == L"a")
            ::RegDeleteTreeW(scratch.Key(), L"Doomed");
    });
    // Deleting Doomed while its first value is current ends that key's values without a logged
    // failure, and b and c are never presented.
    EXPECT_EQ(seen, (Paths{L"AKept\\k", L"Doomed\\a"}));
}

TEST_F(ValueIterators, ReadingValuesAllocatesNothingPerValue)
{
    // Two keys of the same shape: once the first has been read, the second
    // is read in the buffers the first one sized.
    for (const wchar_t* sub : {L"K1", L"K2"})
        for (int i = 0; i < 150; ++i) {
            // Names value1000 to value1149 all have the same length. Odd i stores a string of i
            // characters and even i a DWORD, so each key holds 75 strings.
            std::wstring name = L"value" + std::to_wstring(1000 + i);
            if (i % 2)
                scratch.SetString(sub, name, std::wstring(i, L's'));
            else
                scratch.SetDword(sub, name, i);
        }
    auto keys = std::make_unique<CRegKeyIterator>(ScratchRoot(scratch).release(), true, TestBatch(), [] {
        auto c = MakeRef<CSimplePatternItCtrl>();
        c->AddLevel(L"*");
        return c;
    }());
    CRegStringIterator strings(keys.release(), true, TestBatch());
    size_t atSecondKey = 0;
    int inSecondKey = 0;
    std::wstring text;
    // Reserved past the longest string (149 characters), so assigning inside the callback never
    // allocates.
    text.reserve(200);
    Walk(strings, [&] {
        // The count is taken at the first string of K2, after K1 has sized the buffers.
        if (!atSecondKey && strings.CurrentPath().find(L"\\K2\\") != std::wstring::npos)
            atSecondKey = AllocationCount();
        if (atSecondKey) {
            ++inSecondKey;
            text.assign(strings.GetText());
        }
    });
    EXPECT_EQ(inSecondKey, 75);
    // No allocation happens from the first K2 string to the end of the walk, including the step
    // that finishes K2.
    EXPECT_EQ(AllocationCount(), atSecondKey);
}

TEST_F(ValueIterators, RegularExpressionsCopeWithTheLongestNames)
{
    // Value names may hold 16383 characters, counted strings 32767; the
    // library's matcher needs far more than a default stack for them.
    std::wstring longest(16383, L'a');
    // "^(a|b)*$" matches both long names but not short, its negation matches only short, and
    // "^(a)*b$" matches only the name ending in b.
    std::wstring longestB = std::wstring(16382, L'a') + L"b";
    scratch.SetDword(L"", longest, 1);
    scratch.SetDword(L"", longestB, 2);
    scratch.SetDword(L"", L"short", 3);
    struct Case {
        const wchar_t* pattern;
        size_t count;
    } cases[] = {
        {L"R^(a|b)*$", 2},
        {L"R!^(a|b)*$", 1},
        {L"R^(a)*b$", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        CRegValNameIterator names(ScratchRoot(scratch).release(), true, TestBatch(), Flat(c.pattern));
        EXPECT_EQ(Walk(names), static_cast<int>(c.count));
    }
    CItSubCtrlRegex counted(L"^(a|b)*$", false);
    // The expression is also run on a counted string of kMaxCountedStringChars characters,
    // directly through CItSubCtrlRegex.
    EXPECT_TRUE(counted.Matches(std::wstring(kMaxCountedStringChars, L'b')));

    // Key names: 255 characters, matched on the caller's stack.
    std::wstring longKey(255, L'k');
    // 255 characters is the longest key name, and it must match at the key level as well.
    scratch.CreateSubKey(longKey);
    auto ctrl = MakeRef<CSimplePatternItCtrl>();
    ctrl->AddLevel(L"R^(k|x)*$");
    CRegKeyIterator keys(ScratchRoot(scratch).release(), true, TestBatch(), ctrl);
    EXPECT_EQ(WalkPaths(keys, ScratchBase(scratch)), Paths{longKey + L"\\"});
}
