/*
 * Supplies the traits that let the shared Unique template own WinHTTP handles and BCrypt
 * algorithm, key and hash handles. Each traits type names its handle type, treats nullptr as the
 * empty value and closes with the matching release call: WinHttpCloseHandle,
 * BCryptCloseAlgorithmProvider with no flags, BCryptDestroyKey or BCryptDestroyHash. The four
 * aliases at the end are the types the rest of the library holds.
 */
#pragma once
// Owners for the handle families the library uses, over the shared template.
#include "base/Unique.h"
#include <bcrypt.h>
#include <winhttp.h>

struct WinHttpHandleTraits {
    using Handle = HINTERNET;
    static constexpr Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ::WinHttpCloseHandle(h); }
};
struct BCryptAlgorithmTraits {
    using Handle = BCRYPT_ALG_HANDLE;
    static constexpr Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ::BCryptCloseAlgorithmProvider(h, 0); }
};
struct BCryptKeyTraits {
    using Handle = BCRYPT_KEY_HANDLE;
    static constexpr Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ::BCryptDestroyKey(h); }
};
struct BCryptHashTraits {
    using Handle = BCRYPT_HASH_HANDLE;
    static constexpr Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ::BCryptDestroyHash(h); }
};

using UniqueWinHttp = Unique<WinHttpHandleTraits>;
using UniqueBCryptAlgorithm = Unique<BCryptAlgorithmTraits>;
using UniqueBCryptKey = Unique<BCryptKeyTraits>;
using UniqueBCryptHash = Unique<BCryptHashTraits>;
