#pragma once
// The backup taken before each repair: every key and value is written to a
// registry export file before it is deleted, and files are moved into a
// folder of the backup with a list of where they came from. Without a
// begun backup the same primitives delete without exporting.
#include "backup/RegFile.h"
#include "logs/DebuggingLog.h"
#include "base/ResultPair.h"
#include <functional>
#include <string>
#include <string_view>

class BackupSet {
public:
    // Makes the writer of the registry file (tests replace it to make
    // writing fail); throws CErrorCodeException (Win32) when it cannot.
    using RegFileFactory = std::function<TRefPtr<IRegFile>(const std::wstring& fileName)>;

    enum State : int {
        kNotBegun = -2,   // before BeginBackup, or no move folder
        kNoMoveList = -1, // move folder made, move list not opened
        // 0 and above: the number of files moved
    };

    // Backups go to DefaultBackupFolder().
    BackupSet();
    // Backups go to folder (created when missing).
    explicit BackupSet(std::wstring folder, RegFileFactory factory = {});
    ~BackupSet();
    BackupSet(const BackupSet&) = delete;
    BackupSet& operator=(const BackupSet&) = delete;

    // Names the set after the current time, creates its move folder (which
    // must not exist yet), its move list and its registry file. False when
    // files cannot be backed up (then nothing may be repaired). Throws
    // CErrorCodeException (Win32) when the registry file cannot be created.
    bool BeginBackup();
    // Writes the key, all its subkeys and all their values to the registry
    // file, all or nothing.
    ResultPair ExportKey(std::wstring_view keyPath, CLogBatch* parent);
    // Deletes a key with all its subkeys, exporting it first when there is a
    // registry file; nothing is deleted when the export fails.
    ResultPair DeleteSection(std::wstring_view keyPath, CLogBatch* parent);
    // Deletes one value, exporting it first when there is a registry file;
    // nothing is deleted when the export fails.
    ResultPair DeleteRegistryValue(std::wstring_view keyPath, std::wstring_view valueName, CLogBatch* parent);
    // Moves a file into the move folder, recording it in the move list first.
    ResultPair MoveFileToBackup(std::wstring_view filePath);
    // Writes the queued failed-list removals, closes the files and removes
    // what holds nothing. Runs once; the destructor runs it when needed.
    void EndBackup();

    int State() const noexcept { return m_state; }
    bool HasRegFile() const noexcept { return static_cast<bool>(m_regFile); }
    const std::wstring& Folder() const noexcept { return m_folder; }
    const std::wstring& Name() const noexcept { return m_name; }
    std::wstring RegFilePath() const;
    std::wstring MoveListPath() const;
    std::wstring MoveFolder() const;

private:
    void CloseMoveList() noexcept;

    std::wstring m_folder;
    RegFileFactory m_factory;
    std::wstring m_name;
    TRefPtr<IRegFile> m_regFile;
    UniqueHandle m_moveList;
    int m_state = kNotBegun;
    bool m_ended = false;
};

// "Backup_%B_%d_%y_%H_%M_%S" of a local time (English month names).
std::wstring BackupNameForTime(const SYSTEMTIME& time);

// The process-wide queue of failed-list removals: values that restoring the
// current backup must delete (the failed-repairs entries of its repair).
// Emptied into the registry file when a backup set with one ends.
void QueueFailedListRemoval(const std::wstring& keyPath, const std::wstring& valueName);

// "Backup" in the data folder (not created here).
std::wstring DefaultBackupFolder();
