/*
 * Shared helpers for the startup manager's registry work: a fixed table of the six Run and RunOnce
 * keys with lookups by source or by a record's "hkey" and "key" text, opening and creating keys in
 * the 64-bit view through the native registry layer, and building, writing, checking and reading
 * records of disabled entries. Records are built as RecordValue lists with TextValue, DwordValue
 * and AppendTimeValues, written with WriteRecordValues and verified with RecordReadsBack.
 * CRecordValues loads an existing record into a case-insensitive map for Text, Dword and Time.
 * Subkey names come from RecordBaseName and then UniqueRecordName, and the StartupApproved switch
 * is only ever read and decoded.
 */
#include "app/StartupRecord.h"
#include "base/Text.h"
#include "base/LoggingExceptions.h"
#include "registry/NtRegValue.h"
#include "registry/RegRoots.h"
#include <cstring>

namespace {

constexpr wchar_t kRunPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunOncePath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr wchar_t kRun32Path[] = L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunOnce32Path[] = L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
// The trailing backslash lets ReadStartupApproved append a list name such as "Run" directly.
constexpr wchar_t kApprovedPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\";
constexpr size_t kMaxKeyNameChars = 255;

// Maps a record's root text, trimmed and compared in any case, to a predefined root; for example "
// hkcu " gives HKEY_CURRENT_USER. Any other text gives nullptr, which matches no RunKeyPlace.
HKEY RootOfRecord(std::wstring_view hkey)
{
    const std::wstring text = Trim(hkey);
    if (EqualsNoCase(text, L"HKLM") || EqualsNoCase(text, L"HKEY_LOCAL_MACHINE"))
        return HKEY_LOCAL_MACHINE;
    if (EqualsNoCase(text, L"HKCU") || EqualsNoCase(text, L"HKEY_CURRENT_USER"))
        return HKEY_CURRENT_USER;
    return nullptr;
}

// Creates or opens one level below parent in the startup view (the layer's
// own Create asks for no view).
CNtRegKey CreateChildKey(HANDLE parent, std::wstring_view name)
{
    UNICODE_STRING counted;
    NTSTATUS status = MakeCountedString(name, counted);
    if (status == STATUS_SUCCESS) {
        OBJECT_ATTRIBUTES attributes;
        // OBJ_OPENIF opens an existing key instead of failing, so creating a path that already
        // exists succeeds level by level.
        InitializeObjectAttributes(&attributes, &counted, OBJ_CASE_INSENSITIVE | OBJ_OPENIF, parent, nullptr);
        HANDLE opened = nullptr;
        ULONG disposition = 0;
        status = NtRegistry().NtCreateKey(&opened, KEY_ALL_ACCESS | kStartupView, &attributes, 0, nullptr, 0,
                                          &disposition);
        if (status == STATUS_SUCCESS)
            return CNtRegKey(opened);
    }
    // Reached both when the name cannot become a counted string and when NtCreateKey fails; status
    // carries whichever step failed.
    throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
}

std::vector<BYTE> BytesOf(const void* data, size_t size)
{
    const BYTE* bytes = static_cast<const BYTE*>(data);
    return std::vector<BYTE>(bytes, bytes + size);
}

} // namespace

const std::vector<RunKeyPlace>& RunKeyPlaces()
{
    // A function-local static built once, so the pointers FindRunKeyPlace returns stay valid for
    // the rest of the program and callers may keep them.
    static const std::vector<RunKeyPlace> places = {
        {StartupSource::UserRun, HKEY_CURRENT_USER, kRunPath},
        {StartupSource::UserRunOnce, HKEY_CURRENT_USER, kRunOncePath},
        {StartupSource::MachineRun, HKEY_LOCAL_MACHINE, kRunPath},
        {StartupSource::MachineRunOnce, HKEY_LOCAL_MACHINE, kRunOncePath},
        {StartupSource::Machine32Run, HKEY_LOCAL_MACHINE, kRun32Path},
        {StartupSource::Machine32RunOnce, HKEY_LOCAL_MACHINE, kRunOnce32Path},
    };
    return places;
}

const RunKeyPlace* FindRunKeyPlace(StartupSource source)
{
    for (const RunKeyPlace& place : RunKeyPlaces())
        if (place.source == source)
            return &place;
    return nullptr;
}

const RunKeyPlace* FindRunKeyPlace(std::wstring_view hkey, std::wstring_view key)
{
    HKEY root = RootOfRecord(hkey);
    std::wstring path(key);
    // Backslashes are trimmed from both ends before comparing, so
    // "\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\Run\" under "HKLM" still finds
    // Machine32Run.
    while (!path.empty() && path.back() == L'\\')
        path.pop_back();
    while (!path.empty() && path.front() == L'\\')
        path.erase(0, 1);
    for (const RunKeyPlace& place : RunKeyPlaces())
        if (place.root == root && EqualsNoCase(place.path, path))
            return &place;
    return nullptr;
}

NTSTATUS OpenStartupKey(HKEY root, std::wstring_view path, ACCESS_MASK access, CNtRegKey& key)
{
    CNtRegKey rootKey = OpenRootKey(root);
    return key.Open(rootKey.Handle(), path, access | kStartupView);
}

void CreateStartupKey(HKEY root, std::wstring_view path, CNtRegKey& key)
{
    CNtRegKey current = OpenRootKey(root);
    // Walks the path one backslash-separated segment at a time, opening or creating each child
    // below the previous handle: "Software\A\B" makes three NtCreateKey calls, and an empty path
    // leaves key as the root itself.
    while (!path.empty()) {
        size_t separator = path.find(L'\\');
        current = CreateChildKey(current.Handle(), path.substr(0, separator));
        path = separator == std::wstring_view::npos ? std::wstring_view() : path.substr(separator + 1);
    }
    key = std::move(current);
}

RecordValue TextValue(std::wstring name, std::wstring_view text)
{
    std::wstring terminated(text);
    // The size counts the terminating NUL, so "ab" is stored as 6 bytes.
    return {std::move(name), REG_SZ, BytesOf(terminated.c_str(), (terminated.size() + 1) * sizeof(wchar_t))};
}

RecordValue DwordValue(std::wstring name, DWORD number)
{
    return {std::move(name), REG_DWORD, BytesOf(&number, sizeof number)};
}

RecordValue BinaryValue(std::wstring name, ULONG type, std::vector<BYTE> data)
{
    return {std::move(name), type, std::move(data)};
}

void AppendTimeValues(const SYSTEMTIME& time, std::vector<RecordValue>& values)
{
    FILETIME check{};
    const bool valid = ::SystemTimeToFileTime(&time, &check) != FALSE;
    // An invalid time stores 0 for the date parts and 0xFFFFFFFF for the clock parts; Time() later
    // reads year 0 from such a record and returns an all-zero SYSTEMTIME.
    const DWORD none = static_cast<DWORD>(-1);
    values.push_back(DwordValue(L"YEAR", valid ? time.wYear : 0));
    values.push_back(DwordValue(L"MONTH", valid ? time.wMonth : 0));
    values.push_back(DwordValue(L"DAY", valid ? time.wDay : 0));
    values.push_back(DwordValue(L"HOUR", valid ? time.wHour : none));
    values.push_back(DwordValue(L"MINUTE", valid ? time.wMinute : none));
    values.push_back(DwordValue(L"SECOND", valid ? time.wSecond : none));
}

void WriteRecordValues(const CNtRegKey& record, const std::vector<RecordValue>& values)
{
    // Values are written in list order, so a failure leaves the earlier ones already in the key.
    for (const RecordValue& value : values) {
        NTSTATUS status = record.SetValue(value.name, value.type, value.data.data(),
                                          static_cast<ULONG>(value.data.size()));
        if (status != STATUS_SUCCESS)
            throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    }
}

bool RecordReadsBack(const CNtRegKey& record, const std::vector<RecordValue>& values)
{
    CNtRegValue read;
    for (const RecordValue& value : values) {
        // A value fails when it is missing or differs in type, size or bytes; memcmp is skipped
        // for empty data, whose pointer may be null.
        if (record.QueryValue(value.name, read) != STATUS_SUCCESS || read.GetType() != value.type ||
            read.GetDataSize() != value.data.size() ||
            (!value.data.empty() && std::memcmp(read.GetData(), value.data.data(), value.data.size()) != 0))
            return false;
    }
    return true;
}

CRecordValues::CRecordValues(const CNtRegKey& key)
{
    CNtRegValue value;
    for (ULONG index = 0;; ++index) {
        NTSTATUS status = key.EnumValue(index, value);
        if (status == STATUS_NO_MORE_ENTRIES)
            break;
        if (status != STATUS_SUCCESS)
            throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
        std::wstring name(value.GetName());
        // The map key is lower case for case-insensitive lookup, while the stored RecordValue
        // keeps the name as enumerated.
        m_values[ToLower(name)] = BinaryValue(name, value.GetType(), BytesOf(value.GetData(), value.GetDataSize()));
    }
}

const RecordValue* CRecordValues::Find(std::wstring_view name) const
{
    auto found = m_values.find(ToLower(name));
    return found == m_values.end() ? nullptr : &found->second;
}

bool CRecordValues::Has(std::wstring_view name) const
{
    return Find(name) != nullptr;
}

std::wstring CRecordValues::Text(std::wstring_view name) const
{
    const RecordValue* value = Find(name);
    // Any type is read as text, so a REG_DWORD value yields its bytes as characters; a missing
    // value gives an empty string.
    return value ? TextOfData(value->data) : std::wstring();
}

DWORD CRecordValues::Dword(std::wstring_view name, DWORD fallback) const
{
    const RecordValue* value = Find(name);
    // Only a four-byte REG_DWORD counts; anything else returns fallback.
    if (!value || value->type != REG_DWORD || value->data.size() != sizeof(DWORD))
        return fallback;
    DWORD number = 0;
    std::memcpy(&number, value->data.data(), sizeof number);
    return number;
}

SYSTEMTIME CRecordValues::Time() const
{
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(Dword(L"YEAR", 0));
    time.wMonth = static_cast<WORD>(Dword(L"MONTH", 0));
    time.wDay = static_cast<WORD>(Dword(L"DAY", 0));
    time.wHour = static_cast<WORD>(Dword(L"HOUR", 0));
    time.wMinute = static_cast<WORD>(Dword(L"MINUTE", 0));
    time.wSecond = static_cast<WORD>(Dword(L"SECOND", 0));
    FILETIME check{};
    if (!::SystemTimeToFileTime(&time, &check))
        return SYSTEMTIME{};
    return time;
}

std::wstring TextOfData(const std::vector<BYTE>& data)
{
    // Rounds the byte count up to whole characters, zero-filled: 5 bytes give 3 characters, the
    // fifth byte landing in the low byte of the third on this little-endian platform.
    std::wstring text((data.size() + 1) / sizeof(wchar_t), L'\0');
    if (!data.empty())
        std::memcpy(text.data(), data.data(), data.size());
    // Cuts at the first NUL, dropping the terminator and anything after it; data without a NUL
    // keeps every character.
    size_t nul = text.find(L'\0');
    if (nul != std::wstring::npos)
        text.resize(nul);
    return text;
}

bool IsStringType(ULONG type) noexcept
{
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

std::wstring RecordBaseName(std::wstring_view name)
{
    if (name.find(L'\0') != std::wstring_view::npos)
        throw CMessageException(L"a name holding a NUL character cannot be recorded");
    if (name.empty())
        return L"(Default)";
    std::wstring base(name);
    for (wchar_t& c : base)
        if (c == L'\\')
            c = L'^';
    return base;
}

std::wstring UniqueRecordName(std::wstring_view folder, const std::wstring& base)
{
    CNtRegKey store;
    // The folder is opened once for reading; a missing store or folder is not an error, since no
    // name can collide yet.
    NTSTATUS status = OpenStartupKey(HKEY_LOCAL_MACHINE, std::wstring(kStartupStorePath) + L"\\" + std::wstring(folder),
                                     KEY_READ, store);
    const bool storeExists = status == STATUS_SUCCESS;
    if (!storeExists && status != STATUS_OBJECT_NAME_NOT_FOUND)
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    // Tries base, base1, base2 and so on until a name is free: with "app" and "app1" present,
    // "app2" is returned. The loop ends only by returning or throwing.
    for (unsigned counter = 0;; ++counter) {
        const std::wstring suffix = counter == 0 ? std::wstring() : std::to_wstring(counter);
        // Room for the suffix is taken from the base, so a 255-character base with counter 1 keeps
        // 254 characters plus "1".
        std::wstring name = base.substr(0, kMaxKeyNameChars - suffix.size());
        if (name.size() < base.size() && IS_HIGH_SURROGATE(name.back()))
            name.pop_back(); // never half a character
        name += suffix;
        if (!storeExists)
            return name;
        CNtRegKey probe;
        // Any open failure other than not-found, access denied included, throws instead of
        // treating the name as free.
        status = probe.Open(store.Handle(), name, KEY_READ | kStartupView);
        if (status == STATUS_OBJECT_NAME_NOT_FOUND)
            return name;
        if (status != STATUS_SUCCESS)
            throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    }
}

std::wstring CurrentUserSid()
{
    const std::wstring path = RootNativePath(HKEY_CURRENT_USER);
    // Takes the text after the last backslash of the HKCU native path; without a backslash, npos +
    // 1 wraps to 0 and the whole path is returned.
    return path.substr(path.find_last_of(L'\\') + 1);
}

StartupApprovedState DecodeStartupApproved(ULONG type, const BYTE* data, ULONG size)
{
    StartupApprovedState state;
    if (type != REG_BINARY || size < 1 || !(data[0] & 1))
        return state;
    state.disabled = true;
    // Bytes 4 to 11 become since only when at least 12 bytes exist; a shorter disabled value keeps
    // since at zero.
    if (size >= 12)
        std::memcpy(&state.since, data + 4, sizeof state.since);
    return state;
}

StartupApprovedState ReadStartupApproved(StartupSource source, std::wstring_view name)
{
    HKEY root = HKEY_CURRENT_USER;
    const wchar_t* list = nullptr;
    // Each source maps to a list subkey of StartupApproved under its root; RunOnce and Foreign
    // sources have no list and read as enabled.
    switch (source) {
    case StartupSource::UserRun:
        list = L"Run";
        break;
    case StartupSource::MachineRun:
        root = HKEY_LOCAL_MACHINE;
        list = L"Run";
        break;
    case StartupSource::Machine32Run:
        root = HKEY_LOCAL_MACHINE;
        list = L"Run32";
        break;
    case StartupSource::UserFolder:
        list = L"StartupFolder";
        break;
    case StartupSource::CommonFolder:
        root = HKEY_LOCAL_MACHINE;
        list = L"StartupFolder";
        break;
    default:
        return {};
    }
    CNtRegKey key;
    CNtRegValue value;
    // A missing list key or value, or any other open or query failure, reads as enabled.
    if (OpenStartupKey(root, std::wstring(kApprovedPath) + list, KEY_QUERY_VALUE, key) != STATUS_SUCCESS ||
        key.QueryValue(name, value) != STATUS_SUCCESS)
        return {};
    return DecodeStartupApproved(value.GetType(), value.GetData(), value.GetDataSize());
}
