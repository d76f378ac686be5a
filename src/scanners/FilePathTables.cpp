/*
 * Builds the path evaluator's process-wide tables: the illegal and unlikely file name characters
 * as two views into one compile-time array, the executable extensions taken from PATHEXT, and a
 * map from 64-bit folders to the folders their paths may be redirected to. The tables behind
 * function-local statics are filled on the first call and only read afterwards.
 */
#include "scanners/FilePathTables.h"
#include "base/Text.h"
#include "base/Windows.h"
#include <array>
#include <optional>
#include <shlobj.h>
#include <utility>

namespace {

// The illegal set followed by the unlikely set, as one array.
constexpr size_t kIllegalCount = 38;
constexpr size_t kUnlikelyCount = 12;

constexpr std::array<wchar_t, kIllegalCount + kUnlikelyCount> MakeSpecialChars()
{
    std::array<wchar_t, kIllegalCount + kUnlikelyCount> chars{};
    // Slots 0 to 0x1F hold the control characters themselves, so each one sits at its own code.
    for (wchar_t c = 0; c < 0x20; ++c)
        chars[c] = c;
    constexpr wchar_t rest[] = L"<>:?|*;,&+=%#^@![]";
    // 50 slots minus 32 leaves 18, exactly the characters of rest without its terminator: the six
    // illegal ones, then the twelve unlikely ones.
    for (size_t i = 0; i < kIllegalCount + kUnlikelyCount - 0x20; ++i)
        chars[0x20 + i] = rest[i];
    return chars;
}

constexpr auto kSpecialChars = MakeSpecialChars();

std::wstring ReadEnvironmentVariable(const wchar_t* name)
{
    // A zero-size call returns the length needed including the terminator; zero means the variable
    // is not set, and the loop is skipped.
    DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    while (size != 0) {
        std::wstring value(size, L'\0');
        DWORD n = ::GetEnvironmentVariableW(name, value.data(), size);
        // A result below size is the copied length without the terminator; otherwise it is the
        // larger size now needed, and the loop retries with it.
        if (n < size) {
            value.resize(n);
            return value;
        }
        size = n; // the value grew in between
    }
    return {};
}

std::vector<std::wstring> LoadExtensions()
{
    std::wstring list = ToLower(ReadEnvironmentVariable(L"PATHEXT"));
    std::vector<std::wstring> extensions;
    size_t from = 0;
    // Using <= lets the piece after the last ';' be taken, while empty pieces are skipped:
    // ".COM;.EXE;" gives ".com" and ".exe".
    while (from <= list.size()) {
        size_t to = list.find(L';', from);
        if (to == std::wstring::npos)
            to = list.size();
        if (to > from)
            extensions.push_back(list.substr(from, to - from));
        from = to + 1;
    }
    return extensions;
}

constexpr DWORD kExpandChars = 1024;

std::optional<std::wstring> ExpandedFolder(const wchar_t* text)
{
    wchar_t buffer[kExpandChars];
    DWORD n = ::ExpandEnvironmentStringsW(text, buffer, kExpandChars);
    // The count includes the terminator, so a value above the buffer size means the expansion did
    // not fit.
    if (n == 0 || n > kExpandChars)
        return std::nullopt;
    return std::wstring(buffer);
}

std::optional<std::wstring> SpecialFolder(int csidl)
{
    wchar_t buffer[MAX_PATH] = {};
    if (!::SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE))
        return std::nullopt;
    return std::wstring(buffer);
}

using RedirectionMap = std::vector<std::pair<std::wstring, std::wstring>>;

// A pair whose key or value cannot be resolved is left out; the first pair
// for a key wins.
void AddRedirection(RedirectionMap& map, std::optional<std::wstring> key, std::optional<std::wstring> value)
{
    if (!key || !value)
        return;
    for (const auto& pair : map)
        if (EqualsNoCase(pair.first, *key))
            return;
    map.emplace_back(std::move(*key), std::move(*value));
}

RedirectionMap BuildRedirectionMap()
{
    RedirectionMap map;
    AddRedirection(map, SpecialFolder(CSIDL_PROGRAM_FILES), SpecialFolder(CSIDL_PROGRAM_FILESX86));
    AddRedirection(map, SpecialFolder(CSIDL_SYSTEM), SpecialFolder(CSIDL_SYSTEMX86));
    AddRedirection(map, ExpandedFolder(L"%SystemRoot%\\sysnative"), SpecialFolder(CSIDL_SYSTEM));
    return map;
}

} // namespace

bool IsEnvNameExtraChar(wchar_t c) noexcept
{
    return c == L'_' || c == L'-' || c == L'(' || c == L')' || c == L' ';
}

std::wstring_view IllegalPathChars() noexcept
{
    return std::wstring_view(kSpecialChars.data(), kIllegalCount);
}

std::wstring_view UnlikelyPathChars() noexcept
{
    return std::wstring_view(kSpecialChars.data() + kIllegalCount, kUnlikelyCount);
}

const std::vector<std::wstring>& ExecutableExtensions()
{
    static const std::vector<std::wstring> extensions = LoadExtensions();
    return extensions;
}

const std::wstring* FindRedirectedFolder(std::wstring_view folder)
{
    static const RedirectionMap map = BuildRedirectionMap();
    // A whole-string match, not a prefix test; the pointer returned is into the static map and
    // stays valid.
    for (const auto& pair : map)
        if (EqualsNoCase(pair.first, folder))
            return &pair.second;
    return nullptr;
}
