#pragma once
// The places programs start from at logon, the records of disabled entries
// in the system configuration tool's store, and Task Manager's switches:
// what the startup manager reads and writes, without the items themselves.
#include "registry/NtRegKey.h"
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Where an entry starts from: the enabled places in load order, then
// records that name a place this program does not enable.
enum class StartupSource : int {
    UserRun,
    UserRunOnce,
    MachineRun,
    MachineRunOnce,
    Machine32Run,
    Machine32RunOnce,
    UserFolder,
    CommonFolder,
    Foreign,
};

// Every key of the startup manager is opened in the 64-bit view, whatever
// the build: the 32-bit Run keys are addressed by their literal path.
constexpr ACCESS_MASK kStartupView = KEY_WOW64_64KEY;

// The Run key of a registry source.
struct RunKeyPlace {
    StartupSource source;
    HKEY root;
    const wchar_t* path; // below the root
};
// The six Run and RunOnce keys, in load order.
const std::vector<RunKeyPlace>& RunKeyPlaces();
const RunKeyPlace* FindRunKeyPlace(StartupSource source);
// The known key a record's "hkey" and "key" name (any case, either root
// form), or nullptr.
const RunKeyPlace* FindRunKeyPlace(std::wstring_view hkey, std::wstring_view key);

// HKLM\SOFTWARE\Microsoft\Shared Tools\MSConfig and its two record folders.
constexpr wchar_t kStartupStorePath[] = L"SOFTWARE\\Microsoft\\Shared Tools\\MSConfig";
constexpr wchar_t kRegRecordFolder[] = L"startupreg";
constexpr wchar_t kFileRecordFolder[] = L"startupfolder";
// The file record "location" of the two startup folders.
constexpr wchar_t kUserFolderLocation[] = L".Startup";
constexpr wchar_t kCommonFolderLocation[] = L".CommonStartup";

// Opens a key below a root in the startup view; the native status.
NTSTATUS OpenStartupKey(HKEY root, std::wstring_view path, ACCESS_MASK access, CNtRegKey& key);
// Creates the key and the missing keys above it (full access, startup
// view). Throws CErrorCodeException (NT status).
void CreateStartupKey(HKEY root, std::wstring_view path, CNtRegKey& key);

// One value of a record as written.
struct RecordValue {
    std::wstring name;
    ULONG type = REG_SZ;
    std::vector<BYTE> data;
};
RecordValue TextValue(std::wstring name, std::wstring_view text);
RecordValue DwordValue(std::wstring name, DWORD number);
RecordValue BinaryValue(std::wstring name, ULONG type, std::vector<BYTE> data);
// YEAR, MONTH, DAY, HOUR, MINUTE, SECOND of the time; a time that is not a
// valid date gives 0, 0, 0, -1, -1, -1.
void AppendTimeValues(const SYSTEMTIME& time, std::vector<RecordValue>& values);

// Writes the values; throws CErrorCodeException (NT status) at the first
// that fails.
void WriteRecordValues(const CNtRegKey& record, const std::vector<RecordValue>& values);
// True when every value reads back with the same type and bytes.
bool RecordReadsBack(const CNtRegKey& record, const std::vector<RecordValue>& values);

// The values of a record key by name (lower case), with their types.
class CRecordValues {
public:
    // Reads every value of the key; throws CErrorCodeException (NT status).
    explicit CRecordValues(const CNtRegKey& key);
    bool Has(std::wstring_view name) const;
    // The text of a value whatever its type (as a command would be read).
    std::wstring Text(std::wstring_view name) const;
    // A REG_DWORD value; fallback when missing or of another type.
    DWORD Dword(std::wstring_view name, DWORD fallback) const;
    const RecordValue* Find(std::wstring_view name) const;
    // The local time the record carries (year 0 when it has none).
    SYSTEMTIME Time() const;

private:
    std::map<std::wstring, RecordValue> m_values;
};

// The text of registry string data: the characters up to the first NUL, a
// trailing odd byte read as the low half of a last character.
std::wstring TextOfData(const std::vector<BYTE>& data);
bool IsStringType(ULONG type) noexcept;

// The record subkey name for an entry name: "\" becomes "^" (a backslash
// would make nested keys), an empty name "(Default)". Throws
// CMessageException for a name holding a NUL, which no key name can carry.
std::wstring RecordBaseName(std::wstring_view name);
// The first of base, base1, base2, ... (each cut to the 255 characters of a
// key name) that is not a subkey of the record folder. Throws
// CErrorCodeException when the store cannot be asked.
std::wstring UniqueRecordName(std::wstring_view folder, const std::wstring& base);

// The current user's SID as text, as HKCU records carry it.
std::wstring CurrentUserSid();

// Task Manager's switch for an entry (Windows 8 and later).
struct StartupApprovedState {
    bool disabled = false;
    // When it was switched off (zero when not known).
    FILETIME since{};
};
// Reads the StartupApproved value of an entry of that source (the value
// name, or the file name with its extension); RunOnce entries have none.
// Never written: the format belongs to the shell.
StartupApprovedState ReadStartupApproved(StartupSource source, std::wstring_view name);
// The state a StartupApproved value of that type and data means: a binary
// value whose first byte has bit 0 set is off.
StartupApprovedState DecodeStartupApproved(ULONG type, const BYTE* data, ULONG size);
