#pragma once
// Restoring and deleting backups, and the rows of the restore page. A
// backup is "<name>.reg" in the backup folder, with its optional move list
// "<name>.bak" and move folder "<name>".
#include "logs/DebuggingLog.h"
#include <functional>
#include <string>
#include <vector>

struct BackupRow {
    std::wstring name;
    FILETIME created{};      // the registry file's creation time; the sort key
    std::wstring createdText; // "%B %d, %Y (%H:%M:%S)" in local time
};

// Every non-empty "*.reg" file of the folder (folders skipped), named by its
// file name up to the first period; names already listed (in any case) and
// names that cannot be a backup's are skipped. Newest first.
std::vector<BackupRow> ListBackups(const std::wstring& folder);

enum class BackupColumn { Name, Date };
// Name: without regard to case; Date: by creation time. Stable.
void SortBackupRows(std::vector<BackupRow>& rows, BackupColumn column, bool ascending);

// A backup name that addresses files inside the folder only.
bool IsBackupName(const std::wstring& name);

struct RestoreOutcome {
    bool editorStarted = false;
    // What could not be restored ("RegKey:...", "RegValue:...", "File:...",
    // or the reason a file could not be read). Empty: everything is back.
    std::vector<std::wstring> notRestored;
    // Keys and values that were found under another spelling of their name
    // and were given the backup's ("RegKey:%s (was %s)", "RegValue:%s\[%s]
    // (was %s)").
    std::vector<std::wstring> renamed;
    bool Complete() const noexcept { return notRestored.empty(); }
};

// Hands the registry file to the registry editor (when it cannot be
// started, nothing more is done with the file and the outcome names it), then checks that the
// registry holds every key and value of the file exactly (names spelled as
// in the file) and applies the file itself where it does not, renaming what
// exists under another spelling; moves the files back. The backup's files
// are deleted only when everything was restored; otherwise the backup stays
// listed, its move list keeps the files that did not move back, and the
// outcome names what is missing.
RestoreOutcome RestoreBackup(const std::wstring& folder, const std::wstring& name, CLogBatch* batch = nullptr);

// Deletes the registry file, the move list and the move folder with its
// content. False for a name that is not a backup's.
bool DeleteBackup(const std::wstring& folder, const std::wstring& name);

struct RestoredRow {
    std::wstring name;
    RestoreOutcome outcome;
};
// The restore button: restores rows[0] to rows[last] in order (with the
// default order, newest down to the chosen one), stopping after a backup that
// was not restored completely so that older ones are never applied over it.
// Then reloads the failed-repairs list and marks the last scan's results as
// stale (statistics "errs" = -1).
std::vector<RestoredRow> RestoreBackupsDownTo(const std::wstring& folder, const std::vector<BackupRow>& rows,
                                              size_t last);
// The delete button: deletes from the last row up to rows[first]. Returns
// how many were processed.
size_t DeleteBackupsUpTo(const std::wstring& folder, const std::vector<BackupRow>& rows, size_t first);

// Starts the registry editor on a file and waits until it ends; false when
// it could not be started. Tests install their own.
using RegistryEditorRunner = std::function<bool(const std::wstring& regFile)>;
// Returns the previous runner; an empty runner restores the real one.
RegistryEditorRunner SetRegistryEditorRunner(RegistryEditorRunner runner);
// The real one: "regedit.exe" with "/S /i \"file\"" through ShellExecuteExW.
bool RunSystemRegistryEditor(const std::wstring& regFile);
