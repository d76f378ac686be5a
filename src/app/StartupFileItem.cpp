/*
 * Handles a startup-folder entry. An enabled file is listed from its folder, and a disabled one is
 * rebuilt from its registry record. Disabling moves the file under a unique name into the pss
 * folder of the Windows directory, and enabling moves it back; neither move replaces an existing
 * file. m_command holds what the entry starts: a shortcut's target and arguments, or else the
 * file's own current path, which follows each move. ShortcutCommand reads a .lnk file through a
 * stream.
 */
#include "app/StartupFileItem.h"
#include "base/FileSystem.h"
#include "base/Text.h"
#include "base/UnknownFoundation.h"
#include "base/LoggingExceptions.h"
#include "scanners/ShellLink.h"
#include <shlobj.h>
#include <shlwapi.h>

namespace {

// Without MOVEFILE_REPLACE_EXISTING a move onto an existing path fails; MOVEFILE_COPY_ALLOWED lets
// it cross volumes.
constexpr DWORD kMoveFlags = MOVEFILE_COPY_ALLOWED; // never MOVEFILE_REPLACE_EXISTING

std::wstring FolderOf(const std::wstring& path)
{
    size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring FileNameOf(const std::wstring& path)
{
    size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring WithoutExtension(const std::wstring& name)
{
    size_t dot = name.find_last_of(L'.');
    // A leading dot is not an extension, so ".profile" stays whole.
    return dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
}

bool IsShortcut(const std::wstring& path)
{
    // Requires at least one character before ".lnk".
    return path.size() > 4 && EqualsNoCase(std::wstring_view(path).substr(path.size() - 4), L".lnk");
}

bool FileExists(const std::wstring& path)
{
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    // Unlike PathTaken, a folder of that name does not count.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathTaken(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring BackupFolder()
{
    wchar_t windows[MAX_PATH] = {};
    HRESULT hr = ::SHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, SHGFP_TYPE_CURRENT, windows);
    if (FAILED(hr))
        throw CErrorCodeException(static_cast<DWORD>(hr), ERRKIND_HRESULT);
    std::wstring folder = windows;
    RemoveTrailingBackslash(folder);
    // C:\Windows gives C:\Windows\pss.
    return folder + L"\\pss";
}

void Move(const std::wstring& from, const std::wstring& to)
{
    if (!::MoveFileExW(from.c_str(), to.c_str(), kMoveFlags)) {
        DWORD error = ::GetLastError();
        throw CErrorCodeException(error, ERRKIND_WIN32);
    }
}

} // namespace

std::wstring ShortcutCommand(const std::wstring& path)
{
    if (!IsShortcut(path))
        return {};
    IStream* raw = nullptr;
    if (FAILED(::SHCreateStreamOnFileW(path.c_str(), STGM_READ | STGM_SHARE_DENY_NONE, &raw)) || !raw)
        return {};
    TRefPtr<IStream> stream = TRefPtr<IStream>::Adopt(raw);
    CShellLinkInfo link;
    try {
        ReadShellLink(stream.get(), link);
    } catch (const CException&) {
        return {}; // not a shortcut after all: the file itself is what starts
    }
    std::wstring command = link.Target();
    if (command.empty())
        return {};
    if (command.find(L' ') != std::wstring::npos)
        command = L"\"" + command + L"\"";
    if (!link.arguments.empty())
        command += L" " + link.arguments;
    return command;
}

CStartupManager::FileItem::FileItem(StartupSource source, const std::wstring& folder, const std::wstring& fileName)
    : Item(source, true),
      m_path(folder + L"\\" + fileName),
      m_location(source == StartupSource::CommonFolder ? kCommonFolderLocation : kUserFolderLocation)
{
    m_name = fileName;
    // Refresh throws for a file that is gone, so the item is never built for it.
    Refresh();
}

CStartupManager::FileItem::FileItem(std::wstring recordName, const CRecordValues& record)
    : Item(StartupSource::Foreign, false)
{
    m_recordName = std::move(recordName);
    m_path = record.Text(L"path");
    m_location = record.Text(L"location");
    m_command = record.Text(L"command");
    m_disabledAt = record.Time();
    m_name = FileNameOf(m_path);
    // Compared without case; any other location leaves the source Foreign and sets a refusal that
    // makes Enable throw.
    if (EqualsNoCase(m_location, kUserFolderLocation))
        m_source = StartupSource::UserFolder;
    else if (EqualsNoCase(m_location, kCommonFolderLocation))
        m_source = StartupSource::CommonFolder;
    else
        m_refusal = L"its record names the location \"" + m_location + L"\", which is not a startup folder";
    // Without a folder the file cannot be put back, so the name comes from the record's item value
    // instead.
    if (m_path.empty() || FolderOf(m_path).empty()) {
        m_name = record.Text(L"item");
        m_refusal = L"its record names no full path to put the file back to";
    }

    // "backup" is the folder that received the file, or the moved file itself.
    const std::wstring backup = record.Text(L"backup");
    m_backupExtension = record.Text(L"backupExtension");
    // An existing file is used as it stands. Otherwise backup is a folder: C:\Windows\pss with
    // a.lnk and .Startup gives C:\Windows\pss\a.lnk.Startup.
    if (FileExists(backup)) {
        m_backupPath = backup;
        m_backupFolder = FolderOf(backup);
    } else {
        m_backupFolder = backup;
        RemoveTrailingBackslash(m_backupFolder);
        m_backupPath = m_backupFolder + L"\\" + m_name + m_backupExtension;
    }
    if (m_command.empty())
        m_command = m_backupPath;
    // When the command is not the backup file itself, it is a shortcut's target.
    m_startsTarget = !EqualsNoCase(m_command, m_backupPath);
}

void CStartupManager::FileItem::Refresh()
{
    if (!FileExists(m_path))
        throw CMessageException(L"\"" + m_name + L"\" is no longer in " + GetLocation());
    m_command = ShortcutCommand(m_path);
    m_startsTarget = !m_command.empty();
    if (!m_startsTarget)
        m_command = m_path;
}

void CStartupManager::FileItem::MakeUniqueName()
{
    m_backupFolder = BackupFolder();
    // For a.lnk in .Startup this tries a.lnk.Startup, then a.lnk.Startup1, a.lnk.Startup2 and so
    // on. The extension gets the same number so a record can rebuild the path.
    const std::wstring base = m_backupFolder + L"\\" + m_name + m_location;
    m_backupPath = base;
    m_backupExtension = m_location;
    for (unsigned counter = 1; PathTaken(m_backupPath); ++counter) {
        m_backupPath = base + std::to_wstring(counter);
        m_backupExtension = m_location + std::to_wstring(counter);
    }
    m_recordName = UniqueRecordName(kFileRecordFolder, RecordBaseName(m_path));
}

std::wstring CStartupManager::FileItem::GetRecordKey() const
{
    return std::wstring(kFileRecordFolder) + L"\\" + m_recordName;
}

std::vector<RecordValue> CStartupManager::FileItem::RecordValues() const
{
    // The command is what the file starts: judged by the startup scanner,
    // the moved file itself always exists, a shortcut's program may not.
    std::vector<RecordValue> values = {
        TextValue(L"path", m_path),
        TextValue(L"location", m_location),
        TextValue(L"command", m_startsTarget ? m_command : m_backupPath),
        TextValue(L"item", WithoutExtension(m_name)),
        TextValue(L"backup", m_backupFolder),
        TextValue(L"backupExtension", m_backupExtension),
    };
    AppendTimeValues(m_disabledAt, values);
    return values;
}

void CStartupManager::FileItem::WriteRecord(const CNtRegKey& record) const
{
    WriteRecordValues(record, RecordValues());
}

void CStartupManager::FileItem::Disable()
{
    // The backup folder may not exist yet, and the move does not create it.
    CreateDirectoryPath(m_backupFolder);
    Move(m_path, m_backupPath);
    // A plain file starts from wherever it lies, so its command follows it.
    if (!m_startsTarget)
        m_command = m_backupPath;
}

void CStartupManager::FileItem::Enable()
{
    // Checked first so the user gets a message rather than a bare move error.
    if (PathTaken(m_path))
        throw CMessageException(L"a file named \"" + m_name + L"\" is in " + GetLocation() +
                                L" again; it is left as it is");
    Move(m_backupPath, m_path);
    if (!m_startsTarget)
        m_command = m_path;
}

void CStartupManager::FileItem::UndoEnable()
{
    // Best effort with no throw: Enable's error is what gets reported, and the command changes
    // only if the move worked.
    if (::MoveFileExW(m_path.c_str(), m_backupPath.c_str(), kMoveFlags) && !m_startsTarget)
        m_command = m_backupPath;
}

std::wstring CStartupManager::FileItem::GetLocation() const
{
    return FolderOf(m_path);
}
