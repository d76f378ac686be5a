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
    size_t end = message.find(L"\r\n");
    return end == std::wstring::npos ? message : message.substr(0, end);
}

// A scan of a large registry has tens of thousands of problems: their JSON
// goes out as it is made rather than being held whole.
constexpr size_t kJsonPieceBytes = 1 << 16;

void WritePiece(CJsonWriter& json, IOutput& out)
{
    if (json.Text().size() >= kJsonPieceBytes)
        out.Write(json.TakeText());
}

void WriteRest(CJsonWriter& json, IOutput& out)
{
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
    json.EndArray().MemberBool("stopped", scan.Stopped()).Key("problems").BeginArray();
    for (const CNewRegProblem* p : problems) {
        WriteProblemJson(json, *p);
        WritePiece(json, out);
    }
    json.EndArray().Key("counts").BeginObject();
    for (int category : scan.ScannedCategories())
        json.Member(std::to_string(category), scan.Engine().Scanner(category)->GetProblemCount());
    size_t evidenceBytes = 0;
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
    std::string text = ToUtf8(FormatText(L"%06d  %ls\n", p.Number(), CategoryName(p.Category()).c_str()));
    text += "        Key: " + ReadableText(p.KeyPath()) + "\n";
    if (!p.ValueName().empty() || !p.Data().empty()) {
        text += "        Value: " + (p.ValueName().empty() ? std::string("(Default)") : ReadableText(p.ValueName()));
        if (!p.Data().empty())
            text += " = " + ReadableText(p.Data());
        text += "\n";
    }
    text += "        " + ToUtf8(Heading(p)) + "\n";
    if (explain && p.Evidence())
        text += "        Why:\n" + EvidenceText(*p.Evidence(), "          ");
    out.Write(text + "\n");
}

void WriteScanText(CCliScan& scan, const std::vector<CNewRegProblem*>& problems, bool explain, IOutput& out)
{
    for (const CNewRegProblem* p : problems)
        WriteProblemText(*p, explain, out);
    std::vector<std::wstring> counts;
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

struct RepairRow {
    const CNewRegProblem* problem;
    const char* outcome;
    std::wstring error;
};

std::wstring ErrorText(const CNewRegProblem& p)
{
    if (!IsErrorResult(p.Result()))
        return {};
    static const wchar_t kKindLetters[] = L"ukwh";
    const int kind = p.ResultKind();
    return FormatText(L"%lc %08X", kind >= 1 && kind <= 3 ? kKindLetters[kind] : L'u', p.ResultCode());
}

RepairRow Outcome(const CNewRegProblem& p)
{
    RepairRow row{&p, "failed", ErrorText(p)};
    if (!p.Has(CNewRegProblem::ProblemAttempted))
        row.outcome = "skipped";
    else if (p.Has(CNewRegProblem::ProblemFixed))
        row.outcome = IsNotFoundResult(p.Result()) ? "already" : "fixed";
    return row;
}

bool CountsAsFixed(const RepairRow& row)
{
    return std::string_view(row.outcome) == "fixed" || std::string_view(row.outcome) == "already";
}

void WriteRepairJson(const std::wstring& backup, const std::vector<RepairRow>& rows, bool dryRun, IOutput& out)
{
    CJsonWriter json;
    json.BeginObject().Member("backup", backup);
    if (dryRun)
        json.MemberBool("dryRun", true);
    json.Key("results").BeginArray();
    int fixed = 0, failed = 0;
    for (const RepairRow& row : rows) {
        const CNewRegProblem& p = *row.problem;
        json.BeginObject()
            .Member("number", p.Number())
            .Member("category", static_cast<int>(p.Category()))
            .Member("key", p.KeyPath())
            .Member("value", p.ValueName())
            .Member("outcome", FromUtf8(row.outcome))
            .Member("error", row.error);
        if (dryRun)
            json.Member("remove", p.Resolver() ? p.Resolver()->Describe() : std::wstring());
        json.EndObject();
        WritePiece(json, out);
        if (dryRun)
            continue;
        (CountsAsFixed(row) ? fixed : failed)++;
    }
    json.EndArray().Member("fixed", fixed).Member("failed", failed).EndObject();
    WriteRest(json, out);
}

void WriteRepairText(const std::wstring& backup, const std::vector<RepairRow>& rows, IOutput& out)
{
    int fixed = 0;
    for (const RepairRow& row : rows) {
        const CNewRegProblem& p = *row.problem;
        std::string line = ToUtf8(FormatText(L"%06d  %-8hs", p.Number(), row.outcome));
        line += ReadableText(p.Resolver() ? p.Resolver()->Describe() : p.KeyPath());
        if (!row.error.empty()) {
            line += "  (error " + ToUtf8(row.error) + ": " +
                    ToUtf8(Trim(SystemErrorText(p.ResultCode(), static_cast<ERRKIND>(p.ResultKind())))) + ")";
        }
        out.Write(line + "\n");
        fixed += CountsAsFixed(row) ? 1 : 0;
    }
    out.Line(FormatText(L"Fixed %d of %d problems.", fixed, static_cast<int>(rows.size())));
    if (!backup.empty())
        out.Line(L"Backup: " + backup + L" (undo with: KelvaneCmd restore " + backup + L")");
}

void WriteDryRunText(const std::vector<RepairRow>& rows, IOutput& out)
{
    for (const RepairRow& row : rows) {
        const CNewRegProblem& p = *row.problem;
        out.Write(ToUtf8(FormatText(L"%06d  would remove  ", p.Number())) +
                  ReadableText(p.Resolver() ? p.Resolver()->Describe() : p.KeyPath()) + "\n");
    }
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
    return problems.empty() ? kExitSuccess : kExitProblems;
}

int RunRepairCommand(const CliRequest& request, CliIo& io)
{
    if (!request.dryRun && !::IsUserAnAdmin()) {
        io.err.Line(GetText(L"REQUIRE_ADMIN_MSG"));
        return kExitFailure;
    }
    CCliScan scan(request.categories, io.err);
    scan.Scan();
    if (scan.Stopped()) {
        io.err.Line(L"The scan was stopped; nothing was repaired.");
        return kExitFailure;
    }
    const std::vector<CNewRegProblem*> problems = scan.Problems();
    std::wstring backup;
    if (!request.dryRun && !problems.empty()) {
        if (!scan.Repair()) {
            io.err.Line(L"The backup could not be started, so nothing was repaired.");
            return kExitFailure;
        }
        backup = scan.Engine().Backup().Name();
    }
    std::vector<RepairRow> rows;
    for (const CNewRegProblem* p : problems)
        rows.push_back(Outcome(*p));
    if (request.json)
        WriteRepairJson(backup, rows, request.dryRun, io.out);
    else if (request.dryRun)
        WriteDryRunText(rows, io.out);
    else
        WriteRepairText(backup, rows, io.out);
    const bool anyFailed =
        !request.dryRun && std::any_of(rows.begin(), rows.end(), [](const RepairRow& r) { return !CountsAsFixed(r); });
    return anyFailed ? kExitProblems : kExitSuccess;
}
