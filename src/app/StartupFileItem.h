#pragma once
// A startup entry that is a file (usually a shortcut) in a startup folder;
// disabled, it is moved into the backup folder %windir%\pss.
#include "app/StartupManager.h"

class CStartupManager::FileItem : public CStartupManager::Item {
public:
    // An enabled file of the user's or the all-users startup folder.
    FileItem(StartupSource source, const std::wstring& folder, const std::wstring& fileName);
    // A disabled file from its record (ours or the system configuration tool's).
    FileItem(std::wstring recordName, const CRecordValues& record);

    void MakeUniqueName() override;
    std::wstring GetRecordKey() const override;
    void WriteRecord(const CNtRegKey& record) const override;
    void Enable() override;
    void Disable() override;
    std::wstring GetLocation() const override;

    // Where the disabled file is kept.
    const std::wstring& BackupPath() const noexcept { return m_backupPath; }

protected:
    void Refresh() override;
    void UndoEnable() override;
    std::vector<RecordValue> RecordValues() const override;

private:
    std::wstring m_path;     // where the file starts from
    std::wstring m_location; // ".Startup" or ".CommonStartup"
    std::wstring m_backupFolder;
    std::wstring m_backupExtension;
    std::wstring m_backupPath;
    // A shortcut with a target: the command is what it starts.
    bool m_startsTarget = false;
};

// What a shortcut starts: its target (quoted when it holds a blank) and its
// arguments; empty for a file that is no readable shortcut or has no path.
std::wstring ShortcutCommand(const std::wstring& path);
