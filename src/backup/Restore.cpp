/*
 * Lists, restores and deletes the backups in a folder. A backup named N consists of N.reg (a
 * registry export), N.bak (a move list in UTF-8) and a folder N that holds the moved files.
 * RestoreBackup runs a registry editor on the .reg file, through a replaceable process-wide runner
 * or else the system editor. It then checks the result with RegFileApply, corrects and reapplies
 * what is missing, and moves the listed files back. The .reg file is deleted only when the whole
 * restore succeeds, so a partial restore stays listed. RestoreBackupsDownTo restores listed rows
 * in order and stops at the first incomplete one.
 */
#include "backup/Restore.h"
#include "backup/RegFileApply.h"
#include "config/Settings.h"
#include "base/Clock.h"
#include "base/FileSystem.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "exclusions/ExclusionLists.h"
#include "base/LoggingExceptions.h"
#include <shellapi.h>
#include <algorithm>

namespace {

RegistryEditorRunner& Runner()
{
    // Empty until SetRegistryEditorRunner installs one; RestoreRegistry then falls back to the
    // system editor.
    static RegistryEditorRunner runner;
    return runner;
}

bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// One move-list line: where the file was, and where it is in the move folder.
struct MoveLine {
    std::wstring original;
    std::wstring moved;
};

// Lines are "original,moved". A comma inside a path would make more than two
// parts; the moved path starts with the move folder, so the split is made in
// front of it when it can be found.
bool SplitMoveLine(const std::wstring& line, const std::wstring& moveFolder, MoveLine& out)
{
    // The marker is matched without regard to case, taking the last occurrence. With move folder
    // "C:\B\x" and line "C:\a,b.txt,C:\B\x\a,b.txt", the split falls before "C:\B\x", leaving
    // original "C:\a,b.txt".
    std::wstring marker = ToUpper(L"," + moveFolder + L"\\");
    size_t at = ToUpper(line).rfind(marker);
    if (at == std::wstring::npos) {
        // Without the marker, the line must contain exactly one comma.
        at = line.find(L',');
        if (at == std::wstring::npos || line.find(L',', at + 1) != std::wstring::npos)
            return false;
    }
    out.original = line.substr(0, at);
    out.moved = line.substr(at + 1);
    return !out.original.empty() && !out.moved.empty();
}

std::vector<std::wstring> SplitLines(const std::string& bytes)
{
    std::string_view text(bytes);
    // A UTF-8 byte-order mark is skipped before decoding.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::wstring wide = FromUtf8(text);
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < wide.size()) {
        size_t end = wide.find(L'\n', start);
        std::wstring line = wide.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        lines.push_back(std::move(line));
        // A last line without a line feed is kept; a trailing line feed adds no empty line.
        start = end == std::wstring::npos ? wide.size() : end + 1;
    }
    return lines;
}

// Moves the files back. Lines whose file is still in the move folder after a
// failed move stay in the list (and with them the move folder); the list is
// deleted only when none is left.
void RestoreMovedFiles(const std::wstring& listPath, const std::wstring& moveFolder, RestoreOutcome& outcome)
{
    std::string bytes;
    // An unreadable list is reported and no file is moved.
    if (!ReadWholeFile(listPath, bytes)) {
        outcome.notRestored.push_back(L"File list:" + listPath);
        return;
    }
    std::vector<std::wstring> kept;
    for (const std::wstring& line : SplitLines(bytes)) {
        if (line.empty())
            continue;
        MoveLine move;
        if (!SplitMoveLine(line, moveFolder, move)) {
            kept.push_back(line);
            outcome.notRestored.push_back(L"File list line:" + line);
            continue;
        }
        // Nothing in the move folder: the file was never moved there.
        if (!Exists(move.moved) || ::MoveFileW(move.moved.c_str(), move.original.c_str()))
            continue;
        kept.push_back(line);
        outcome.notRestored.push_back(L"File:" + move.original);
    }
    ::RemoveDirectoryW(moveFolder.c_str());
    if (kept.empty()) {
        ::DeleteFileW(listPath.c_str());
        return;
    }
    // The list is rewritten with only the kept lines, prefixed by a UTF-8 mark and ending each
    // line with CR LF.
    std::string rest = "\xEF\xBB\xBF";
    for (const std::wstring& line : kept)
        rest += ToUtf8(line) + "\r\n";
    ReplaceFileContent(listPath, rest);
}

void RestoreRegistry(const std::wstring& regFile, CLogBatch* batch, RestoreOutcome& outcome)
{
    // The runner or the system editor returns only after the import has run, so the check below
    // sees its result.
    outcome.editorStarted = Runner() ? Runner()(regFile) : RunSystemRegistryEditor(regFile);
    if (!outcome.editorStarted) {
        // Nothing is applied behind the user's back: the backup stays whole
        // and listed, and older backups are not restored over it.
        LogFailure(batch, L"the registry editor could not be started");
        outcome.notRestored.push_back(L"RegFile:" + regFile + L" (the registry editor could not be started)");
        return;
    }
    try {
        std::vector<RegFileRecord> records = CRegFileReader::ReadFile(regFile);
        // When everything is already present, the records are not applied.
        std::vector<std::wstring> missing = FindUnrestoredEntries(records);
        if (!missing.empty()) {
            LogInfo(batch, FormatText(L"%u entries not imported by the registry editor; applying the file",
                                      unsigned(missing.size())));
            // Spellings are corrected before the records are applied, so keys and values held
            // under another case take the records' names first.
            outcome.renamed = CorrectSpellings(records, batch);
            ApplyRegFileRecords(records, batch);
            // The second check decides what is finally reported as not restored.
            missing = FindUnrestoredEntries(records);
        }
        for (const std::wstring& entry : missing)
            LogFailure(batch, L"not restored: " + entry);
        outcome.notRestored.insert(outcome.notRestored.end(), missing.begin(), missing.end());
    } catch (const CException& e) {
        // A file that cannot be read or parsed leaves the editor's import as it is and records the
        // reason.
        LogFailure(batch, L"registry file not read: " + ExceptionText(e));
        outcome.notRestored.push_back(L"RegFile:" + regFile + L" (" + ExceptionText(e) + L")");
    }
}

std::wstring LocalTimeText(const FILETIME& utc)
{
    SYSTEMTIME universal{}, local{};
    // Returns empty text when either time conversion fails.
    if (!::FileTimeToSystemTime(&utc, &universal) || !::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return {};
    return FormatTime(local, L"%B %d, %Y (%H:%M:%S)");
}

bool EndsWithNoCase(const std::wstring& text, std::wstring_view suffix)
{
    return text.size() >= suffix.size() && EqualsNoCase(std::wstring_view(text).substr(text.size() - suffix.size()), suffix);
}

} // namespace

bool IsBackupName(const std::wstring& name)
{
    if (name.empty())
        return false;
    return std::none_of(name.begin(), name.end(), [](wchar_t c) {
        // Control characters, path separators, wildcards, quotes and dots are rejected, so a name
        // cannot leave the folder or carry an extension.
        return c < 32 || std::wstring_view(L"\\/:*?\"<>|.").find(c) != std::wstring_view::npos;
    });
}

std::vector<BackupRow> ListBackups(const std::wstring& folder)
{
    std::vector<BackupRow> rows;
    WIN32_FIND_DATAW found{};
    UniqueFind search(::FindFirstFileW((folder + L"\\*.reg").c_str(), &found));
    if (!search)
        return rows;
    do {
        std::wstring fileName = found.cFileName;
        // The "*.reg" pattern can also match longer extensions through short names, so the
        // extension is checked again. Empty files and directories are skipped.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (found.nFileSizeLow == 0 && found.nFileSizeHigh == 0) ||
            !EndsWithNoCase(fileName, L".reg"))
            continue;
        // The name runs up to the first dot: "a.b.reg" lists as "a".
        std::wstring name = fileName.substr(0, fileName.find(L'.'));
        // Names equal except for case are listed once, the first found.
        if (!IsBackupName(name) ||
            std::any_of(rows.begin(), rows.end(), [&](const BackupRow& r) { return EqualsNoCase(r.name, name); }))
            continue;
        rows.push_back(BackupRow{name, found.ftCreationTime, LocalTimeText(found.ftCreationTime)});
    } while (::FindNextFileW(search.get(), &found));
    // Newest first.
    SortBackupRows(rows, BackupColumn::Date, false);
    return rows;
}

void SortBackupRows(std::vector<BackupRow>& rows, BackupColumn column, bool ascending)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const BackupRow& a, const BackupRow& b) {
        // CompareStringOrdinal returns CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN (1, 2, 3).
        // Subtracting CSTR_EQUAL gives -1, 0 or 1, like CompareFileTime; TRUE ignores case.
        int order = column == BackupColumn::Date
                        ? ::CompareFileTime(&a.created, &b.created)
                        : ::CompareStringOrdinal(a.name.c_str(), -1, b.name.c_str(), -1, TRUE) - CSTR_EQUAL;
        return ascending ? order < 0 : order > 0;
    });
}

RestoreOutcome RestoreBackup(const std::wstring& folder, const std::wstring& name, CLogBatch* parent)
{
    RestoreOutcome outcome;
    // The name is checked before any path is built from it.
    if (!IsBackupName(name)) {
        outcome.notRestored.push_back(L"not a backup: " + name);
        return outcome;
    }
    LogBatchPtr batch = CreateLogBatch(parent, L"Restore Backup");
    LogInfo(batch.get(), L"restoring " + name);
    // The same base path names the move folder that RestoreMovedFiles uses.
    const std::wstring base = folder + L"\\" + name;
    const std::wstring regFile = base + L".reg";
    const std::wstring moveList = base + L".bak";
    const bool hasRegFile = Exists(regFile);
    if (hasRegFile)
        RestoreRegistry(regFile, batch.get(), outcome);
    else if (!Exists(moveList))
        outcome.notRestored.push_back(L"not a backup: " + name);
    // Moved files are restored whether or not there was a registry file or its restore succeeded.
    if (Exists(moveList))
        RestoreMovedFiles(moveList, base, outcome);
    if (outcome.Complete() && hasRegFile)
        ::DeleteFileW(regFile.c_str());
    return outcome;
}

bool DeleteBackup(const std::wstring& folder, const std::wstring& name)
{
    // Names that fail IsBackupName delete nothing; any other name returns true whatever the
    // deletions achieve.
    if (!IsBackupName(name))
        return false;
    const std::wstring base = folder + L"\\" + name;
    ::DeleteFileW((base + L".reg").c_str());
    ::DeleteFileW((base + L".bak").c_str());
    if (Exists(base)) {
        std::wstring from = base;
        from.push_back(L'\0'); // the list ends with a second terminator
        SHFILEOPSTRUCTW op{};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
        ::SHFileOperationW(&op);
    }
    return true;
}

std::vector<RestoredRow> RestoreBackupsDownTo(const std::wstring& folder, const std::vector<BackupRow>& rows,
                                              size_t last)
{
    std::vector<RestoredRow> done;
    // Rows 0 through last are restored in order. The first incomplete restore is included in the
    // result and ends the loop.
    for (size_t i = 0; i <= last && i < rows.size(); ++i) {
        done.push_back(RestoredRow{rows[i].name, RestoreBackup(folder, rows[i].name)});
        if (!done.back().outcome.Complete())
            break;
    }
    // An imported backup may have removed failed-repairs entries, and the
    // last scan's results no longer describe the registry.
    ReloadFailedList();
    WriteSettingInt(HKEY_LOCAL_MACHINE, L"errs", -1);
    return done;
}

size_t DeleteBackupsUpTo(const std::wstring& folder, const std::vector<BackupRow>& rows, size_t first)
{
    size_t count = 0;
    // Walks from the last row down to row first. The count is of deletions attempted, and is 0
    // when first is past the end.
    for (size_t i = rows.size(); i-- > first;) {
        DeleteBackup(folder, rows[i].name);
        ++count;
    }
    return count;
}

RegistryEditorRunner SetRegistryEditorRunner(RegistryEditorRunner runner)
{
    // Returns the previous runner, so a caller can put it back.
    return std::exchange(Runner(), std::move(runner));
}

bool RunSystemRegistryEditor(const std::wstring& regFile)
{
    std::wstring parameters = L"/S /i \"" + regFile + L"\"";
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // SEE_MASK_NOCLOSEPROCESS requests the process handle; it can still be null, so the wait is
    // conditional.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = L"regedit.exe";
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&info))
        return false;
    UniqueHandle process(info.hProcess);
    if (process)
        ::WaitForSingleObject(process.get(), INFINITE);
    // True once the editor has started, whatever its exit status.
    return true;
}
