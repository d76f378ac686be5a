/*
 * Checks that the name helpers report keys and values with their stored spelling, whatever
 * spelling was used to open them. QueryKeyName gives only the last path segment in its stored
 * case. Enumerating value names yields the empty default name, an ordinary name and a long name.
 */
#include "registry/NtRegNames.h"
#include "registry/NtRegPath.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>
#include <set>
#include <string>

TEST(NtRegNames, KeysAndValuesAnswerWithTheirStoredSpelling)
{
    ScratchKey scratch(L"NtRegNames");
    scratch.CreateSubKey(L"Outer.Key\\inner");
    const std::wstring longName = L"Long" + std::wstring(300, L'x'); // outgrows the first record
    for (const std::wstring& name : {std::wstring(), std::wstring(L"TypeLib"), longName})
        scratch.SetString(L"Outer.Key", name, L"v");

    CNtRegKey outer, inner;
    ASSERT_EQ(outer.Open(scratch.Key(), L"OUTER.KEY", KEY_READ), STATUS_SUCCESS);
    ASSERT_EQ(inner.Open(scratch.Key(), L"outer.key\\INNER", KEY_READ), STATUS_SUCCESS);
    std::wstring name;
    EXPECT_EQ(QueryKeyName(outer, name), STATUS_SUCCESS);
    EXPECT_EQ(name, L"Outer.Key");
    EXPECT_EQ(QueryKeyName(inner, name), STATUS_SUCCESS);
    EXPECT_EQ(name, L"inner");

    std::set<std::wstring> names;
    NTSTATUS status;
    // Enumeration runs until the first status that is not success, and it must end with
    // STATUS_NO_MORE_ENTRIES.
    for (ULONG i = 0; (status = EnumValueName(outer, i, name)) == STATUS_SUCCESS; ++i)
        names.insert(name);
    EXPECT_EQ(status, STATUS_NO_MORE_ENTRIES);
    EXPECT_EQ(names, (std::set<std::wstring>{L"", L"TypeLib", longName}));
}
