#include "registry/RegRoots.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "base/LoggingExceptions.h"
#include <sddl.h>
#include <memory>

namespace {

struct RootEntry {
    // The 32-bit value of the predefined handle, as RootBits yields it.
    ULONG value;
    const wchar_t* fullName;
    const wchar_t* abbrev;
    const wchar_t* nativePart; // below "\Registry\"; nullptr: no native object
};

// The current user's native part ends in a backslash so that the SID can be appended to it
// directly.
constexpr RootEntry kRoots[] = {
    {0x80000000, L"HKEY_CLASSES_ROOT", L"HKCR", L"Machine\\Software\\Classes"},
    {0x80000001, L"HKEY_CURRENT_USER", L"HKCU", L"User\\"},
    {0x80000002, L"HKEY_LOCAL_MACHINE", L"HKLM", L"Machine"},
    {0x80000003, L"HKEY_USERS", L"HKU", L"User"},
    {0x80000004, L"HKEY_PERFORMANCE_DATA", L"HKPD", nullptr},
    {0x80000005, L"HKEY_CURRENT_CONFIG", L"HKCC", L"Machine\\System\\CurrentControlSet\\Hardware Profiles\\Current"},
    {0x80000006, L"HKEY_DYN_DATA", L"HKDD", nullptr},
};

// A root segment longer than this cannot name a root, however it is padded.
constexpr size_t kMaxRootSegment = 31;
constexpr std::wstring_view kBlanks = L" \t";

// 32-bit form of a predefined value (HKEYs are sign-extended on 64-bit).
ULONG RootBits(HKEY key) noexcept
{
    return static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(key));
}

const RootEntry* FindByValue(HKEY key) noexcept
{
    // Checking the shape first stops a handle with other upper bits from matching an entry on its
    // low 32 bits alone.
    if (!IsPredefinedRoot(key))
        return nullptr;
    for (const RootEntry& e : kRoots)
        if (e.value == RootBits(key))
            return &e;
    return nullptr;
}

HKEY ToHkey(ULONG value) noexcept
{
    // Sign-extends through LONG: 0x80000002 becomes 0xFFFFFFFF80000002 on 64-bit builds.
    return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(value))));
}

// The first segment of a path, trimmed and upper-cased; rest offset as ParseRoot.
std::wstring RootSegment(std::wstring_view path, size_t& restOffset)
{
    restOffset = 0;
    size_t sep = path.find_first_of(L"\\/");
    size_t end = sep == std::wstring_view::npos ? path.size() : sep;
    // An overlong segment returns empty with restOffset 0, so FindBySegment fails without
    // comparing anything.
    if (end > kMaxRootSegment)
        return {};
    // Example: "HKLM\Software" gives restOffset 5; "HKLM\" gives 0, as nothing follows the
    // separator.
    if (sep != std::wstring_view::npos && sep + 1 < path.size())
        restOffset = sep + 1;
    // Either slash ends the segment, and spaces and tabs around it are dropped: " hklm /x" yields
    // "HKLM".
    return ToUpper(Trim(path.substr(0, end), kBlanks));
}

const RootEntry* FindBySegment(std::wstring_view path, size_t& restOffset, bool fullNames, bool abbrevs)
{
    std::wstring segment = RootSegment(path, restOffset);
    if (!segment.empty())
        for (const RootEntry& e : kRoots)
            if ((fullNames && segment == e.fullName) || (abbrevs && segment == e.abbrev))
                return &e;
    // Reset so that a failed lookup never reports an offset.
    restOffset = 0;
    return nullptr;
}

std::wstring CurrentUserSid()
{
    UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put()))
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32);

    // The first GetTokenInformation call only reports the size; the heap is used only when that
    // size exceeds the 1024-byte stack buffer.
    alignas(8) BYTE stackBuffer[1024];
    std::unique_ptr<BYTE[]> heapBuffer;
    BYTE* buffer = stackBuffer;
    DWORD needed = 0;
    // The zero-length query is expected to fail with ERROR_INSUFFICIENT_BUFFER; any other failure
    // throws.
    if (!::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &needed)) {
        DWORD error = ::GetLastError();
        if (error != ERROR_INSUFFICIENT_BUFFER)
            throw CErrorCodeException(error, ERRKIND_WIN32);
    }
    if (needed > sizeof stackBuffer) {
        heapBuffer.reset(new BYTE[needed]);
        buffer = heapBuffer.get();
    }
    if (!::GetTokenInformation(token.get(), TokenUser, buffer, needed, &needed))
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32);

    UniqueLocal text;
    wchar_t* sid = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid))
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32);
    // Owned by text, the SID string stays alive until the return value has copied it.
    text.reset(sid);
    return sid;
}

} // namespace

bool IsPredefinedRoot(HKEY key) noexcept
{
    ULONG_PTR v = reinterpret_cast<ULONG_PTR>(key);
    // Shifting by 31 and then by 1 avoids a full-width shift on 32-bit builds, where high is
    // always 0.
    ULONG_PTR high = v >> 31 >> 1; // bits above 32 (none on 32-bit)
    // The upper bits must be all zero or all one, the two ways a 32-bit value can be widened.
    bool highOk = high == 0 || high == (~ULONG_PTR(0) >> 31 >> 1);
    // Example: 0x80000002 passes, 0x80000008 fails because bit 3 is set, and 0x00000002 fails
    // because the top bit is clear.
    return highOk && (RootBits(key) & ~ULONG(0x80000007)) == 0 && (RootBits(key) & 0x80000000) != 0;
}

std::wstring RootFullName(HKEY root)
{
    const RootEntry* e = FindByValue(root);
    return e ? e->fullName : L"";
}

std::wstring RootAbbrev(HKEY root)
{
    const RootEntry* e = FindByValue(root);
    return e ? e->abbrev : L"";
}

std::wstring RootAbbrevFromPath(std::wstring_view path)
{
    size_t rest = 0;
    // Only full names are accepted: "HKEY_LOCAL_MACHINE\x" gives "HKLM", while "HKLM\x" gives "".
    const RootEntry* e = FindBySegment(path, rest, true, false);
    return e ? e->abbrev : L"";
}

std::wstring RootFullNameFromPath(std::wstring_view path)
{
    size_t rest = 0;
    const RootEntry* e = FindBySegment(path, rest, false, true);
    return e ? e->fullName : L"";
}

HKEY ParseRoot(std::wstring_view path, size_t& restOffset)
{
    const RootEntry* e = FindBySegment(path, restOffset, true, true);
    return e ? ToHkey(e->value) : nullptr;
}

std::wstring RootNativePath(HKEY root)
{
    const RootEntry* e = FindByValue(root);
    if (!e || !e->nativePart)
        return {};
    std::wstring path = L"\\Registry\\";
    path += e->nativePart;
    if (e->value == 0x80000001)
        path += CurrentUserSid();
    return path;
}

CNtRegKey OpenRootKey(HKEY root)
{
    CNtRegKey key;
    std::wstring path = RootNativePath(root);
    // A root without a native object yields a default CNtRegKey instead of an error.
    if (path.empty())
        return key;
    // The path is absolute, so no parent key is passed.
    NTSTATUS status = key.Open(nullptr, path, KEY_ALL_ACCESS);
    if (status != STATUS_SUCCESS)
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    return key;
}
