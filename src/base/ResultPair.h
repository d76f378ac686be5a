#pragma once
// The outcome of a registry, file or backup operation: a code and what kind
// of code it is (NT status, Win32 error, HRESULT), and which outcomes count
// as errors and which mean "the item was gone".
#include "base/LoggingExceptions.h"
#include <cstdint>

struct ResultPair {
    DWORD code = 0xFFFFFFFF;
    ERRKIND kind = ERRKIND_NONE;
};

constexpr uint32_t kEFail = 0x80004005;
constexpr uint32_t kStatusObjectNameNotFound = 0xC0000034;
constexpr uint32_t kStgEFileNotFound = 0x80030002;

// kind 0 with E_FAIL; an NT status or Win32 error other than 0; a negative HRESULT.
constexpr bool IsErrorResult(uint32_t code, int kind)
{
    switch (kind) {
    case ERRKIND_NONE:
        return code == kEFail;
    case ERRKIND_NTSTATUS:
    case ERRKIND_WIN32:
        return code != 0;
    case ERRKIND_HRESULT:
        return static_cast<int32_t>(code) < 0;
    default:
        return false;
    }
}

// The item was already gone.
constexpr bool IsNotFoundResult(uint32_t code, int kind)
{
    return (kind == ERRKIND_NTSTATUS && code == kStatusObjectNameNotFound) || (kind == ERRKIND_WIN32 && code == 2) ||
           (kind == ERRKIND_HRESULT && (code == kStgEFileNotFound || code == 2));
}

constexpr bool IsErrorResult(const ResultPair& r) { return IsErrorResult(r.code, r.kind); }
constexpr bool IsNotFoundResult(const ResultPair& r) { return IsNotFoundResult(r.code, r.kind); }
