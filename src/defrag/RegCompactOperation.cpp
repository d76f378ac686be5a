/*
 * Builds the list of loaded hives from the machine's hivelist key, saves each hive into a
 * temporary compact copy, and asks the system to swap accepted copies in at the next start,
 * recording each swap in the OldHives index. EnableCompactPrivileges must come first: the HiveList
 * it returns keeps the backup, restore and security privileges on until it is destroyed.
 * LoadHiveList then fills that list, CCompactHiveThread saves every entry, and CommitHives (or
 * CCommitHivesThread) passes each sound copy to RegReplaceKeyW. RebootAfterCommit restarts the
 * machine when something was replaced. RestoreOldHive uses the same steps in reverse, putting a
 * recorded previous file back in place.
 */
#include "defrag/RegCompactOperation.h"
#include "base/FileSystem.h"
#include "base/Text.h"
#include "defrag/CompactSystemApi.h"
#include "defrag/HiveFile.h"
#include "defrag/OldHivesIndex.h"
#include "base/LoggingExceptions.h"
#include "registry/RegKeyStaticIterator.h"
#include "registry/RegStringIterator.h"
#include <shlobj.h>
#include <shlwapi.h>

namespace {

// Enabled together by EnableCompactPrivileges and disabled together by DisableCompactPrivileges.
// Backup and restore cover opening keys with REG_OPTION_BACKUP_RESTORE, saving them and replacing
// them; the security privilege lets ReadFileSecurity include the SACL.
const wchar_t* const kCompactPrivileges[] = {SE_BACKUP_NAME, SE_RESTORE_NAME, SE_SECURITY_NAME};
constexpr wchar_t kHiveListKey[] = L"SYSTEM\\CurrentControlSet\\Control\\hivelist";
constexpr DWORD kHiveSecurityInformation = 0xF000001F; // owner, group, DACL, SACL, label, protection
// EWX_FORCEIFHUNG closes applications that do not answer, so a hung program cannot hold up the
// restart.
constexpr UINT kRestartFlags = EWX_REBOOT | EWX_FORCEIFHUNG;
constexpr DWORD kRestartReason =
    SHTDN_REASON_FLAG_PLANNED | SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_MAINTENANCE;

// Returns an empty handle on failure and makes no other call, so EnableCompactPrivileges can read
// GetLastError straight afterwards.
UniqueHandle OpenOwnToken()
{
    UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put()))
        return UniqueHandle();
    return token;
}

// 0 when done, else the error of the first adjusting call that failed. A
// successful call that assigned nothing (ERROR_NOT_ALL_ASSIGNED) is a
// failure: the saves would then fail one by one.
DWORD SetPrivilege(HANDLE token, const wchar_t* name, DWORD attributes)
{
    TOKEN_PRIVILEGES privileges{};
    if (!::LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid))
        return 0; // unknown on this system: nothing to hold
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = attributes;
    ::SetLastError(ERROR_SUCCESS);
    // AdjustTokenPrivileges reports success even when it assigned nothing and signals that only
    // through the last error, so the error is cleared first to keep a stale value from being read
    // as ERROR_NOT_ALL_ASSIGNED.
    if (!CompactSystem().AdjustTokenPrivileges(token, FALSE, &privileges, sizeof privileges, nullptr, nullptr))
        return ::GetLastError();
    return ::GetLastError() == ERROR_NOT_ALL_ASSIGNED ? ERROR_NOT_ALL_ASSIGNED : 0;
}

// Best effort: every result is ignored, and nothing happens without a token.
void DisableCompactPrivileges()
{
    UniqueHandle token = OpenOwnToken();
    if (!token)
        return;
    for (const wchar_t* name : kCompactPrivileges)
        SetPrivilege(token.get(), name, 0);
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::vector<std::wstring> LogicalDrives()
{
    // The result is a run of null-terminated roots such as "C:\", followed by a final null.
    std::wstring buffer(1023, L'\0');
    for (;;) {
        const DWORD n = ::GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (n == 0)
            return {};
        // When the strings fit, n is their length without the final null; otherwise n is the size
        // needed. For example, "C:\", "D:\" and "E:\" give n = 12, and the buffer is cut to 12.
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(n + 1); // the drives changed between the two calls: ask again
    }
    std::vector<std::wstring> drives;
    // Splits at each null and skips empty pieces, so a buffer of "C:\" + null + "D:\" gives "C:\"
    // and "D:\".
    for (size_t start = 0; start < buffer.size();) {
        size_t end = buffer.find(L'\0', start);
        if (end == std::wstring::npos)
            end = buffer.size();
        if (end > start)
            drives.push_back(buffer.substr(start, end - start));
        start = end + 1;
    }
    return drives;
}

// The first device name of a drive ("C:"), or empty.
std::wstring DosDeviceOf(const std::wstring& drive)
{
    // Tries buffers of MAX_PATH, 2, 4 and 8 times MAX_PATH characters. Only the first name of the
    // returned multi-string is kept, through c_str.
    for (size_t size = MAX_PATH; size <= 8 * MAX_PATH; size *= 2) {
        std::wstring target(size, L'\0');
        if (::QueryDosDeviceW(drive.c_str(), target.data(), static_cast<DWORD>(size)))
            return target.c_str();
    }
    return {};
}

// Fills Win32File or sets Unmapped for a hive file that is no usable path.
void MapDevicePath(HiveEntry& entry)
{
    // Roots arrive as "C:\"; trailing backslashes are removed and a colon is added if missing, so
    // QueryDosDeviceW receives "C:".
    for (std::wstring drive : LogicalDrives()) {
        while (!drive.empty() && drive.back() == L'\\')
            drive.pop_back();
        if (drive.size() < 2 || drive.back() != L':')
            drive += L':';
        const std::wstring device = DosDeviceOf(drive);
        // Case-insensitive prefix match. With device "\Device\HarddiskVolume3", the file
        // "\Device\HarddiskVolume3\Windows\config\SOFTWARE" becomes "C:\Windows\config\SOFTWARE".
        if (!device.empty() && StartsWithNoCase(entry.HiveFile, device)) {
            entry.Win32File = drive + entry.HiveFile.substr(device.size());
            return;
        }
    }
    entry.Unmapped = true;
}

// "\REGISTRY\MACHINE\SOFTWARE" becomes HKEY_LOCAL_MACHINE with subkey "SOFTWARE". Device mapping
// runs only when the named file cannot be found as it is; otherwise Win32File stays empty.
std::unique_ptr<HiveEntry> BuildEntry(const std::wstring& name, const std::wstring& file, std::wstring oldHiveFile)
{
    static const struct {
        std::wstring_view prefix;
        HKEY root;
    } kRoots[] = {{L"\\registry\\machine\\", HKEY_LOCAL_MACHINE}, {L"\\registry\\user\\", HKEY_USERS}};
    auto entry = std::make_unique<HiveEntry>();
    entry->HiveFile = file;
    entry->OldHiveFile = std::move(oldHiveFile);
    for (const auto& root : kRoots) {
        if (StartsWithNoCase(name, root.prefix)) {
            entry->Root = root.root;
            entry->SubKey = name.substr(root.prefix.size());
            break;
        }
    }
    // No prefix matched. LoadHiveList catches this, logs it and leaves the hive out.
    if (!entry->Root)
        throw CBaseLoggingException(FormatText(L"Unable to map root key for registry path %ls", name.c_str()));
    if (!::PathFileExistsW(file.c_str()))
        MapDevicePath(*entry);
    return entry;
}

void CreateOldHivesFolder(const std::wstring& folder)
{
    // Creates any missing parent folders too. A folder that already exists is accepted.
    const int result = ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (result != ERROR_SUCCESS && result != ERROR_FILE_EXISTS && result != ERROR_ALREADY_EXISTS)
        throw CErrorCodeException(static_cast<DWORD>(result), ERRKIND_WIN32, L"creating the OldHives directory");
}

std::vector<uint8_t> ReadFileSecurity(const std::wstring& file)
{
    // The first call only asks for the size. A needed size of 0 means the query failed, and the
    // save then falls back to default security.
    DWORD needed = 0;
    ::GetFileSecurityW(file.c_str(), kHiveSecurityInformation, nullptr, 0, &needed);
    if (needed == 0)
        return {};
    std::vector<uint8_t> descriptor(needed);
    if (!::GetFileSecurityW(file.c_str(), kHiveSecurityInformation, descriptor.data(), needed, &needed) ||
        !::IsValidSecurityDescriptor(descriptor.data()))
        return {};
    return descriptor;
}

uint64_t FileSizeWithoutOpening(const std::wstring& file)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (file.empty() || !::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data))
        return 0;
    // Joins the two 32-bit halves of the size.
    return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

std::wstring VolumeOf(const std::wstring& path)
{
    wchar_t volume[MAX_PATH + 1] = {};
    // Gives the volume root, such as "C:\". On failure the result is empty, which makes
    // OnOneVolume fail.
    if (!::GetVolumePathNameW(path.c_str(), volume, MAX_PATH))
        return {};
    return volume;
}

std::wstring RootName(HKEY root)
{
    return root == HKEY_USERS ? L"HKEY_USERS" : L"HKEY_LOCAL_MACHINE";
}

// "HKEY_USERS\S-1-5-..." -> root and subkey; false for any other root.
bool SplitHiveKey(const std::wstring& key, HKEY& root, std::wstring& subKey)
{
    // The key needs at least one character after the backslash, so "HKEY_USERS\" on its own is
    // rejected.
    for (HKEY candidate : {HKEY_LOCAL_MACHINE, HKEY_USERS}) {
        const std::wstring prefix = RootName(candidate) + L"\\";
        if (key.size() > prefix.size() && StartsWithNoCase(key, prefix)) {
            root = candidate;
            subKey = key.substr(prefix.size());
            return true;
        }
    }
    return false;
}

// Every path must resolve to a volume, and all volumes must match ignoring case. An empty list
// counts as true.
bool OnOneVolume(std::initializer_list<std::wstring> paths)
{
    std::wstring first;
    for (const std::wstring& path : paths) {
        const std::wstring volume = VolumeOf(path);
        if (volume.empty() || (!first.empty() && !EqualsNoCase(volume, first)))
            return false;
        first = volume;
    }
    return true;
}

std::wstring FolderOf(const std::wstring& file)
{
    // Keeps the trailing backslash. A name with no backslash gives npos + 1, which wraps to 0, so
    // the result is empty.
    return file.substr(0, file.rfind(L'\\') + 1);
}

std::wstring LocalTimeText()
{
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return FormatText(L"%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

// The entry's old-file name, or a fresh one when the name was taken since
// the list was read.
void EnsureFreshOldHiveName(HiveEntry& entry, const HiveList& list, const std::wstring& folder)
{
    // Re-read at commit time, because the index and folder may have gained names since
    // LoadHiveList assigned this one.
    const std::vector<OldHiveRecord> index = ReadOldHivesIndex(folder);
    auto taken = [&](const std::wstring& name) {
        if (::PathFileExistsW(name.c_str()))
            return true;
        for (const OldHiveRecord& record : index)
            if (EqualsNoCase(record.OldHiveFile, name))
                return true;
        return false;
    };
    // Keeps the name chosen at load time unless a file or an index line now uses it.
    if (!taken(entry.OldHiveFile))
        return;
    int number = 0;
    for (;;) {
        std::wstring name = TakeOldHiveFileName(folder, number, index);
        bool inList = false;
        for (const auto& other : list.Entries)
            inList = inList || (other.get() != &entry && EqualsNoCase(other->OldHiveFile, name));
        if (!inList) {
            entry.OldHiveFile = std::move(name);
            return;
        }
    }
}

int OldHiveId(const std::wstring& oldHiveFile)
{
    // Parses the number after the eight-character marker. "...\OldHive_12.dat" gives 12, because
    // _wtoi stops at the dot; a name without the marker gives -1.
    const size_t start = oldHiveFile.rfind(L"OldHive_");
    return start == std::wstring::npos ? -1 : _wtoi(oldHiveFile.c_str() + start + 8);
}

} // namespace

HiveEntry::~HiveEntry()
{
    // A committed copy must stay for the system to take at the next start. Any other copy is
    // deleted here, so a failed or refused entry leaves no file behind.
    if (!Replaced && !CompactedFile.empty())
        ::DeleteFileW(CompactedFile.c_str());
}

HiveList::~HiveList()
{
    // Clearing first runs every entry's destructor while the privileges are still on. Without it,
    // members would be destroyed only after this body had already disabled them.
    Entries.clear();
    DisableCompactPrivileges();
}

std::unique_ptr<HiveList> CRegCompactOperation::EnableCompactPrivileges()
{
    static const wchar_t kText[] = L"Unable to gain backup/restore privileges for registry defragmentation.";
    UniqueHandle token = OpenOwnToken();
    if (!token)
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32, kText);
    for (const wchar_t* name : kCompactPrivileges) {
        // A nonzero result is the first failure. Privileges already enabled are switched back off
        // before throwing.
        if (const DWORD error = SetPrivilege(token.get(), name, SE_PRIVILEGE_ENABLED)) {
            DisableCompactPrivileges(); // without a list nothing may stay enabled
            throw CErrorCodeException(error, ERRKIND_WIN32, kText);
        }
    }
    return std::make_unique<HiveList>();
}

void CRegCompactOperation::LoadHiveList(HiveList& list, CLogBatch* batch, const std::wstring& oldHivesFolder)
{
    LogBatchPtr keyBatch = CreateLogBatch(batch, L"HKLM\\SYSTEM\\CurrentControlSet\\Control\\hivelist");
    auto key = std::make_unique<CRegKeyStaticIteratorWithRoot>(HKEY_LOCAL_MACHINE, kHiveListKey, nullptr, keyBatch,
                                                               KEY_READ);
    // Reads the hivelist values: each value name is the registry path of a hive, and its text is
    // the file.
    CRegStringIterator values(key.release(), true, CreateLogBatch(keyBatch.get(), L"values"));
    // The folder must exist before the index is read and names are taken in it.
    CreateOldHivesFolder(oldHivesFolder);
    const std::vector<OldHiveRecord> index = ReadOldHivesIndex(oldHivesFolder);
    // Shared across the loop so each hive gets a distinct old name. The number moves past every
    // name handed out.
    int number = 0;
    for (int step = values.Advance(); step != kStepDone; step = values.Advance()) {
        if (step != kStepItem)
            continue;
        const std::wstring& name = values.GetName();
        const std::wstring& file = values.GetText();
        if (name.empty() || file.empty())
            continue; // a hive without a file
        // Taken before BuildEntry. If BuildEntry throws, that number stays spent.
        std::wstring oldHiveFile = TakeOldHiveFileName(oldHivesFolder, number, index);
        try {
            list.Entries.push_back(BuildEntry(name, file, std::move(oldHiveFile)));
        } catch (const CBaseLoggingException& e) {
            LogExceptionToBatch(batch, e, L"While initializing hive information");
        }
    }
}

void CRegCompactOperation::CompactHive(HiveEntry& entry)
{
    // Gives the copy the hive file's own security. With no descriptor, the save uses default
    // security.
    std::vector<uint8_t> descriptor = ReadFileSecurity(entry.DisplayFile());
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.data(), FALSE};
    LPSECURITY_ATTRIBUTES security = descriptor.empty() ? nullptr : &attributes;
    // Set before the save so the failure path below can delete whatever the save left behind.
    entry.CompactedFile = MakeUniqueTempFileName();
    UniqueRegKey key;
    // REG_OPTION_BACKUP_RESTORE opens the key through the backup and restore privileges rather
    // than the key's own access rights.
    LSTATUS status = ::RegCreateKeyExW(entry.Root, entry.SubKey.c_str(), 0, nullptr, REG_OPTION_BACKUP_RESTORE,
                                       KEY_READ | KEY_WRITE, nullptr, key.put(), nullptr);
    if (status == ERROR_SUCCESS)
        status = CompactSystem().RegSaveKeyExW(key.get(), entry.CompactedFile.c_str(), security, REG_LATEST_FORMAT);
    // Only a descriptor rejected as malformed or of unknown revision triggers the retry; any other
    // error goes straight to the failure path.
    if (security && (status == ERROR_UNKNOWN_REVISION || status == ERROR_INVALID_SECURITY_DESCR)) {
        // The hive file's own security is a courtesy to the copy; a descriptor
        // the save refuses (Wine refuses every one) must not cost the copy.
        ::DeleteFileW(entry.CompactedFile.c_str());
        status = CompactSystem().RegSaveKeyExW(key.get(), entry.CompactedFile.c_str(), nullptr, REG_LATEST_FORMAT);
    }
    // Closes the key before any throw or return.
    key.reset();
    // Clearing the name means the destructor, CommitRefusal and CommitHives all treat this entry
    // as having no copy.
    if (status != ERROR_SUCCESS) {
        ::DeleteFileW(entry.CompactedFile.c_str());
        entry.CompactedFile.clear();
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_WIN32, L"While attempting to compact registry hive");
    }
}

uint64_t CRegCompactOperation::GetHiveFileSize(const HiveEntry& entry)
{
    // A hive that no drive maps has no path to measure, so it reports 0.
    return entry.Unmapped ? 0 : FileSizeWithoutOpening(entry.DisplayFile());
}

uint64_t CRegCompactOperation::GetCompactedSize(const HiveEntry& entry)
{
    return entry.Unmapped ? 0 : FileSizeWithoutOpening(entry.CompactedFile);
}

std::wstring CRegCompactOperation::CommitRefusal(const HiveEntry& entry)
{
    // Checks run in this order and the first failing one gives the reason, so a missing copy is
    // reported before any other problem.
    if (entry.CompactedFile.empty() || !::PathFileExistsW(entry.CompactedFile.c_str()))
        return L"no compacted copy";
    if (entry.Unmapped)
        return L"its file is on no drive";
    if (EqualsNoCase(entry.SubKey, L"BCD00000000"))
        return L"the boot configuration hive is never replaced";
    const HiveCheckResult copy = CheckHiveFile(entry.CompactedFile);
    if (!copy.Valid())
        return L"the compacted copy is not a sound hive: " + copy.reason;
    if (copy.facts.minorVersion == 6)
        return L"a differencing hive is never replaced";
    if (!OnOneVolume({entry.DisplayFile(), entry.CompactedFile, FolderOf(entry.OldHiveFile)}))
        return L"the copy, the hive and the old file are not on one volume";
    return {};
}

size_t CRegCompactOperation::CommitHives(HiveList& list, CLogBatch* batch, const std::wstring& oldHivesFolder)
{
    size_t replaced = 0;
    // Entries without a copy are skipped without logging. Refused entries are logged with the
    // reason.
    for (const auto& entry : list.Entries) {
        if (entry->CompactedFile.empty() || !::PathFileExistsW(entry->CompactedFile.c_str()))
            continue;
        const std::wstring key = RootName(entry->Root) + L"\\" + entry->SubKey;
        if (const std::wstring refusal = CommitRefusal(*entry); !refusal.empty()) {
            LogFailure(batch, FormatText(L"Not committing %ls (%ls)", key.c_str(), refusal.c_str()));
            continue;
        }
        // The old name is checked again right before the call, since another commit or restore may
        // have used it.
        EnsureFreshOldHiveName(*entry, list, oldHivesFolder);
        const LSTATUS status = CompactSystem().RegReplaceKeyW(entry->Root, entry->SubKey.c_str(),
                                                              entry->CompactedFile.c_str(), entry->OldHiveFile.c_str());
        // The entry stays unreplaced, so its destructor deletes the copy.
        if (status != ERROR_SUCCESS) {
            LogExceptionToBatch(batch,
                                CErrorCodeException(static_cast<DWORD>(status), ERRKIND_WIN32,
                                                    L"While attempting to issue a RegReplaceKey call"),
                                L"While committing compacted hive");
            continue;
        }
        // Marked before the index write. A failed append is only logged, and the copy is still
        // kept and counted.
        entry->Replaced = true;
        ++replaced;
        try {
            AppendOldHivesIndex(oldHivesFolder, {OldHiveId(entry->OldHiveFile), LocalTimeText(), key,
                                                 entry->DisplayFile(), entry->OldHiveFile});
        } catch (const CBaseLoggingException& e) {
            LogExceptionToBatch(batch, e, L"While recording the replaced hive");
        }
    }
    return replaced;
}

OldHiveRecord CRegCompactOperation::RestoreOldHive(int id, const std::wstring& oldHivesFolder)
{
    const std::vector<OldHiveRecord> index = ReadOldHivesIndex(oldHivesFolder);
    const OldHiveRecord* found = nullptr;
    // The loop does not stop at a match, so the last line with this id is used when the index
    // holds several.
    for (const OldHiveRecord& record : index)
        if (record.Id == id)
            found = &record;
    if (!found)
        throw CMessageException(FormatText(L"No replaced hive has the number %d.", id));
    HKEY root = nullptr;
    std::wstring subKey;
    if (!SplitHiveKey(found->Key, root, subKey))
        throw CMessageException(L"The index names no hive key for number " + std::to_wstring(id) + L".");
    // The previous file is checked before any privilege is enabled or any copy is made.
    const HiveCheckResult old = CheckHiveFile(found->OldHiveFile);
    if (!old.Valid())
        throw CMessageException(FormatText(L"The previous file %ls cannot be used: %ls", found->OldHiveFile.c_str(),
                                           old.reason.c_str()));
    // Declared before restored, so restored is destroyed first (deleting an unaccepted copy) and
    // only then are the privileges disabled.
    std::unique_ptr<HiveList> privileges = EnableCompactPrivileges();
    HiveEntry restored; // owns the copy until the system accepted it
    restored.Root = root;
    restored.SubKey = subKey;
    restored.HiveFile = found->HiveFile;
    restored.CompactedFile = MakeUniqueTempFileName();
    // Fails if the temporary name already exists. The name is cleared on failure so the destructor
    // does not delete a file this call did not create.
    if (!::CopyFileW(found->OldHiveFile.c_str(), restored.CompactedFile.c_str(), TRUE)) {
        const DWORD error = ::GetLastError();
        restored.CompactedFile.clear();
        throw CErrorCodeException(error, ERRKIND_WIN32, L"copying the previous hive file");
    }
    int number = 0;
    // Numbers are searched from 0 against the index read at the start.
    restored.OldHiveFile = TakeOldHiveFileName(oldHivesFolder, number, index);
    // Throwing here lets restored's destructor delete the copy, since Replaced is still false.
    if (!OnOneVolume({restored.HiveFile, restored.CompactedFile, oldHivesFolder}))
        throw CMessageException(L"The hive, its copy and the OldHives folder are not on one volume.");
    const LSTATUS status = CompactSystem().RegReplaceKeyW(root, subKey.c_str(), restored.CompactedFile.c_str(),
                                                          restored.OldHiveFile.c_str());
    if (status != ERROR_SUCCESS)
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_WIN32,
                                  L"While attempting to issue a RegReplaceKey call");
    restored.Replaced = true;
    // This runs after the system accepted the copy. If it throws, the swap still happens at the
    // next start and the copy is kept, but the index gets no line for it.
    AppendOldHivesIndex(oldHivesFolder, {OldHiveId(restored.OldHiveFile), LocalTimeText(), found->Key,
                                         found->HiveFile, restored.OldHiveFile});
    // Returns the index line of the file being put back.
    return *found;
}

bool CRegCompactOperation::RebootAfterCommit(const HiveList& list)
{
    bool anyReplaced = false;
    for (const auto& entry : list.Entries)
        anyReplaced = anyReplaced || entry->Replaced;
    if (!anyReplaced)
        return false;
    // Best effort: ExitWindowsEx itself reports a missing shutdown privilege.
    if (UniqueHandle token = OpenOwnToken())
        SetPrivilege(token.get(), SE_SHUTDOWN_NAME, SE_PRIVILEGE_ENABLED); // the restart itself reports a refusal
    // True only means the request was accepted, not that the restart has happened.
    return CompactSystem().ExitWindowsEx(kRestartFlags, kRestartReason) != FALSE;
}

CRegCompactOperation::CCompactHiveThread::CCompactHiveThread(CLogBatch* batch, HiveList& list,
                                                             CCompactHiveNotify* notify)
    : m_batch(batch), m_list(list), m_notify(notify)
{
}

CRegCompactOperation::CCompactHiveThread::~CCompactHiveThread() = default;

DWORD CRegCompactOperation::CCompactHiveThread::Run()
{
    if (m_notify)
        m_notify->Started(m_list);
    Post(UM_COMPACT_STARTED, 0, 0);
    size_t compacted = 0;
    try {
        for (size_t i = 0; i < m_list.Entries.size(); ++i) {
            // Checked only between hives, so a save already under way always finishes.
            if (m_notify && m_notify->Canceled.load())
                break;
            HiveEntry& entry = *m_list.Entries[i];
            if (m_notify)
                m_notify->BeforeHive(m_list, i, entry);
            Post(UM_COMPACT_HIVE_BEGIN, i, 0);
            bool saved = false;
            try {
                CompactHive(entry);
                saved = true;
                ++compacted;
            } catch (const CBaseLoggingException& e) {
                LogExceptionToBatch(m_batch.get(), e);
            }
            if (m_notify)
                m_notify->AfterHive(m_list, i, entry);
            // The hive's index travels in wParam, and lParam is 1 when the save succeeded.
            Post(UM_COMPACT_HIVE_END, i, saved ? 1 : 0);
        }
    } catch (...) {
        // Not a per-hive failure (no temporary name is left): the run ends here.
        LogCaughtException(m_batch.get(), L"CCompactHiveThread::Run");
        throw;
    }
    // Also reached after a cancel, with the count of hives saved before it.
    if (m_notify)
        m_notify->Ended(m_list, compacted);
    return 0;
}

CRegCompactOperation::CCommitHivesThread::CCommitHivesThread(CLogBatch* parent, HiveList& list,
                                                             std::wstring oldHivesFolder)
    : m_batch(CreateLogBatch(parent, L"Committing Registry Changes")), m_list(list),
      m_oldHivesFolder(std::move(oldHivesFolder))
{
}

DWORD CRegCompactOperation::CCommitHivesThread::Run()
{
    // The replaced count becomes the thread's exit value.
    return static_cast<DWORD>(CommitHives(m_list, m_batch.get(), m_oldHivesFolder));
}
