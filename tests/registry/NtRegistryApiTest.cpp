/*
 * Tests how the native registry entry points are bound, and the counted-string helper.
 * BindNtRegistry fills the shared table from ntdll. LoadNtRegistryEntryPoints loads a named module
 * and reports a missing module as a Win32 error code, but a missing export as a plain logging
 * exception. MakeCountedString wraps a wide string as a UNICODE_STRING that points into the
 * string's own storage.
 */
#include "registry/NtRegistryApi.h"
#include "base/LoggingExceptions.h"
#include <gtest/gtest.h>
#include <string>

TEST(NtRegistryApi, BindsEveryEntryPointFromNtdll)
{
    BindNtRegistry();
    BindNtRegistry(); // filled once; a second call changes nothing
    const NtRegistryEntryPoints& t = NtRegistry();
    // Three sample entries must match the addresses that ntdll exports.
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    EXPECT_EQ(reinterpret_cast<FARPROC>(t.NtOpenKey), ::GetProcAddress(ntdll, "NtOpenKey"));
    EXPECT_EQ(reinterpret_cast<FARPROC>(t.NtFlushKey), ::GetProcAddress(ntdll, "NtFlushKey"));
    EXPECT_EQ(reinterpret_cast<FARPROC>(t.NtClose), ::GetProcAddress(ntdll, "NtClose"));
}

TEST(NtRegistryApi, MissingModuleThrowsItsWin32Error)
{
    try {
        LoadNtRegistryEntryPoints(L"no-such-module.dll");
        FAIL() << "no exception";
    } catch (const CErrorCodeException& e) {
        EXPECT_EQ(e.Kind(), ERRKIND_WIN32);
        EXPECT_EQ(e.Code(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    }
}

TEST(NtRegistryApi, MissingEntryPointThrowsLoggingException)
{
    // kernel32 is loaded but exports none of the native key services.
    try {
        LoadNtRegistryEntryPoints(L"kernel32.dll");
        FAIL() << "no exception";
    } catch (const CErrorCodeException&) {
        FAIL() << "wrong exception class";
    } catch (const CBaseLoggingException& e) {
        EXPECT_EQ(ExceptionText(e), L"failed to get necessary proc addresses");
    }
}

TEST(NtRegistryApi, CountedStringsKeepEmbeddedNulsAndRefuseOverlongText)
{
    UNICODE_STRING us;
    std::wstring withNul(L"a\0b", 3);
    // Lengths are bytes without a terminator: three characters give 6, and the embedded NUL
    // counts.
    ASSERT_EQ(MakeCountedString(withNul, us), STATUS_SUCCESS);
    EXPECT_EQ(us.Length, 6);
    EXPECT_EQ(us.MaximumLength, 6);
    EXPECT_EQ(us.Buffer, withNul.data());

    ASSERT_EQ(MakeCountedString(L"", us), STATUS_SUCCESS);
    EXPECT_EQ(us.Length, 0);
    // An empty string still gets a non-null buffer.
    EXPECT_NE(us.Buffer, nullptr);

    std::wstring longest(kMaxCountedStringChars, L'x');
    ASSERT_EQ(MakeCountedString(longest, us), STATUS_SUCCESS);
    // kMaxCountedStringChars characters fill 65534 bytes; one more is refused, and the string is
    // left zeroed.
    EXPECT_EQ(us.Length, 65534);

    longest.push_back(L'x');
    EXPECT_EQ(MakeCountedString(longest, us), STATUS_NAME_TOO_LONG);
    EXPECT_EQ(us.Length, 0);
    EXPECT_EQ(us.Buffer, nullptr);
}
