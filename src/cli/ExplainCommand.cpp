// explain KEY [VALUE]: one entry judged now, with the facts of the verdict.
#include "base/Text.h"
#include "cli/CliCommands.h"
#include "cli/CliScan.h"
#include "cli/ProblemJson.h"
#include "scan/ScanCategoryTable.h"
#include "scanners/EntryJudge.h"

namespace {

std::wstring CategoryName(int category)
{
    // Categories outside the table's range, such as a negative one, give an empty name.
    return category >= 0 && category < kProblemCategoryCount ? ScanCategoryTable()[category].DisplayName
                                                             : std::wstring();
}

void WriteJson(const CliRequest& request, const CEntryVerdict& verdict, IOutput& out)
{
    CJsonWriter json;
    json.BeginObject().Member("key", request.name).Key("value");
    // Without a value, the value member is null rather than an empty string, so the two cases stay
    // apart.
    if (request.hasValue)
        json.String(request.text);
    else
        json.Null();
    json.Member("verdict", verdict.problem ? L"problem" : L"sound")
        .Member("category", static_cast<int64_t>(verdict.category))
        .Member("categoryName", CategoryName(verdict.category))
        .Member("rule", verdict.rule)
        .Key("evidence");
    if (verdict.evidence)
        WriteEvidenceJson(json, *verdict.evidence);
    else
        json.Null();
    json.EndObject();
    // TakeText hands the text over instead of copying it; the writer is not used afterwards.
    out.Write(json.TakeText() + "\n");
}

void WriteText(const CEntryVerdict& verdict, IOutput& out)
{
    std::string text = verdict.problem ? "Problem" : "Sound";
    // A negative category leaves out both the category name and the rule.
    if (verdict.category >= 0)
        text += " (" + ToUtf8(CategoryName(verdict.category)) + "; " + ToUtf8(verdict.rule) + ")";
    text += "\n";
    if (verdict.evidence)
        text += EvidenceText(*verdict.evidence, "  ");
    out.Write(text);
}

} // namespace

int RunExplainCommand(const CliRequest& request, CliIo& io)
{
    // A scan object supplies the scanners' and validators' set-up (the
    // whitelist among it); it is never run.
    CCliScan scan(ScanSelection{}, io.err);
    // Evidence collection is switched on before judging, so the verdict carries facts to print.
    scan.Engine().CollectEvidence(true);
    std::optional<std::wstring> value;
    if (request.hasValue)
        value = request.text;
    CEntryVerdict verdict = JudgeEntry(request.name, value, scan.Engine());
    // A non-empty failure text means no verdict was reached; it is reported, and the command exits
    // with failure.
    if (!verdict.failure.empty()) {
        io.err.Line(verdict.failure);
        return kExitFailure;
    }
    if (request.json)
        WriteJson(request, verdict, io.out);
    else
        WriteText(verdict, io.out);
    return verdict.problem ? kExitProblems : kExitSuccess;
}
