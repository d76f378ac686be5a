#pragma once
// The native registry services of ntdll: our own prototypes and information
// records (the user-mode headers lack them), and the process-wide table of
// entry points that every registry call goes through.
#include "base/Windows.h"
#include <cstddef>
#include <string_view>

enum KEY_INFORMATION_CLASS {
    KeyBasicInformation = 0,
    KeyNodeInformation = 1,
    KeyFullInformation = 2,
    KeyNameInformation = 3,
};

enum KEY_VALUE_INFORMATION_CLASS {
    KeyValueBasicInformation = 0,
    KeyValueFullInformation = 1,
    KeyValuePartialInformation = 2,
};

struct KEY_BASIC_INFORMATION {
    LARGE_INTEGER LastWriteTime;
    ULONG TitleIndex;
    ULONG NameLength; // bytes
    WCHAR Name[1];
};

struct KEY_FULL_INFORMATION {
    LARGE_INTEGER LastWriteTime;
    ULONG TitleIndex;
    ULONG ClassOffset;
    ULONG ClassLength;
    ULONG SubKeys;
    ULONG MaxNameLen;
    ULONG MaxClassLen;
    ULONG Values;
    ULONG MaxValueNameLen;
    ULONG MaxValueDataLen;
    WCHAR Class[1];
};

struct KEY_VALUE_FULL_INFORMATION {
    ULONG TitleIndex;
    ULONG Type;
    ULONG DataOffset; // from the start of the record; not necessarily aligned
    ULONG DataLength;
    ULONG NameLength; // bytes
    WCHAR Name[1];
};

struct KEY_VALUE_PARTIAL_INFORMATION {
    ULONG TitleIndex;
    ULONG Type;
    ULONG DataLength;
    UCHAR Data[1];
};

// Sizes of the fixed parts, before the variable name or data.
constexpr ULONG kKeyBasicFixedSize = offsetof(KEY_BASIC_INFORMATION, Name);
constexpr ULONG kKeyFullFixedSize = offsetof(KEY_FULL_INFORMATION, Class);
constexpr ULONG kValueFullFixedSize = offsetof(KEY_VALUE_FULL_INFORMATION, Name);
constexpr ULONG kValuePartialFixedSize = offsetof(KEY_VALUE_PARTIAL_INFORMATION, Data);
static_assert(kKeyBasicFixedSize == 16 && kKeyFullFixedSize == 44);
static_assert(kValueFullFixedSize == 20 && kValuePartialFixedSize == 12);

extern "C" {
NTSTATUS NTAPI NtCreateKey(PHANDLE KeyHandle, ACCESS_MASK DesiredAccess, POBJECT_ATTRIBUTES ObjectAttributes,
                           ULONG TitleIndex, PUNICODE_STRING Class, ULONG CreateOptions, PULONG Disposition);
NTSTATUS NTAPI NtOpenKey(PHANDLE KeyHandle, ACCESS_MASK DesiredAccess, POBJECT_ATTRIBUTES ObjectAttributes);
NTSTATUS NTAPI NtDeleteKey(HANDLE KeyHandle);
NTSTATUS NTAPI NtEnumerateKey(HANDLE KeyHandle, ULONG Index, KEY_INFORMATION_CLASS KeyInformationClass,
                              PVOID KeyInformation, ULONG Length, PULONG ResultLength);
NTSTATUS NTAPI NtQueryKey(HANDLE KeyHandle, KEY_INFORMATION_CLASS KeyInformationClass, PVOID KeyInformation,
                          ULONG Length, PULONG ResultLength);
NTSTATUS NTAPI NtEnumerateValueKey(HANDLE KeyHandle, ULONG Index,
                                   KEY_VALUE_INFORMATION_CLASS KeyValueInformationClass,
                                   PVOID KeyValueInformation, ULONG Length, PULONG ResultLength);
NTSTATUS NTAPI NtSetValueKey(HANDLE KeyHandle, PUNICODE_STRING ValueName, ULONG TitleIndex, ULONG Type, PVOID Data,
                             ULONG DataSize);
NTSTATUS NTAPI NtQueryValueKey(HANDLE KeyHandle, PUNICODE_STRING ValueName,
                               KEY_VALUE_INFORMATION_CLASS KeyValueInformationClass, PVOID KeyValueInformation,
                               ULONG Length, PULONG ResultLength);
NTSTATUS NTAPI NtDeleteValueKey(HANDLE KeyHandle, PUNICODE_STRING ValueName);
NTSTATUS NTAPI NtFlushKey(HANDLE KeyHandle);
// NtClose is declared by <winternl.h>.
}

// The eleven entry points the registry layer needs.
struct NtRegistryEntryPoints {
    decltype(&::NtCreateKey) NtCreateKey = nullptr;
    decltype(&::NtOpenKey) NtOpenKey = nullptr;
    decltype(&::NtDeleteKey) NtDeleteKey = nullptr;
    decltype(&::NtEnumerateKey) NtEnumerateKey = nullptr;
    decltype(&::NtQueryKey) NtQueryKey = nullptr;
    decltype(&::NtEnumerateValueKey) NtEnumerateValueKey = nullptr;
    decltype(&::NtSetValueKey) NtSetValueKey = nullptr;
    decltype(&::NtQueryValueKey) NtQueryValueKey = nullptr;
    decltype(&::NtDeleteValueKey) NtDeleteValueKey = nullptr;
    decltype(&::NtFlushKey) NtFlushKey = nullptr;
    decltype(&::NtClose) NtClose = nullptr;
};

// Looks the entry points up in an already loaded module. Throws
// CErrorCodeException (last Win32 error) when the module is not loaded and
// CBaseLoggingException "failed to get necessary proc addresses" when any
// entry point is missing.
NtRegistryEntryPoints LoadNtRegistryEntryPoints(const wchar_t* moduleName);

// Fills the process-wide table from ntdll, once; later calls do nothing.
// Call at start-up before other threads run. Throws as above.
void BindNtRegistry();

// The table every registry call goes through (bound on first use if start-up
// has not done it).
const NtRegistryEntryPoints& NtRegistry();

// Test seam: installs another table (wrappers around the real entry points)
// and returns the previous one. Only while no other thread uses the registry.
NtRegistryEntryPoints ReplaceNtRegistryEntryPoints(const NtRegistryEntryPoints& table);

// The longest name a counted string can carry (its byte length is 16 bits).
constexpr size_t kMaxCountedStringChars = 32767;

// Builds a counted string over text (no terminator counted; the text must
// outlive the result). Names may hold embedded NULs. Returns
// STATUS_NAME_TOO_LONG, leaving out empty, for more than 32767 characters.
NTSTATUS MakeCountedString(std::wstring_view text, UNICODE_STRING& out) noexcept;

// Status helpers.
inline bool IsBufferShortStatus(NTSTATUS status) noexcept
{
    return status == STATUS_BUFFER_OVERFLOW || status == STATUS_BUFFER_TOO_SMALL;
}
