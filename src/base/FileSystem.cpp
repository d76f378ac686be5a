/*
 * Path and file helpers built on Win32 calls. One part splits a folder path into the levels below
 * its root and creates them outermost first. Another forms an unused temp file name, checking its
 * existence for each number in turn, and another formats byte counts. The rest read or replace a
 * whole file. The temp-name functions throw on failure, and the others report it as false.
 */
#include "base/FileSystem.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "base/Windows.h"
#include "base/LoggingExceptions.h"
#include <shlwapi.h>

void RemoveTrailingBackslash(std::wstring& path)
{
    size_t n = path.size();
    // "C:\dir\" becomes "C:\dir" and a lone "\" becomes empty, but "\\" and "a\\" stay because the
    // character before the last is also '\'.
    if (n > 0 && path[n - 1] == L'\\' && (n == 1 || path[n - 2] != L'\\'))
        path.pop_back();
}

namespace {

// Length of the part of a path that is never created: "C:\", or
// "\\server\share\" (the whole text when it has no folder below that).
size_t RootLength(const std::wstring& path)
{
    // For "\\srv\share\a\b" the server separator is at 5 and the share separator at 11, so the
    // root length is 12 and the first level is "\\srv\share\a".
    if (path.starts_with(L"\\\\")) {
        size_t server = path.find(L'\\', 2);
        if (server == std::wstring::npos)
            return path.size();
        size_t share = path.find(L'\\', server + 1);
        return share == std::wstring::npos ? path.size() : share + 1;
    }
    size_t drive = path.find(L":\\");
    // "C:\x" finds ":\" at 1 and gives 3; a relative path gives 0, so every prefix before a '\'
    // counts as a level.
    return drive == std::wstring::npos ? 0 : drive + 2;
}

} // namespace

std::vector<std::wstring> DirectoryPathLevels(std::wstring_view path)
{
    std::wstring full(path);
    size_t root = RootLength(full); // before the trailing '\' goes: "C:\" is all root
    RemoveTrailingBackslash(full);
    std::vector<std::wstring> levels;
    // For "C:\a\b" (root 3) the '\' at 4 gives "C:\a", then the whole path is added. A '\' right
    // at the root, as in "C:\\x", would only repeat the root and is skipped.
    for (size_t i = full.find(L'\\', root); i != std::wstring::npos; i = full.find(L'\\', i + 1))
        if (i > root)
            levels.push_back(full.substr(0, i));
    // For "C:\" the root is 3 but the trimmed text "C:" has length 2, so no level is returned.
    if (full.size() > root)
        levels.push_back(full);
    return levels;
}

bool CreateDirectoryPath(std::wstring_view path)
{
    bool ok = true;
    for (const std::wstring& level : DirectoryPathLevels(path)) {
        // Any existing entry, folder or file, counts as present and is not created.
        if (::GetFileAttributesW(level.c_str()) != INVALID_FILE_ATTRIBUTES)
            continue;
        if (!::CreateDirectoryW(level.c_str(), nullptr))
            ok = false;
    }
    return ok;
}

namespace {

[[noreturn]] void ThrowLastError(DWORD error)
{
    throw CErrorCodeException(error, ERRKIND_WIN32);
}

std::wstring TempFolder()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    DWORD n = ::GetTempPathW(MAX_PATH, buffer);
    // The error is captured at once because the calls that follow may overwrite it. A result above
    // MAX_PATH is the size that would have been needed.
    DWORD error = ::GetLastError();
    if (n == 0 || n > MAX_PATH)
        ThrowLastError(n == 0 ? error : ERROR_INSUFFICIENT_BUFFER);
    std::wstring folder(buffer, n);
    // A '~' is taken as the sign of a short name, which is expanded to the long form.
    if (folder.find(L'~') == std::wstring::npos)
        return folder;
    wchar_t longName[MAX_PATH] = {};
    n = ::GetLongPathNameW(folder.c_str(), longName, MAX_PATH);
    error = ::GetLastError();
    if (n == 0 || n >= MAX_PATH)
        ThrowLastError(n == 0 ? error : ERROR_INSUFFICIENT_BUFFER);
    return std::wstring(longName, n);
}

} // namespace

std::wstring MakeUniqueTempFileName()
{
    std::wstring folder = TempFolder();
    // A non-zero number makes GetTempFileNameW only form the name; it uses
    // the low 16 bits, so 0xFFFF numbers exist.
    for (UINT number = 1; number <= 0xFFFF; ++number) {
        wchar_t name[MAX_PATH] = {};
        if (!::GetTempFileNameW(folder.c_str(), L"NHV", number, name))
            ThrowLastError(::GetLastError());
        if (!::PathFileExistsW(name))
            return name;
    }
    throw CMessageException(L"No unique filename could be found");
}

std::wstring FormatByteSize(int64_t bytes)
{
    // The magnitude is taken through unsigned negation, so even the lowest int64_t has one. The
    // sign stays in the division: -2048 gives "-2.00KB".
    uint64_t magnitude = bytes < 0 ? 0 - static_cast<uint64_t>(bytes) : static_cast<uint64_t>(bytes);
    struct Unit {
        uint64_t size;
        const wchar_t* name;
    };
    static constexpr Unit kUnits[] = {{1ull << 30, L"GB"}, {1ull << 20, L"MB"}, {1ull << 10, L"KB"}};
    // The largest unit first: 1536 gives "1.50KB", and 1048575 stays in KB and rounds to
    // "1024.00KB".
    for (const Unit& unit : kUnits)
        if (magnitude >= unit.size)
            return FormatText(L"%0.2f%ls", static_cast<double>(bytes) / static_cast<double>(unit.size), unit.name);
    return FormatText(L"%iB", static_cast<int>(bytes));
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes)
{
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    // The cap keeps the size within one DWORD ReadFile call.
    if (!file || !::GetFileSizeEx(file.get(), &size) || size.QuadPart > 0x7FFFFFF0)
        return false;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    return bytes.empty() ||
           (::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
            read == bytes.size());
}

bool ReplaceFileContent(const std::wstring& path, std::string_view bytes)
{
    const std::wstring temp = path + L".tmp";
    {
        UniqueHandle file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (!file || !::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
            written != bytes.size()) {
            // The handle is closed before the delete because the file was opened without sharing.
            file.reset();
            ::DeleteFileW(temp.c_str());
            return false;
        }
    }
    // The rename stays on the same volume because the temporary lies beside the target. When the
    // move fails, the old content stays and the .tmp file remains.
    return ::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}
