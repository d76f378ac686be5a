// backups, restore, ignore and debuglog.
#include "backup/BackupSet.h"
#include "backup/Restore.h"
#include "base/Text.h"
#include "cli/CliCommands.h"
#include "cli/JsonWriter.h"
#include "exclusions/ExclusionLists.h"
#include "exclusions/WhiteListItem.h"
#include "logs/DebuggingLogReader.h"
#include "base/LoggingExceptions.h"
#include <algorithm>

namespace {

// Gives local time as YYYY-MM-DDTHH:MM:SS with no zone offset, or an empty string when a
// conversion fails.
std::wstring IsoLocalTime(const FILETIME& utc)
{
    FILETIME local{};
    SYSTEMTIME t{};
    if (!::FileTimeToLocalFileTime(&utc, &local) || !::FileTimeToSystemTime(&local, &t))
        return {};
    return FormatText(L"%04u-%02u-%02uT%02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

bool IsOnIgnoreList(int category, std::wstring_view text)
{
    // Case is ignored when comparing the text, but the category must match exactly.
    for (const ExclusionEntry& entry : UserIgnoreList())
        if (entry.category == category && EqualsNoCase(entry.text, text))
            return true;
    return false;
}

} // namespace

int RunBackupsCommand(const CliRequest& request, CliIo& io)
{
    const std::wstring folder = DefaultBackupFolder();
    const std::vector<BackupRow> rows = ListBackups(folder);
    // The JSON output gives ISO local times, while the text listing prints each row's own
    // createdText.
    if (request.json) {
        CJsonWriter json;
        json.BeginObject().Member("folder", folder).Key("backups").BeginArray();
        for (const BackupRow& row : rows)
            json.BeginObject().Member("name", row.name).Member("created", IsoLocalTime(row.created)).EndObject();
        json.EndArray().EndObject();
        io.out.Write(json.Text() + "\n");
        return kExitSuccess;
    }
    if (rows.empty())
        io.out.Line(L"There are no backups.");
    for (const BackupRow& row : rows)
        io.out.Line(row.name + L"  " + row.createdText);
    return kExitSuccess;
}

int RunRestoreCommand(const CliRequest& request, CliIo& io)
{
    const std::wstring folder = DefaultBackupFolder();
    const std::vector<BackupRow> rows = ListBackups(folder);
    // With latest, chosen stays 0, which is the first row ListBackups returned.
    size_t chosen = 0;
    if (request.latest) {
        if (rows.empty()) {
            io.err.Line(L"There is no backup to restore.");
            return kExitFailure;
        }
    } else {
        // Names are compared without regard to case, and the first match wins.
        while (chosen < rows.size() && !EqualsNoCase(rows[chosen].name, request.name))
            ++chosen;
        if (chosen == rows.size()) {
            io.err.Line(L"There is no backup named \"" + request.name + L"\" (see KelvaneCmd backups).");
            return kExitFailure;
        }
    }
    bool complete = true;
    // Each row RestoreBackupsDownTo returns is reported: a complete one to out, an incomplete one
    // with its missing items to err.
    for (const RestoredRow& restored : RestoreBackupsDownTo(folder, rows, chosen)) {
        if (restored.outcome.Complete()) {
            io.out.Line(L"Restored " + restored.name + L".");
        } else {
            complete = false;
            io.err.Line(restored.name + L" was not restored completely; it stays in the list. Missing:");
            for (const std::wstring& item : restored.outcome.notRestored)
                io.err.Write("  " + ReadableText(item) + "\n");
        }
        for (const std::wstring& item : restored.outcome.renamed)
            io.out.Write("  Renamed to the backup's spelling: " + ReadableText(item) + "\n");
    }
    // One incomplete restore makes the exit a failure, even when the others succeeded.
    return complete ? kExitSuccess : kExitFailure;
}

int RunIgnoreCommand(const CliRequest& request, CliIo& io)
{
    switch (request.command) {
    case CliCommand::IgnoreList:
        if (UserIgnoreList().empty())
            io.out.Line(L"The ignore list is empty.");
        for (const ExclusionEntry& entry : UserIgnoreList())
            io.out.Write(ToUtf8(FormatText(L"%d\t%ls\t", entry.category, WhiteListCategoryName(entry.category))) +
                         ReadableText(entry.text) + "\n");
        return kExitSuccess;
    case CliCommand::IgnoreAdd: {
        // Entries are matched without regard to case and kept in lower case.
        const std::wstring text = LowerAsciiLetters(request.text);
        // Checked against the lowered text, so a repeat that differs only in case succeeds without
        // saving.
        if (IsOnIgnoreList(request.category, text)) {
            io.out.Line(L"Already on the ignore list.");
            return kExitSuccess;
        }
        AddToIgnoreList(request.category, text);
        // The entry is already added in memory at this point; only a failed save is reported as
        // failure.
        if (!SaveExclusionLists()) {
            io.err.Line(L"The ignore list could not be saved.");
            return kExitFailure;
        }
        io.out.Line(FormatText(L"Added to the ignore list (%ls): ", WhiteListCategoryName(request.category)) + text);
        return kExitSuccess;
    }
    default:
        // Every command other than list and add is handled as removal by name.
        if (!RemoveFromIgnoreList(request.name)) {
            io.err.Line(L"No entry of the ignore list reads \"" + request.name + L"\" (see KelvaneCmd ignore list).");
            return kExitFailure;
        }
        if (!SaveExclusionLists()) {
            io.err.Line(L"The ignore list could not be saved.");
            return kExitFailure;
        }
        io.out.Line(L"Removed from the ignore list: " + request.name);
        return kExitSuccess;
    }
}

int RunDebugLogCommand(const CliRequest& request, CliIo& io)
{
    std::wstring text;
    try {
        text = FormatDebuggingLogFile(request.name);
    } catch (const CException& e) {
        io.err.Line(L"The debugging log " + request.name + L" could not be read: " + ExceptionText(e));
        return kExitFailure;
    }
    // The formatted log is written as it is, without going through ReadableText.
    io.out.Write(text);
    return kExitSuccess;
}
