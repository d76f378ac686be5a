/*
 * Tests CNtRegValue, which EnumValue and QueryValue fill from a key. An enumerated value has the
 * full layout and carries its name, while a queried value has the partial layout and refuses
 * GetName. A value that was never filled, or whose read failed, has the empty layout, and its
 * accessors throw CImproperValueTypeException. The string accessors apply the same rules to the
 * raw bytes in both layouts. Hooks on the native enumeration service feed in hand-built records
 * and scripted short-buffer answers to check alignment, bounds, retry count and buffer reuse.
 */
#include "registry/NtRegValue.h"
#include "registry/NtRegKey.h"
#include "registry/NtRegPath.h"
#include "base/LoggingExceptions.h"
#include "common/AllocationCounter.h"
#include "common/NtRegistryHook.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

class NtRegValueTest : public ::testing::Test {
protected:
    void SetUp() override { CNtRegPath(scratch.FullPath()).OpenKey(key); }

    // Opens a named subkey of the scratch key for reading; on failure the test is marked failed
    // and the returned key is empty.
    CNtRegKey Sub(const std::wstring& name)
    {
        CNtRegKey sub;
        EXPECT_EQ(sub.OpenSubKey(key.Handle(), name, KEY_READ), STATUS_SUCCESS);
        return sub;
    }

    ScratchKey scratch{L"NtRegValue"};
    CNtRegKey key;
};

// Raw bytes of chars wide characters, so a count that includes the literal's terminator gives its
// NULs too: Bytes(L"abc", 4) is 8 bytes ending in a zero character.
std::string Bytes(const wchar_t* text, size_t chars)
{
    return std::string(reinterpret_cast<const char*>(text), chars * sizeof(wchar_t));
}

// One string-rule case: the raw data, whether IsString holds, what GetStringData returns, and what
// CountStrings gives for REG_MULTI_SZ.
struct StringCase {
    const char* label;
    ULONG type;
    std::string data;
    bool isString;
    const wchar_t* text;   // GetStringData when isString
    ULONG strings;         // CountStrings for REG_MULTI_SZ
};

// A REG_MULTI_SZ holding one string counts as a string, but two strings or none do not. "empty
// list" is a single NUL character, 2 bytes, holding 0 strings.
const StringCase kStringCases[] = {
    {"terminated", REG_SZ, Bytes(L"abc", 4), true, L"abc", 0},
    {"no NUL", REG_SZ, Bytes(L"abc", 3), true, L"abc", 0},
    {"two NULs", REG_SZ, Bytes(L"abc\0", 5), true, L"abc", 0},
    {"odd length", REG_SZ, std::string("a\0b\0c", 5), true, L"abc", 0},
    {"empty", REG_SZ, std::string(), true, L"", 0},
    {"expandable", REG_EXPAND_SZ, Bytes(L"%TEMP%", 6), true, L"%TEMP%", 0},
    {"one string", REG_MULTI_SZ, Bytes(L"one\0", 5), true, L"one", 1},
    {"one string, no terminators", REG_MULTI_SZ, Bytes(L"one", 3), true, L"one", 1},
    {"two strings", REG_MULTI_SZ, Bytes(L"one\0two\0", 9), false, nullptr, 2},
    {"two strings, no final NUL", REG_MULTI_SZ, Bytes(L"one\0two", 7), false, nullptr, 2},
    {"empty list", REG_MULTI_SZ, Bytes(L"", 1), false, nullptr, 0},
    {"number", REG_DWORD, std::string("\x78\x56\x34\x12", 4), false, nullptr, 0},
};

// Checks one value against a case: the raw bytes must be exactly as written, and each string
// accessor either returns the expected text or throws CImproperValueTypeException.
void CheckStringCase(const CNtRegValue& value, const StringCase& c)
{
    EXPECT_EQ(value.GetType(), c.type);
    ASSERT_EQ(value.GetDataSize(), c.data.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(value.GetData()), c.data.size()), c.data);
    EXPECT_EQ(value.IsString(), c.isString);
    if (c.isString)
        EXPECT_STREQ(value.GetStringData(), c.text);
    else
        EXPECT_THROW(value.GetStringData(), CImproperValueTypeException);
    if (c.type == REG_MULTI_SZ) {
        ASSERT_EQ(value.CountStrings(), c.strings);
        const wchar_t* s = value.GetMultiString();
        // The second string starts 4 characters in: three letters plus the NUL that ends "one".
        if (c.strings == 2) {
            EXPECT_STREQ(s, L"one");
            EXPECT_STREQ(s + 4, L"two");
        }
    } else {
        EXPECT_THROW(value.CountStrings(), CImproperValueTypeException);
        EXPECT_THROW(value.GetMultiString(), CImproperValueTypeException);
    }
}

} // namespace

// Each case goes to its own subkey so that index 0 is its only value; one CNtRegValue then reads
// every case twice, enumerated and queried, so the reused object must switch layouts correctly.
TEST_F(NtRegValueTest, StringRulesHoldForEnumeratedAndQueriedValues)
{
    // Written natively: the Win32 functions may add terminators to string data.
    for (size_t i = 0; i < std::size(kStringCases); ++i) {
        const StringCase& c = kStringCases[i];
        CNtRegKey sub;
        sub.Create(key.Handle(), L"case" + std::to_wstring(i));
        ASSERT_EQ(sub.SetValue(L"V", c.type, c.data.data(), static_cast<ULONG>(c.data.size())), STATUS_SUCCESS);
    }
    CNtRegValue value; // one object for every read
    for (size_t i = 0; i < std::size(kStringCases); ++i) {
        const StringCase& c = kStringCases[i];
        SCOPED_TRACE(c.label);
        CNtRegKey sub = Sub(L"case" + std::to_wstring(i));
        ASSERT_EQ(sub.EnumValue(0, value), STATUS_SUCCESS);
        EXPECT_EQ(value.GetLayout(), CNtRegValue::kFull);
        EXPECT_EQ(value.GetName(), L"V");
        CheckStringCase(value, c);

        ASSERT_EQ(sub.QueryValue(L"V", value), STATUS_SUCCESS);
        EXPECT_EQ(value.GetLayout(), CNtRegValue::kPartial);
        EXPECT_THROW(value.GetName(), CImproperValueTypeException);
        CheckStringCase(value, c);
    }
}

// Accessors on a value that was never filled throw instead of returning nothing.
TEST_F(NtRegValueTest, AnEmptyValueAllowsNoAccess)
{
    CNtRegValue value;
    EXPECT_EQ(value.GetLayout(), CNtRegValue::kEmpty);
    EXPECT_THROW(value.GetType(), CImproperValueTypeException);
    EXPECT_THROW(value.GetData(), CImproperValueTypeException);
    EXPECT_THROW(value.GetName(), CImproperValueTypeException);
    EXPECT_THROW(value.IsString(), CImproperValueTypeException);

    // A failed read leaves it empty again.
    scratch.SetDword(L"", L"N", 1);
    ASSERT_EQ(key.QueryValue(L"N", value), STATUS_SUCCESS);
    // A read that fails after a successful one drops the previous value, whether it is a query or
    // an enumeration past the end.
    EXPECT_EQ(key.QueryValue(L"Missing", value), STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(value.GetLayout(), CNtRegValue::kEmpty);
    EXPECT_EQ(key.EnumValue(5, value), STATUS_NO_MORE_ENTRIES);
    EXPECT_EQ(value.GetLayout(), CNtRegValue::kEmpty);
}

// Embedded NULs in a name survive enumeration but trailing ones are trimmed, so "z\0\0" reads back
// as "z".
TEST_F(NtRegValueTest, NamesKeepEmbeddedNulsButLoseTrailingOnes)
{
    std::wstring inner(L"x\0y", 3);
    std::wstring trailing(L"z\0\0", 3);
    CNtRegKey sub;
    sub.Create(key.Handle(), L"inner");
    ASSERT_EQ(sub.SetDword(inner, 1), STATUS_SUCCESS);
    sub.Create(key.Handle(), L"trailing");
    ASSERT_EQ(sub.SetDword(trailing, 1), STATUS_SUCCESS);
    CNtRegValue value;
    ASSERT_EQ(Sub(L"inner").EnumValue(0, value), STATUS_SUCCESS);
    EXPECT_EQ(value.GetName(), inner);
    ASSERT_EQ(Sub(L"trailing").EnumValue(0, value), STATUS_SUCCESS);
    EXPECT_EQ(value.GetName(), L"z");
}

namespace {

// Hand-made full records, as another registry implementation may return them.
std::vector<BYTE> g_record;

// Replaces NtEnumerateValueKey: index 0 reports g_record's size and returns STATUS_BUFFER_OVERFLOW
// when the caller's buffer is shorter, and higher indexes end the list.
NTSTATUS NTAPI HandMadeRecord(HANDLE, ULONG index, KEY_VALUE_INFORMATION_CLASS, PVOID buffer, ULONG length,
                              PULONG result)
{
    if (index > 0)
        return STATUS_NO_MORE_ENTRIES;
    *result = static_cast<ULONG>(g_record.size());
    if (length < g_record.size())
        return STATUS_BUFFER_OVERFLOW;
    std::memcpy(buffer, g_record.data(), g_record.size());
    return STATUS_SUCCESS;
}

// Builds a record in the KEY_VALUE_FULL_INFORMATION layout: five ULONGs (title index, type, data
// offset, data length, name byte length), the name at byte 20, and the data at dataAt. dataAt may
// differ from the offset written into the header. Unused bytes hold 0xCC, not zero.
std::vector<BYTE> FullRecord(ULONG type, ULONG dataOffset, const std::wstring& name, const std::string& data,
                             size_t dataAt)
{
    std::vector<BYTE> r(std::max(20 + name.size() * 2, dataAt + data.size()), 0xCC);
    ULONG header[5] = {0, type, dataOffset, static_cast<ULONG>(data.size()), static_cast<ULONG>(name.size() * 2)};
    std::memcpy(r.data(), header, sizeof header);
    std::memcpy(r.data() + 20, name.data(), name.size() * 2);
    std::memcpy(r.data() + dataAt, data.data(), data.size());
    return r;
}

} // namespace

TEST_F(NtRegValueTest, RecordsFromOtherImplementationsReadTheSame)
{
    NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
    table.NtEnumerateValueKey = HandMadeRecord;
    ScopedNtRegistryHook hook(table);

    // From FullRecord's sizing: "no offset" is 22 bytes with the name ending at 22; "odd offset"
    // puts 4 data bytes at 25 in a 29-byte record; "aligned" puts 8 bytes at 32 after padding;
    // "overlong" is 28 bytes.
    struct Case {
        const char* label;
        std::vector<BYTE> record;
        const wchar_t* text;
    } cases[] = {
        // Empty data reported without an offset.
        {"no offset", FullRecord(REG_SZ, 0xFFFFFFFF, L"e", "", 22), L""},
        // Data at an odd offset, without a terminator.
        {"odd offset", FullRecord(REG_SZ, 25, L"ab", Bytes(L"xy", 2), 25), L"xy"},
        // An aligned offset with padding between name and data.
        {"aligned", FullRecord(REG_EXPAND_SZ, 32, L"ab", Bytes(L"xyz", 4), 32), L"xyz"},
        // A length that runs past the record is cut at its end.
        {"overlong", FullRecord(REG_SZ, 24, L"ab", Bytes(L"xy", 2), 24), L"xy"},
    };
    // Writes 64 into the data-length field at byte 12 of the overlong record, so from offset 24
    // its data would run 60 bytes past the record's end.
    std::memcpy(cases[3].record.data() + 12, "\x40\x00\x00\x00", 4);

    CNtRegValue value;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        g_record = c.record;
        ASSERT_EQ(key.EnumValue(0, value), STATUS_SUCCESS);
        EXPECT_TRUE(value.IsString());
        EXPECT_STREQ(value.GetStringData(), c.text);
        // String data must be wchar_t-aligned even when the record placed it at an odd offset, and
        // the reported data must end inside the value's own buffer.
        EXPECT_EQ(reinterpret_cast<ULONG_PTR>(value.GetStringData()) % sizeof(wchar_t), 0u);
        EXPECT_LE(value.GetData() + value.GetDataSize(), value.Buffer().data() + value.Buffer().size());
    }
    // Rereads the record that has no offset to check its name and that its data is empty.
    g_record = cases[0].record;
    ASSERT_EQ(key.EnumValue(0, value), STATUS_SUCCESS);
    EXPECT_EQ(value.GetName(), L"e");
    EXPECT_EQ(value.GetDataSize(), 0u);
}

// On either short status EnumValue grows its buffer once and retries. A second short answer is
// returned as the result, and any other failure returns at once without a retry.
TEST_F(NtRegValueTest, AShortBufferIsGrownOnceAndNeverAThirdTime)
{
    struct Case {
        NTSTATUS first;   // what the first call answers
        NTSTATUS second;  // and the second
        NTSTATUS result;
        int calls;
    } cases[] = {
        {STATUS_BUFFER_OVERFLOW, STATUS_SUCCESS, STATUS_SUCCESS, 2},   // Wine
        {STATUS_BUFFER_TOO_SMALL, STATUS_SUCCESS, STATUS_SUCCESS, 2},  // Windows
        {STATUS_BUFFER_OVERFLOW, STATUS_BUFFER_OVERFLOW, STATUS_BUFFER_OVERFLOW, 2}, // grew meanwhile
        {STATUS_ACCESS_DENIED, STATUS_SUCCESS, STATUS_ACCESS_DENIED, 1},
    };
    static const Case* current;
    static int calls;
    NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
    table.NtEnumerateValueKey = [](HANDLE h, ULONG i, KEY_VALUE_INFORMATION_CLASS c, PVOID b, ULONG l,
                                   PULONG r) -> NTSTATUS {
        // Each call takes the next scripted status; a scripted failure also reports a need 64
        // bytes beyond the buffer offered, and success passes to the real service.
        NTSTATUS scripted = ++calls == 1 ? current->first : current->second;
        if (scripted != STATUS_SUCCESS) {
            *r = l + 64;
            return scripted;
        }
        return ScopedNtRegistryHook::Real().NtEnumerateValueKey(h, i, c, b, l, r);
    };
    scratch.SetString(L"", L"V", L"text");
    ScopedNtRegistryHook hook(table);
    for (const Case& c : cases) {
        current = &c;
        calls = 0;
        CNtRegValue value;
        EXPECT_EQ(key.EnumValue(0, value), c.result);
        EXPECT_EQ(calls, c.calls);
        if (c.result == STATUS_SUCCESS) {
            EXPECT_STREQ(value.GetStringData(), L"text");
        }
    }
}

TEST_F(NtRegValueTest, AReusedValueAllocatesOnlyForALargerValue)
{
    // 200 values of mixed types and sizes; the largest is read first.
    for (int i = 0; i < 200; ++i) {
        std::wstring name = L"value" + std::to_wstring(i);
        if (i % 3 == 0)
            scratch.SetString(L"", name, std::wstring(i, L's'));
        else if (i % 3 == 1)
            scratch.SetDword(L"", name, i);
        else
            ASSERT_EQ(key.SetValue(name, REG_SZ, L"no terminator", 26), STATUS_SUCCESS);
    }
    // Rewriting value0 with 400 characters makes it the largest value.
    scratch.SetString(L"", L"value0", std::wstring(400, L'L'));

    CNtRegValue value;
    std::wstring text;
    std::wstring name;
    // Reserved beyond the longest name, "value199", so assigning names never allocates.
    name.reserve(64);
    ULONG count = 0;
    ASSERT_EQ(key.QueryInfo(nullptr, &count, nullptr, nullptr), STATUS_SUCCESS);
    ASSERT_EQ(count, 200u);
    // Each pass finds 133 non-empty strings: the 67 string values at multiples of 3 (value0 now
    // holds 400 characters) and the 66 unterminated ones where i % 3 == 2. Two passes give 266,
    // which is above 200.
    size_t strings = 0;
    auto readAll = [&] {
        for (ULONG i = 0; i < count; ++i) {
            ASSERT_EQ(key.EnumValue(i, value), STATUS_SUCCESS);
            if (value.IsString())
                strings += std::wcslen(value.GetStringData()) > 0;
            name.assign(value.GetName());
            // QueryValue refills the same value object and GetString reuses text, so every buffer
            // is exercised on each pass.
            ASSERT_EQ(key.QueryValue(name, value), STATUS_SUCCESS);
            ASSERT_EQ(key.GetString(name, text, false), STATUS_SUCCESS);
        }
    };
    readAll(); // sizes the buffers for the largest value
    size_t before = AllocationCount();
    readAll();
    // The second pass must allocate nothing, since the first pass already grew every buffer to the
    // largest size needed.
    EXPECT_EQ(AllocationCount(), before);
    EXPECT_GT(strings, 200u);
}
