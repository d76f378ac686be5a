// defrag analyze, compact, history and restore.
#include "base/Text.h"
#include "cli/CliCommands.h"
#include "cli/JsonWriter.h"
#include "defrag/HiveAnalysis.h"
#include "defrag/OldHivesIndex.h"
#include "defrag/RegCompactOperation.h"
#include "config/DataFolders.h"

namespace {

using Op = CRegCompactOperation;

constexpr wchar_t kNoHivesListed[] = L"No loaded hives are listed.";
constexpr wchar_t kSystemReorganizes[] = L"Windows 8 and later reorganise their registry hives themselves.";

// Names from the registry and the index, safe to print.
std::wstring Readable(std::wstring_view text)
{
    // The round trip through ReadableText replaces control characters with their pictures while
    // keeping a wide string that can be concatenated.
    return FromUtf8(ReadableText(text));
}

std::wstring OldHivesFolder()
{
    // Every defrag command here uses this one folder under InstalledDataFolder.
    return InstalledDataFolder() + L"\\OldHives";
}

const wchar_t* StatusName(HiveCheckStatus status)
{
    switch (status) {
    case HiveCheckStatus::Valid:
        return L"valid";
    case HiveCheckStatus::Unreadable:
        return L"unreadable";
    default:
        // Any status other than Valid and Unreadable prints as refused.
        return L"refused";
    }
}

const wchar_t* Verdict(bool worth)
{
    return worth ? L"worth compacting" : L"nothing worth doing";
}

void WriteCheck(CJsonWriter& json, const char* name, const HiveCheckResult& check)
{
    // Status and reason are always written. The size and count facts are written only for a valid
    // check, so for any other check they are absent.
    json.Key(name).BeginObject().Member("status", StatusName(check.status)).Member("reason", check.reason);
    if (check.Valid()) {
        // The facts are cast to int64_t because the writer's only number type is int64_t.
        json.Member("allocatedBytes", static_cast<int64_t>(check.facts.allocatedBytes))
            .Member("freeBytes", static_cast<int64_t>(check.facts.freeBytes))
            .Member("keys", static_cast<int64_t>(check.facts.keys))
            .Member("values", static_cast<int64_t>(check.facts.values))
            .Member("minorVersion", static_cast<int64_t>(check.facts.minorVersion));
    }
    json.EndObject();
}

void WriteAnalysisJson(const HiveAnalysisReport& report, IOutput& out)
{
    CJsonWriter json;
    json.BeginObject().Key("hives").BeginArray();
    for (const HiveAnalysis& hive : report.Hives) {
        json.BeginObject()
            .Member("key", hive.Key)
            .Member("file", hive.File)
            .MemberBool("unmapped", hive.Unmapped)
            .Member("size", static_cast<int64_t>(hive.LiveSize));
        WriteCheck(json, "live", hive.Live);
        json.MemberBool("saved", hive.Saved).Member("copySize", static_cast<int64_t>(hive.CopySize));
        WriteCheck(json, "copy", hive.Copy);
        // savingFrom tells whether the expected saving is measured against the saved copy or
        // against the live file's free space.
        json.Member("expectedSaving", static_cast<int64_t>(hive.ExpectedSaving))
            .Member("savingFrom", hive.SavingFromCopy ? L"copy" : L"free space")
            .EndObject();
    }
    json.EndArray()
        .Member("totalSize", static_cast<int64_t>(report.TotalLiveSize))
        .Member("expectedSaving", static_cast<int64_t>(report.TotalExpectedSaving))
        .Member("verdict", Verdict(report.WorthCompacting));
    // An empty hive list still gives the totals and the verdict, with an added message member.
    if (report.Hives.empty())
        json.Member("message", kNoHivesListed);
    if (report.SystemReorganizesHives)
        json.Member("note", kSystemReorganizes);
    json.EndObject();
    // One JSON document per run, ended by a newline.
    out.Write(json.Text() + "\n");
}

std::wstring CheckText(const HiveCheckResult& check)
{
    if (!check.Valid())
        return std::wstring(StatusName(check.status)) + L" (" + check.reason + L")";
    return FormatText(L"%llu allocated, %llu free, %llu keys, %llu values", check.facts.allocatedBytes,
                      check.facts.freeBytes, check.facts.keys, check.facts.values);
}

void WriteAnalysisText(const HiveAnalysisReport& report, IOutput& out)
{
    for (const HiveAnalysis& hive : report.Hives) {
        out.Line(Readable(hive.Key));
        out.Line(L"  file:   " + Readable((hive.File)) + (hive.Unmapped ? L" (on no drive)" : L""));
        // For an unmapped hive, only the key and file lines are printed; the sizes, checks and
        // saving are skipped.
        if (hive.Unmapped)
            continue;
        out.Line(FormatText(L"  live:   %llu bytes, ", hive.LiveSize) + CheckText(hive.Live));
        out.Line(hive.Saved ? FormatText(L"  copy:   %llu bytes, ", hive.CopySize) + CheckText(hive.Copy)
                            : std::wstring(L"  copy:   not saved"));
        out.Line(FormatText(L"  saving: %llu bytes (%ls)", hive.ExpectedSaving,
                            hive.SavingFromCopy ? L"from the copy" : L"from the live file's free space"));
    }
    if (report.Hives.empty())
        out.Line(kNoHivesListed);
    out.Line(FormatText(L"Total: %llu bytes in %u hives, expected saving %llu bytes.", report.TotalLiveSize,
                        static_cast<unsigned>(report.Hives.size()), report.TotalExpectedSaving));
    out.Line(std::wstring(L"Verdict: ") + Verdict(report.WorthCompacting));
    if (report.SystemReorganizesHives)
        out.Line(std::wstring(L"Note: ") + kSystemReorganizes);
}

int Analyze(const CliRequest& request, CliIo& io)
{
    LogBatchPtr batch = CreateLogBatch(nullptr, L"Registry Analysis");
    const HiveAnalysisReport report = AnalyzeHives(batch.get(), OldHivesFolder());
    if (request.json)
        WriteAnalysisJson(report, io.out);
    else
        WriteAnalysisText(report, io.out);
    // A hive set worth compacting exits with kExitProblems, so a script can tell it apart from one
    // with nothing to gain.
    return report.WorthCompacting ? kExitProblems : kExitSuccess;
}

// Runs a worker to its end (the console has no window to follow it with).
DWORD RunToEnd(CBaseThread& worker)
{
    // Start then Wait blocks this thread until the worker ends. The thread's exit code is
    // returned, and it stays 0 if GetExitCodeThread fails.
    worker.Start();
    worker.Wait();
    DWORD result = 0;
    ::GetExitCodeThread(worker.ThreadHandle(), &result);
    return result;
}

int Compact(const CliRequest& request, CliIo& io)
{
    const std::wstring folder = OldHivesFolder();
    LogBatchPtr root = CreateLogBatch(nullptr, L"Registry Defragmentation");
    // The HiveList returned here is the one that LoadHiveList fills and both workers then update.
    std::unique_ptr<HiveList> list = Op::EnableCompactPrivileges();
    Op::LoadHiveList(*list, root.get(), folder);
    // An empty list ends with success, not failure.
    if (list->Entries.empty()) {
        io.out.Line(std::wstring(kNoHivesListed) + L" Nothing was compacted.");
        return kExitSuccess;
    }
    {
        LogBatchPtr compacting = CreateLogBatch(root.get(), L"Compacting Registry");
        Op::CCompactHiveThread worker(compacting.get(), *list, nullptr);
        RunToEnd(worker);
    }
    {
        // The commit runs on the same list only after compaction has finished, and it logs to the
        // root batch.
        Op::CCommitHivesThread committer(root.get(), *list, folder);
        RunToEnd(committer);
    }
    size_t replaced = 0;
    for (const auto& entry : list->Entries) {
        // Only HKEY_USERS gets its own prefix; every other root prints as HKEY_LOCAL_MACHINE.
        const std::wstring key = std::wstring(entry->Root == HKEY_USERS ? L"HKEY_USERS\\" : L"HKEY_LOCAL_MACHINE\\") +
                                 entry->SubKey;
        io.out.Line(Readable(key));
        // Three outcomes: replaced; no compacted file, which means the save failed; or compacted
        // but not replaced.
        if (entry->Replaced) {
            ++replaced;
            io.out.Line(FormatText(L"  replaced at the next restart: %llu -> %llu bytes; the previous file is kept as ",
                                   Op::GetHiveFileSize(*entry), Op::GetCompactedSize(*entry)) +
                        Readable((entry->OldHiveFile)));
        } else if (entry->CompactedFile.empty()) {
            io.out.Line(L"  not compacted (the save failed; see the debugging log)");
        } else {
            const std::wstring refusal = Op::CommitRefusal(*entry);
            // An empty refusal text falls back to a general one.
            io.out.Line(L"  not replaced: " +
                        Readable((refusal.empty() ? L"the system refused the replacement" : refusal)));
        }
    }
    // When no hive is replaced, the command fails and the restart is never attempted.
    if (replaced == 0) {
        io.err.Line(L"No hive was replaced.");
        return kExitFailure;
    }
    if (request.restart) {
        io.out.Line(L"Restarting the machine.");
        // GetLastError is read right after the refused call, before any other call can change it.
        if (!Op::RebootAfterCommit(*list))
            io.err.Line(L"The restart was refused: " + SystemErrorText(::GetLastError(), ERRKIND_WIN32));
    } else {
        io.out.Line(L"The compacted hives take effect at the next restart.");
    }
    // Success only when every hive was replaced; for example, 3 of 4 replaced gives kExitProblems.
    return replaced == list->Entries.size() ? kExitSuccess : kExitProblems;
}

int History(CliIo& io)
{
    const std::vector<OldHiveRecord> records = ReadOldHivesIndex(OldHivesFolder());
    // An empty index prints a line and still succeeds.
    if (records.empty())
        io.out.Line(L"No hive has been replaced.");
    for (const OldHiveRecord& record : records)
        io.out.Line(Readable((FormatText(L"%d  %ls  %ls  %ls  previous file: %ls", record.Id,
                                                     record.Time.c_str(), record.Key.c_str(),
                                                     record.HiveFile.c_str(), record.OldHiveFile.c_str()))));
    return kExitSuccess;
}

int Restore(const CliRequest& request, CliIo& io)
{
    // The warning goes to err and the confirmation to out, so a script that reads out sees only
    // the result.
    const OldHiveRecord record = Op::RestoreOldHive(request.hiveId, OldHivesFolder());
    io.err.Line(L"Warning: every change made to " + Readable((record.Key)) + L" since " + record.Time +
                L" is lost when the machine restarts.");
    io.out.Line(Readable((record.Key)) + L" returns to its file of " + record.Time +
                L" at the next restart.");
    return kExitSuccess;
}

} // namespace

int RunDefragCommand(const CliRequest& request, CliIo& io)
{
    switch (request.command) {
    case CliCommand::DefragAnalyze:
        return Analyze(request, io);
    case CliCommand::DefragCompact:
        return Compact(request, io);
    case CliCommand::DefragHistory:
        return History(io);
    case CliCommand::DefragRestore:
        return Restore(request, io);
    default:
        // Any other command that reaches here is a usage error.
        return kExitUsage;
    }
}
