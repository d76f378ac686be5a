// scan and repair.
#include "app/EngineStartup.h"
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include "base/Text.h"
#include "cli/CliCommands.h"
#include "cli/CliScan.h"
#include "cli/JsonWriter.h"
#include "cli/ProblemJson.h"
#include "logs/ScanLog.h"
#include "scan/ScanCategoryTable.h"
#include <shlobj.h>
#include <algorithm>

namespace {

std::wstring CategoryName(int category)
{
    return ScanCategoryTable()[category].DisplayName;
}

// The message's heading: the first line of the problem's message.
std::wstring Heading(const CNewRegProblem& problem)
{
    std::wstring message = FormatProblemText(problem, PTP_MESSAGE);
    // Message lines are split by CRLF; a message with none is its own heading.
    size_t end = message.find(L"\r\n");
    return end == std::wstring::npos ? message : message.substr(0, end);
}

// A scan of a large registry has tens of thousands of problems: their JSON
// goes out as it is made rather than being held whole.
constexpr size_t kJsonPieceBytes = 1 << 16;

// Hands the buffered text to the output once it reaches 65536 bytes (1 << 16). The pieces are
// parts of one open document, and they only form valid JSON once WriteRest sends the tail. Callers
// flush after each whole problem, so the buffer holds about one piece plus one problem.
void WritePiece(CJsonWriter& json, IOutput& out)
{
    if (json.Text().size() >= kJsonPieceBytes)
        out.Write(json.TakeText());
}

void WriteRest(CJsonWriter& json, IOutput& out)
{
    // Sends the remainder, however small, and ends the document with a newline.
    std::string rest = json.TakeText();
    rest += '\n';
    out.Write(rest);
}

// ---- scan ----

void WriteScanJson(CCliScan& scan, const std::vector<CNewRegProblem*>& problems, IOutput& out)
{
    CJsonWriter json;
    json.BeginObject()
        .Member("product", kProductName)
        .Member("version", Installation().Version)
        .Key("categories")
        .BeginArray();
    for (int category : scan.ScannedCategories())
        json.Number(category);
    // The problem array is flushed in pieces as it grows. The counts, total, evidence size and log
    // name that follow it stay in the buffer until WriteRest.
    json.EndArray().MemberBool("stopped", scan.Stopped()).Key("problems").BeginArray();
    for (const CNewRegProblem* p : problems) {
        WriteProblemJson(json, *p);
        WritePiece(json, out);
    }
    json.EndArray().Key("counts").BeginObject();
    for (int category : scan.ScannedCategories())
        json.Member(std::to_string(category), scan.Engine().Scanner(category)->GetProblemCount());
    size_t evidenceBytes = 0;
    // Problems without evidence add 0 to the sum.
    for (const CNewRegProblem* p : problems)
        evidenceBytes += p->Evidence() ? p->Evidence()->Bytes() : 0;
    json.EndObject()
        .Member("total", static_cast<int64_t>(problems.size()))
        .Member("evidenceBytes", static_cast<int64_t>(evidenceBytes))
        .Member("log", LastLogFileName())
        .EndObject();
    WriteRest(json, out);
}

void WriteProblemText(const CNewRegProblem& p, bool explain, IOutput& out)
{
    // %06d pads the number to six digits (42 becomes 000042), followed by two spaces and the
    // category's display name.
    std::string text = ToUtf8(FormatText(L"%06d  %ls\n", p.Number(), CategoryName(p.Category()).c_str()));
    text += "        Key: " + ReadableText(p.KeyPath()) + "\n";
    // The value line appears only when there is a value name or data. Data under an empty name is
    // shown as (Default) = data.
    if (!p.ValueName().empty() || !p.Data().empty()) {
        text += "        Value: " + (p.ValueName().empty() ? std::string("(Default)") : ReadableText(p.ValueName()));
        if (!p.Data().empty())
            text += " = " + ReadableText(p.Data());
        text += "\n";
    }
    text += "        " + ToUtf8(Heading(p)) + "\n";
    // Both conditions must hold, so --explain on a problem without evidence prints no "Why:"
    // block.
    if (explain && p.Evidence())
        text += "        Why:\n" + EvidenceText(*p.Evidence(), "          ");
    out.Write(text + "\n");
}

void WriteScanText(CCliScan& scan, const std::vector<CNewRegProblem*>& problems, bool explain, IOutput& out)
{
    for (const CNewRegProblem* p : problems)
        WriteProblemText(*p, explain, out);
    std::vector<std::wstring> counts;
    // Only categories with at least one problem are named in the summary. For example, counts of 3
    // and 0 give "Problems found: 3 (name 3)", with the category's display name in place of name.
    for (int category : scan.ScannedCategories()) {
        int n = scan.Engine().Scanner(category)->GetProblemCount();
        if (n > 0)
            counts.push_back(FormatText(L"%ls %d", CategoryName(category).c_str(), n));
    }
    std::wstring summary = FormatText(L"Problems found: %d", static_cast<int>(problems.size()));
    if (!counts.empty())
        summary += L" (" + Join(counts, L", ") + L")";
    out.Line(summary);
    if (scan.ScannedCategories().empty())
        out.Line(L"No category was scanned.");
    if (scan.Stopped())
        out.Line(L"The scan was stopped before it finished.");
    if (!LastLogFileName().empty())
        out.Line(L"Scan log: " + LastLogFileName());
}

// ---- repair ----

// A repair pass's outcome for one problem, kept after the pass's scan object
// has made way for its follow-up.
struct RepairRow {
    // Outcome sets every field from the problem; the defaults only hold for a row it has not yet
    // filled.
    int pass = 1;
    int number = 0;
    int category = 0;
    std::wstring key;
    std::wstring value;
    // Outcome changes this to "skipped", "fixed" or "already"; an attempted problem that was not
    // fixed stays "failed".
    const char* outcome = "failed";
    std::wstring error;       // "k C0000022"; empty without an error
    std::wstring errorText;   // the system's text for it
    std::wstring removes;     // what the resolver removes
};

// A repair goes on with the problems its own removals left behind for at
// most this many passes.
constexpr int kMaxRepairPasses = 5;

std::wstring ErrorText(const CNewRegProblem& p)
{
    // Non-error results give an empty string, which Outcome then uses to leave errorText empty.
    if (!IsErrorResult(p.Result()))
        return {};
    // Kinds 1 to 3 pick 'k', 'w' or 'h'; any other kind, 0 included, gives 'u'. For example, kind
    // 1 with code 0xC0000022 gives "k C0000022".
    static const wchar_t kKindLetters[] = L"ukwh";
    const int kind = p.ResultKind();
    return FormatText(L"%lc %08X", kind >= 1 && kind <= 3 ? kKindLetters[kind] : L'u', p.ResultCode());
}

RepairRow Outcome(const CNewRegProblem& p, int pass)
{
    RepairRow row;
    row.pass = pass;
    row.number = p.Number();
    row.category = static_cast<int>(p.Category());
    row.key = p.KeyPath();
    row.value = p.ValueName();
    row.error = ErrorText(p);
    if (!row.error.empty())
        row.errorText = Trim(SystemErrorText(p.ResultCode(), static_cast<ERRKIND>(p.ResultKind())));
    // Without a resolver, the key path stands for what would be removed.
    row.removes = p.Resolver() ? p.Resolver()->Describe() : p.KeyPath();
    // The order decides the outcome. A problem not attempted is "skipped" whatever its other
    // flags. An attempted, fixed problem whose result is a not-found one is "already", because the
    // entry was gone. Any other attempted problem that was not fixed stays "failed".
    if (!p.Has(CNewRegProblem::ProblemAttempted))
        row.outcome = "skipped";
    else if (p.Has(CNewRegProblem::ProblemFixed))
        row.outcome = IsNotFoundResult(p.Result()) ? "already" : "fixed";
    return row;
}

bool CountsAsFixed(const RepairRow& row)
{
    // "already" counts as fixed, since in both cases the entry is gone.
    return std::string_view(row.outcome) == "fixed" || std::string_view(row.outcome) == "already";
}

struct RepairPass {
    std::wstring backup;
    int repaired = 0;
};

void WriteRepairJson(const std::vector<RepairPass>& passes, const std::vector<RepairRow>& rows, bool dryRun,
                     const std::vector<CNewRegProblem*>* followUps, IOutput& out)
{
    CJsonWriter json;
    // A dry run passes no passes and gets an empty backup name; otherwise the first pass's backup
    // set is named here.
    json.BeginObject().Member("backup", passes.empty() ? std::wstring() : passes.front().backup);
    if (dryRun)
        json.MemberBool("dryRun", true);
    json.Key("results").BeginArray();
    int fixed = 0, failed = 0;
    for (const RepairRow& row : rows) {
        json.BeginObject()
            .Member("number", row.number)
            .Member("category", row.category)
            .Member("key", row.key)
            .Member("value", row.value)
            .Member("outcome", FromUtf8(row.outcome))
            .Member("error", row.error);
        // Dry-run rows show what would be removed instead of a pass number.
        if (dryRun)
            json.Member("remove", row.removes);
        else
            json.Member("pass", row.pass);
        json.EndObject();
        WritePiece(json, out);
        // Dry-run rows are not counted, so both totals stay 0 for a dry run.
        if (dryRun)
            continue;
        (CountsAsFixed(row) ? fixed : failed)++;
    }
    json.EndArray().Member("fixed", fixed).Member("failed", failed);
    // Only real repairs pass a follow-up list, so only they get "passes" and "followUp".
    if (followUps) {
        json.Key("passes").BeginArray();
        for (const RepairPass& pass : passes)
            json.BeginObject().Member("backup", pass.backup).Member("repaired", pass.repaired).EndObject();
        json.EndArray().Key("followUp").BeginArray();
        for (const CNewRegProblem* p : *followUps) {
            WriteProblemJson(json, *p);
            WritePiece(json, out);
        }
        json.EndArray();
    }
    json.EndObject();
    WriteRest(json, out);
}

void WriteRepairText(const RepairPass& pass, const std::vector<RepairRow>& rows, IOutput& out)
{
    int fixed = 0;
    for (const RepairRow& row : rows) {
        // %-8hs left-aligns the narrow outcome string in eight columns, so the removed entries
        // line up after "fixed", "already", "failed" or "skipped".
        std::string line = ToUtf8(FormatText(L"%06d  %-8hs", row.number, row.outcome));
        line += ReadableText(row.removes);
        if (!row.error.empty())
            line += "  (error " + ToUtf8(row.error) + ": " + ToUtf8(row.errorText) + ")";
        out.Write(line + "\n");
        fixed += CountsAsFixed(row) ? 1 : 0;
    }
    out.Line(FormatText(L"Fixed %d of %d problems.", fixed, static_cast<int>(rows.size())));
    if (!pass.backup.empty())
        out.Line(L"Backup: " + pass.backup + L" (undo with: KelvaneCmd restore " + pass.backup + L")");
}

void WriteFollowUpText(const std::vector<CNewRegProblem*>& followUps, bool passesLeft, IOutput& out)
{
    if (followUps.empty()) {
        out.Line(L"The repair left no follow-up problems.");
        return;
    }
    out.Line(FormatText(L"\nThe repair left %d entries without purpose (follow-up problems):\n",
                        static_cast<int>(followUps.size())));
    for (const CNewRegProblem* p : followUps)
        WriteProblemText(*p, false, out);
    // passesLeft comes from the caller as "not --until-clean, or a pass could not start". Then
    // another run is suggested; otherwise the follow-ups are reported as having outlasted the pass
    // limit.
    out.Line(passesLeft ? L"Repair them with: KelvaneCmd repair --until-clean"
                        : FormatText(L"They remain after %d passes.", kMaxRepairPasses));
}

void WriteDryRunText(const std::vector<RepairRow>& rows, IOutput& out)
{
    for (const RepairRow& row : rows)
        out.Write(ToUtf8(FormatText(L"%06d  would remove  ", row.number)) + ReadableText(row.removes) + "\n");
    out.Line(FormatText(L"%d problems would be repaired. Nothing was changed.", static_cast<int>(rows.size())));
}

} // namespace

int RunScanCommand(const CliRequest& request, CliIo& io)
{
    CCliScan scan(request.categories, io.err);
    // Only the outputs that show evidence pay for gathering it.
    scan.Engine().CollectEvidence(request.json || request.explain);
    scan.Scan();
    const std::vector<CNewRegProblem*> problems = scan.Problems();
    if (request.json)
        WriteScanJson(scan, problems, io.out);
    else
        WriteScanText(scan, problems, request.explain, io.out);
    // Any problem found gives kExitProblems, even when the output was JSON.
    return problems.empty() ? kExitSuccess : kExitProblems;
}

int RunRepairCommand(const CliRequest& request, CliIo& io)
{
    // A dry run changes nothing, so only a real repair needs administrator rights.
    if (!request.dryRun && !::IsUserAnAdmin()) {
        io.err.Line(GetText(L"REQUIRE_ADMIN_MSG"));
        return kExitFailure;
    }
    CCliScan scan(request.categories, io.err);
    scan.Scan();
    // A stopped scan's list may be incomplete, so the repair refuses to act on it.
    if (scan.Stopped()) {
        io.err.Line(L"The scan was stopped; nothing was repaired.");
        return kExitFailure;
    }
    std::vector<CNewRegProblem*> problems = scan.Problems();
    std::vector<RepairRow> rows;
    // A dry run turns the scan's problems into pass-1 rows without repairing anything and always
    // exits with success.
    if (request.dryRun) {
        for (const CNewRegProblem* p : problems)
            rows.push_back(Outcome(*p, 1));
        if (request.json)
            WriteRepairJson({}, rows, true, nullptr, io.out);
        else
            WriteDryRunText(rows, io.out);
        return kExitSuccess;
    }

    // Each pass repairs what the one before found, through a backup set of
    // its own, then rescans what it changed; follow-ups are only repaired by
    // a later pass, after they were found and listed.
    const int maxPasses = request.untilClean ? kMaxRepairPasses : 1;
    std::vector<RepairPass> passes;
    std::vector<CNewRegProblem*> followUps;
    bool repairFailed = false;
    // The loop ends when no problems are left, when a backup cannot start, when FollowUp returns
    // false, when the follow-up scan stopped, or at maxPasses. With no problems at the start, no
    // pass runs.
    for (int pass = 1; !problems.empty(); ++pass) {
        if (pass > 1 && !request.json)
            io.out.Line(FormatText(L"\nPass %d: repairing %d follow-up problems.", pass,
                                   static_cast<int>(problems.size())));
        if (!scan.Repair()) {
            io.err.Line(L"The backup could not be started, so nothing was repaired.");
            // A first-pass failure returns at once. On a later pass, the problems the previous
            // follow-up found are kept as follow-ups, so they are reported and set the exit code.
            if (pass == 1)
                return kExitFailure;
            repairFailed = true;
            followUps = problems; // still in the registry, and listed again below
            break;
        }
        // The pass is recorded with its backup set's name and the number of problems it handled.
        RepairPass done{scan.Engine().Backup().Name(), static_cast<int>(problems.size())};
        std::vector<RepairRow> passRows;
        for (const CNewRegProblem* p : problems)
            passRows.push_back(Outcome(*p, pass));
        if (!request.json)
            WriteRepairText(done, passRows, io.out);
        passes.push_back(std::move(done));
        rows.insert(rows.end(), passRows.begin(), passRows.end());
        // Cleared before FollowUp, so that a false FollowUp leaves no list from the earlier pass
        // to report.
        followUps.clear();
        if (!scan.FollowUp())
            break;
        followUps = scan.Problems();
        // On a stopped follow-up scan or on the last allowed pass, the follow-ups are reported
        // instead of repaired.
        if (scan.Stopped() || pass >= maxPasses)
            break;
        // The next pass handles exactly the follow-ups this pass found.
        problems = followUps;
    }
    if (request.json)
        WriteRepairJson(passes, rows, false, &followUps, io.out);
    else if (!passes.empty())
        WriteFollowUpText(followUps, !request.untilClean || repairFailed, io.out);
    // Any row that is not "fixed" or "already" makes the repair exit with kExitProblems. So do a
    // failed later pass and leftover follow-ups: for example, all rows fixed but two follow-ups
    // left after one pass still give kExitProblems.
    const bool anyFailed = std::any_of(rows.begin(), rows.end(), [](const RepairRow& r) { return !CountsAsFixed(r); });
    return anyFailed || repairFailed || !followUps.empty() ? kExitProblems : kExitSuccess;
}
