/*
 * Test support that snapshots every place startup entries live into a StartupPicture, and compares
 * two snapshots as text. The places are Run and RunOnce values in both hives, the approval lists,
 * record subkeys under kStore, both startup folders and the pss folder. Each entry is keyed by a
 * readable name and holds bytes. Planted plants registry values, record keys, files and shortcuts
 * for a test and removes them in its destructor. Its constructor and destructor also sweep away
 * any value, record key or file whose name contains kMarker. OpenKey and CreateKey both open keys
 * in the 64-bit registry view.
 */
#include "StartupTestSupport.h"
#include "CliProcess.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <cstring>
#include <sstream>

namespace {

// One registry key to scan for startup values, as a hive plus a subkey path.
struct Place {
    HKEY root;
    std::wstring path;
};

// Builds twelve places: six fixed Run/RunOnce keys, then the Run, Run32 and StartupFolder approval
// lists under kApproved, each in both HKCU and HKLM.
std::vector<Place> ValuePlaces()
{
    std::vector<Place> places = {
        {HKEY_CURRENT_USER, kRun},       {HKEY_CURRENT_USER, kRunOnce}, {HKEY_LOCAL_MACHINE, kRun},
        {HKEY_LOCAL_MACHINE, kRunOnce},  {HKEY_LOCAL_MACHINE, kRun32},  {HKEY_LOCAL_MACHINE, kRunOnce32},
    };
    for (const wchar_t* list : {L"Run", L"Run32", L"StartupFolder"}) {
        places.push_back({HKEY_CURRENT_USER, std::wstring(kApproved) + L"\\" + list});
        places.push_back({HKEY_LOCAL_MACHINE, std::wstring(kApproved) + L"\\" + list});
    }
    return places;
}

// Only the two hives in ValuePlaces are expected, so any root other than HKLM is labelled HKCU.
const wchar_t* RootText(HKEY root)
{
    return root == HKEY_LOCAL_MACHINE ? L"HKLM" : L"HKCU";
}

// The name is lowercased before the search, so a kMarker match ignores the case of the name.
bool HasMarker(const std::wstring& name)
{
    return ToLower(name).find(kMarker) != std::wstring::npos;
}

// KEY_WOW64_64KEY is always added to the requested access; on failure an empty handle is returned,
// so callers test it with operator bool.
UniqueRegKey OpenKey(HKEY root, const std::wstring& path, REGSAM access)
{
    UniqueRegKey key;
    if (::RegOpenKeyExW(root, path.c_str(), 0, access | KEY_WOW64_64KEY, key.put()) != ERROR_SUCCESS)
        key.reset();
    return key;
}

// A failed create is only a non-fatal expectation, so the returned handle may be empty and the
// caller's later write then fails.
UniqueRegKey CreateKey(HKEY root, const std::wstring& path)
{
    UniqueRegKey key;
    EXPECT_EQ(::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr,
                                key.put(), nullptr),
              ERROR_SUCCESS)
        << ToUtf8(path);
    return key;
}

// Every value of a key: name, type and bytes.
void AddValues(HKEY key, const std::wstring& label, StartupPicture& picture)
{
    // Each value is read in two calls: the first learns the data size, the second fetches the data
    // into a buffer four bytes larger. Any failure, including one on the second call, ends the
    // enumeration.
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        // 16384 characters fits the longest registry value name plus its terminator.
        DWORD nameChars = 16384;
        DWORD type = 0;
        DWORD size = 0;
        if (::RegEnumValueW(key, index, name, &nameChars, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::vector<BYTE> data(size + 4);
        nameChars = 16384;
        DWORD got = static_cast<DWORD>(data.size());
        if (::RegEnumValueW(key, index, name, &nameChars, nullptr, &type, data.data(), &got) != ERROR_SUCCESS)
            break;
        data.resize(got);
        // The four type bytes go in front of the data, so a value whose type changes but whose
        // bytes stay the same still compares as changed. For example, a REG_SZ "ab" with
        // terminator stores 4 + 6 = 10 bytes.
        data.insert(data.begin(), reinterpret_cast<BYTE*>(&type), reinterpret_cast<BYTE*>(&type) + 4);
        // Entry names look like "HKCU\<path> | <value name>".
        picture[label + L" | " + std::wstring(name, nameChars)] = data;
    }
}

void AddTree(HKEY root, const std::wstring& path, StartupPicture& picture)
{
    UniqueRegKey key = OpenKey(root, path, KEY_READ);
    if (!key)
        return;
    // An empty entry with the " (key)" suffix records that the key exists, even when it holds no
    // values.
    picture[std::wstring(RootText(root)) + L"\\" + path + L" (key)"] = {};
    AddValues(key.get(), std::wstring(RootText(root)) + L"\\" + path, picture);
    std::vector<std::wstring> children;
    // Subkey names are gathered first and recursed into afterwards. 256 characters fits the
    // longest key name.
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD chars = 256;
        if (::RegEnumKeyExW(key.get(), index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        children.emplace_back(name, chars);
    }
    for (const std::wstring& child : children)
        AddTree(root, path + L"\\" + child, picture);
}

void AddFiles(const std::wstring& folder, StartupPicture& picture)
{
    WIN32_FIND_DATAW data;
    UniqueFind find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find)
        return;
    // Directories are skipped. An unreadable file is still recorded, with empty content, so its
    // presence shows in a comparison.
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::wstring path = folder + L"\\" + data.cFileName;
        UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
        // Only the low 32 bits of the size are used, so the read covers at most the first 4 GiB of
        // a file.
        std::vector<BYTE> content(data.nFileSizeLow);
        DWORD read = 0;
        if (file && !content.empty())
            ::ReadFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &read, nullptr);
        content.resize(read);
        picture[path] = content;
    } while (::FindNextFileW(find.get(), &data));
}

std::wstring ShellFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    EXPECT_TRUE(SUCCEEDED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)));
    return path;
}

void DeleteMarkedFiles(const std::wstring& folder)
{
    WIN32_FIND_DATAW data;
    UniqueFind find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find)
        return;
    do {
        // Read-only or hidden attributes are cleared first, because DeleteFileW refuses a
        // read-only file.
        if (HasMarker(data.cFileName)) {
            const std::wstring path = folder + L"\\" + data.cFileName;
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(path.c_str());
        }
    } while (::FindNextFileW(find.get(), &data));
}

void DeleteMarkedRecords(const std::wstring& folder)
{
    const std::wstring path = std::wstring(kStore) + L"\\" + folder;
    UniqueRegKey key = OpenKey(HKEY_LOCAL_MACHINE, path, KEY_READ);
    if (!key)
        return;
    // Doomed names are collected first and deleted afterwards, because deleting while enumerating
    // would shift the indices and skip entries.
    std::vector<std::wstring> doomed;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD chars = 256;
        if (::RegEnumKeyExW(key.get(), index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        std::wstring child(name, chars);
        // A child is removed when its name contains the marker or starts with "(Default)"; rfind
        // from position 0 is a starts-with test.
        if (HasMarker(child) || child.rfind(L"(Default)", 0) == 0)
            doomed.push_back(child);
    }
    // Deletion works from the full path under HKLM, so the read handle is closed first.
    key.reset();
    for (const std::wstring& child : doomed)
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (path + L"\\" + child).c_str());
}

// Removes every marker-named startup value, record key and startup or pss file, whoever created
// it.
void Sweep()
{
    for (const Place& place : ValuePlaces()) {
        UniqueRegKey key = OpenKey(place.root, place.path, KEY_READ | KEY_SET_VALUE);
        if (!key)
            continue;
        std::vector<std::wstring> doomed;
        // As with records, value names are gathered before any deletion so that enumeration
        // indices stay valid.
        for (DWORD index = 0;; ++index) {
            wchar_t name[16384];
            DWORD chars = 16384;
            if (::RegEnumValueW(key.get(), index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            if (HasMarker(std::wstring(name, chars)))
                doomed.emplace_back(name, chars);
        }
        for (const std::wstring& name : doomed)
            ::RegDeleteValueW(key.get(), name.c_str());
    }
    DeleteMarkedRecords(L"startupreg");
    DeleteMarkedRecords(L"startupfolder");
    DeleteMarkedFiles(StartupFolder(false));
    DeleteMarkedFiles(StartupFolder(true));
    DeleteMarkedFiles(PssFolder());
}

} // namespace

StartupPicture TakeStartupPicture()
{
    StartupPicture picture;
    for (const Place& place : ValuePlaces()) {
        UniqueRegKey key = OpenKey(place.root, place.path, KEY_READ);
        if (key)
            AddValues(key.get(), std::wstring(RootText(place.root)) + L"\\" + place.path, picture);
    }
    AddTree(HKEY_LOCAL_MACHINE, std::wstring(kStore) + L"\\startupreg", picture);
    AddTree(HKEY_LOCAL_MACHINE, std::wstring(kStore) + L"\\startupfolder", picture);
    // The record folders themselves may be made on a first disable.
    picture.erase(L"HKLM\\" + std::wstring(kStore) + L"\\startupreg (key)");
    picture.erase(L"HKLM\\" + std::wstring(kStore) + L"\\startupfolder (key)");
    AddFiles(StartupFolder(false), picture);
    AddFiles(StartupFolder(true), picture);
    AddFiles(PssFolder(), picture);
    return picture;
}

// Returns one "gone:", "changed:" or "new:" line per differing entry; an empty string means both
// snapshots match.
std::string PictureDifference(const StartupPicture& before, const StartupPicture& after)
{
    std::ostringstream text;
    for (const auto& [name, data] : before) {
        auto found = after.find(name);
        if (found == after.end())
            text << "gone: " << ToUtf8(name) << "\n";
        else if (found->second != data)
            text << "changed: " << ToUtf8(name) << "\n";
    }
    for (const auto& [name, data] : after)
        if (!before.count(name))
            text << "new: " << ToUtf8(name) << "\n";
    return text.str();
}

std::wstring StartupFolder(bool common)
{
    return ShellFolder(common ? CSIDL_COMMON_STARTUP : CSIDL_STARTUP);
}

std::wstring PssFolder()
{
    return ShellFolder(CSIDL_WINDOWS) + L"\\pss";
}

// The folder is created on every call; the result is ignored, so an existing folder is fine.
std::wstring ProgramFolder()
{
    const std::wstring folder = L"C:\\SmTestPrograms";
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return folder;
}

std::wstring CopyOfOurProgram(const std::wstring& fileName)
{
    const std::wstring copy = ProgramFolder() + L"\\" + fileName;
    // The last FALSE lets an earlier copy with the same name be overwritten.
    EXPECT_TRUE(::CopyFileW(InstalledProgram().c_str(), copy.c_str(), FALSE)) << ::GetLastError();
    return copy;
}

Planted::Planted()
{
    // Marker-named leftovers are removed before a test plants anything, so snapshots start from a
    // known state.
    Sweep();
}

Planted::~Planted()
{
    for (const Value& value : m_values) {
        UniqueRegKey key = OpenKey(value.root, value.path, KEY_SET_VALUE);
        if (key)
            ::RegDeleteValueW(key.get(), value.name.c_str());
    }
    for (const std::wstring& record : m_records)
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(kStore) + L"\\" + record).c_str());
    // After the tracked values and records go, the sweep also removes marker-named items that were
    // not planted through this object.
    Sweep();
    DeleteTree(ProgramFolder());
}

namespace {

// RegSetValueExW counts a string's terminator that the caller left out
// when one happens to follow the data in memory (as Windows does), so
// unterminated test data would be stored terminated now and then. The data
// goes in with a non-zero guard after it, and is stored exactly as given.
LSTATUS SetExactValue(HKEY key, const std::wstring& name, DWORD type, const void* data, DWORD size)
{
    // The size passed on excludes the four 0xFF guard bytes, so they are never stored. For
    // example, an unterminated "abc" is 6 bytes in a 10-byte buffer, and exactly 6 bytes are
    // written.
    std::vector<BYTE> guarded(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
    guarded.insert(guarded.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    return ::RegSetValueExW(key, name.c_str(), 0, type, guarded.data(), size);
}

} // namespace

void Planted::Raw(HKEY root, const std::wstring& path, const std::wstring& name, DWORD type, const void* data,
                  DWORD size)
{
    UniqueRegKey key = CreateKey(root, path);
    // ASSERT_EQ returns from this function on failure, so a value that failed to write is not
    // tracked for removal.
    ASSERT_EQ(SetExactValue(key.get(), name, type, data, size), ERROR_SUCCESS);
    m_values.push_back({root, path, name});
}

void Planted::Text(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& text,
                   DWORD type)
{
    // The size counts the terminator, so "abc" is written as (3 + 1) * 2 = 8 bytes.
    Raw(root, path, name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void Planted::Record(const std::wstring& below, const std::vector<RecordValue>& values)
{
    UniqueRegKey key = CreateKey(HKEY_LOCAL_MACHINE, std::wstring(kStore) + L"\\" + below);
    for (const RecordValue& value : values)
        ASSERT_EQ(SetExactValue(key.get(), value.name, value.type, value.data.data(),
                                static_cast<DWORD>(value.data.size())),
                  ERROR_SUCCESS);
    // Reached only if every value was written, because a failed ASSERT_EQ returns early; an
    // unrecorded key is then removed only if the sweep matches its name.
    m_records.push_back(below);
}

std::wstring Planted::File(const std::wstring& folder, const std::wstring& name, const std::string& content)
{
    const std::wstring path = folder + L"\\" + name;
    // CREATE_ALWAYS replaces any existing file. The path is returned even when the open or the
    // write fails.
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    EXPECT_TRUE(file) << ToUtf8(path);
    DWORD written = 0;
    ::WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    return path;
}

std::wstring Planted::Shortcut(const std::wstring& folder, const std::wstring& name, const std::wstring& target,
                               const std::wstring& arguments)
{
    const std::wstring path = folder + L"\\" + name;
    IShellLinkW* link = nullptr;
    // CoCreateInstance needs COM to be initialised on the calling thread, otherwise no link is
    // made and only the path is returned.
    EXPECT_EQ(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link)),
              S_OK);
    if (!link)
        return path;
    link->SetPath(target.c_str());
    link->SetArguments(arguments.c_str());
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        EXPECT_EQ(file->Save(path.c_str(), TRUE), S_OK);
        file->Release();
    }
    link->Release();
    return path;
}

// nth is 1-based: nth 2 returns the second item matching both source and name. Zero or a negative
// nth never reaches zero, so it returns nullptr.
TRefPtr<CStartupManager::Item> FindItem(const std::vector<TRefPtr<CStartupManager::Item>>& items,
                                        StartupSource source, const std::wstring& name, int nth)
{
    for (const auto& item : items)
        if (item->Source() == source && item->GetName() == name && --nth == 0)
            return item;
    return nullptr;
}

// found is set only when the second query succeeds. A missing key or value leaves it false with
// empty data.
ReadValue ReadRegValue(HKEY root, const std::wstring& path, const std::wstring& name)
{
    ReadValue value;
    UniqueRegKey key = OpenKey(root, path, KEY_QUERY_VALUE);
    DWORD size = 0;
    if (!key || ::RegQueryValueExW(key.get(), name.c_str(), nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
        return value;
    value.data.resize(size);
    if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, &value.type, value.data.data(), &size) == ERROR_SUCCESS) {
        value.data.resize(size);
        value.found = true;
    }
    return value;
}

// The byte count is rounded up to whole characters, and an odd last byte is zero-padded. The text
// is cut at the first NUL, so a terminated "ab" (6 bytes) and an unterminated one (4 bytes) both
// give "ab".
std::wstring AsText(const ReadValue& value)
{
    std::wstring text((value.data.size() + 1) / 2, L'\0');
    if (!value.data.empty())
        std::memcpy(text.data(), value.data.data(), value.data.size());
    return text.substr(0, text.find(L'\0'));
}

// Any failure to open for reading, including access denied, counts as absent.
bool KeyPresent(HKEY root, const std::wstring& path)
{
    return static_cast<bool>(OpenKey(root, path, KEY_READ));
}

// With terminated set, the NUL is included, so "ab" gives 6 bytes instead of 4.
std::vector<BYTE> BytesOf(const std::wstring& text, bool terminated)
{
    const BYTE* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    return std::vector<BYTE>(bytes, bytes + (text.size() + (terminated ? 1 : 0)) * sizeof(wchar_t));
}
