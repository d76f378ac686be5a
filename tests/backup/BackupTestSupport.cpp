/*
 * Implements the helpers declared in BackupTestSupport.h. The stepping clock replaces the
 * program's clock through SetClockForTesting with SteppedNow, which reads two process-wide
 * atomics; every SteppingClock instance and the static Freeze share these atomics. The constructor
 * clears only the freeze, so the second count keeps rising across tests. SnapshotTree walks a
 * registry tree recursively into a map from relative key path to raw values, DescribeDifference
 * compares two such maps as text, and the remaining functions wrap file and process calls.
 */
#include "BackupTestSupport.h"
#include "base/Clock.h"
#include "base/Text.h"
#include "base/Unique.h"
#include <algorithm>
#include <cstring>
#include <atomic>

namespace {

std::atomic<int> g_seconds{0};
std::atomic<bool> g_frozen{false};

SYSTEMTIME SteppedNow()
{
    // A post-increment, so each reading while the clock is running returns the current second and
    // then moves on, and a frozen clock keeps returning the same one. For example, s = 3725 gives
    // day 1, hour 11, minute 2, second 5.
    int s = g_frozen ? g_seconds.load() : g_seconds++;
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 6;
    t.wDay = 1 + s / 86400;
    t.wHour = static_cast<WORD>(10 + s / 3600 % 24);
    t.wMinute = static_cast<WORD>(s / 60 % 60);
    t.wSecond = static_cast<WORD>(s % 60);
    return t;
}

void Walk(HKEY key, const std::wstring& relative, TreeSnapshot& out)
{
    // Creating the entry first means that a key with no values still appears in the snapshot.
    auto& values = out[relative];
    DWORD maxName = 0, maxData = 0, maxSubKey = 0;
    ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &maxSubKey, nullptr, nullptr, &maxName, &maxData,
                       nullptr, nullptr);
    for (DWORD i = 0;; ++i) {
        // The maximum lengths from RegQueryInfoKeyW do not count a terminator, so two extra
        // characters of room are added.
        std::wstring name(maxName + 2, L'\0');
        std::vector<BYTE> data(maxData + 2);
        DWORD nameChars = static_cast<DWORD>(name.size());
        DWORD dataBytes = static_cast<DWORD>(data.size());
        DWORD type = 0;
        if (::RegEnumValueW(key, i, name.data(), &nameChars, nullptr, &type, data.data(), &dataBytes) != ERROR_SUCCESS)
            break;
        // RegEnumValueW has set nameChars to the characters copied, without the terminator, and
        // dataBytes to the bytes written. Trimming to these keeps padding out of the comparison.
        name.resize(nameChars);
        data.resize(dataBytes);
        values[name] = RawValue{type, data};
    }
    // The top key has the relative path "", and each child's path is joined with a backslash,
    // giving for example "A\\B".
    for (DWORD i = 0;; ++i) {
        std::wstring name(maxSubKey + 2, L'\0');
        DWORD chars = static_cast<DWORD>(name.size());
        if (::RegEnumKeyExW(key, i, name.data(), &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        name.resize(chars);
        UniqueRegKey child;
        // A subkey that cannot be opened for reading is left out of the snapshot.
        if (::RegOpenKeyExW(key, name.c_str(), 0, KEY_READ, child.put()) == ERROR_SUCCESS)
            Walk(child.get(), relative.empty() ? name : relative + L"\\" + name, out);
    }
}

std::wstring Hex(const std::vector<BYTE>& data)
{
    std::wstring out;
    // Each byte becomes two lowercase hex digits, so {0x61, 0x00} gives "6100".
    for (BYTE b : data)
        out += FormatText(L"%02x", b);
    return out;
}

} // namespace

SteppingClock::SteppingClock()
{
    g_frozen = false;
    SetClockForTesting(&SteppedNow);
}

SteppingClock::~SteppingClock()
{
    SetClockForTesting(nullptr);
}

void SteppingClock::Freeze(bool frozen)
{
    g_frozen = frozen;
}

TreeSnapshot SnapshotTree(HKEY root, const std::wstring& subPath)
{
    TreeSnapshot out;
    UniqueRegKey key;
    if (::RegOpenKeyExW(root, subPath.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS)
        Walk(key.get(), L"", out);
    return out;
}

std::wstring DescribeDifference(const TreeSnapshot& expected, const TreeSnapshot& actual)
{
    std::wstring out;
    // Reports missing keys, missing values and values whose type or bytes differ. Extra keys are
    // reported in the second loop, while extra values inside a key that is present are not.
    for (const auto& [key, values] : expected) {
        auto found = actual.find(key);
        if (found == actual.end()) {
            out += L"missing key [" + key + L"]\n";
            continue;
        }
        for (const auto& [name, value] : values) {
            auto v = found->second.find(name);
            if (v == found->second.end())
                out += L"missing value [" + key + L"] \"" + name + L"\"\n";
            else if (!(v->second == value))
                out += FormatText(L"value [%ls] \"%ls\": type %lu %ls, got type %lu %ls\n", key.c_str(), name.c_str(),
                                  value.type, Hex(value.data).c_str(), v->second.type, Hex(v->second.data).c_str());
        }
    }
    for (const auto& [key, values] : actual)
        if (!expected.count(key))
            out += L"extra key [" + key + L"]\n";
    return out;
}

bool FileExists(const std::wstring& path)
{
    // Any attribute result counts, so a folder also counts as existing.
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> FolderEntries(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    // A folder that does not exist, or a failed search, gives an empty list.
    UniqueFind search(::FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!search)
        return names;
    do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (::FindNextFileW(search.get(), &found));
    // A plain ordinal sort, so the result does not depend on the order FindNextFileW returns
    // entries in.
    std::sort(names.begin(), names.end());
    return names;
}

int RunAndWait(const std::wstring& commandLine)
{
    // A copy is needed because CreateProcessW may write into the command-line buffer.
    std::wstring line = commandLine;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, L"C:\\", &si, &pi))
        return -1;
    // Both handles are closed when the function returns, on every path after a successful start.
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    ::WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.get(), &code);
    return static_cast<int>(code);
}
