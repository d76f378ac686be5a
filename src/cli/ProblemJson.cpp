/*
 * Turns one scan problem, with its evidence if any, into a JSON object through a shared
 * CJsonWriter, and turns evidence into indented plain-text lines. WriteProblemJson writes the
 * problem's fields, then gives the "evidence" value to WriteEvidenceJson or writes null, so each
 * call adds exactly one value to the writer.
 */
#include "cli/ProblemJson.h"
#include "base/Text.h"
#include "scan/ScanCategoryTable.h"

void WriteEvidenceJson(CJsonWriter& json, const CProblemEvidence& evidence)
{
    json.BeginObject()
        .Member("kind", FromUtf8(EvidenceKindName(evidence.kind)))
        .Member("judged", evidence.judged)
        .Member("rule", FromUtf8(EvidenceRuleName(evidence.rule)))
        .Member("ruleText", EvidenceRuleWords(evidence.rule))
        .MemberBool("limited", evidence.limited);
    static const struct {
        EvidenceRole role;
        const char* name;
    } kGroups[] = {{EvidenceRole::Candidate, "candidates"}, {EvidenceRole::Check, "checks"}, {EvidenceRole::Link, "chain"}};
    // Facts are kept in one flat list, so each group walks all of them and keeps those of its
    // role. Every group's array is written even when it is empty, and a fact whose role matches
    // none of the three groups is not written at all.
    for (const auto& group : kGroups) {
        json.Key(group.name).BeginArray();
        for (const CEvidenceFact& fact : evidence.facts) {
            if (fact.role != group.role)
                continue;
            json.BeginObject()
                .Member("subject", fact.subject)
                .Member("answer", FromUtf8(EvidenceAnswerName(fact.answer)))
                .Member("detail", fact.detail)
                .Member("depth", static_cast<int64_t>(fact.depth))
                .MemberBool("decisive", fact.decisive)
                .EndObject();
        }
        json.EndArray();
    }
    json.EndObject();
}

void WriteProblemJson(CJsonWriter& json, const CNewRegProblem& p)
{
    json.BeginObject()
        .Member("number", p.Number())
        .Member("category", static_cast<int>(p.Category()))
        .Member("categoryName", ScanCategoryTable()[p.Category()].DisplayName)
        .Member("key", p.KeyPath())
        .Member("value", p.ValueName())
        .Member("data", p.Data())
        .Member("code", Hex32(p.Code()))
        .Member("text", FormatProblemText(p, PTP_MESSAGE | PTP_LOCATION | PTP_MESSAGE_ID))
        .Key("evidence");
    // The "evidence" key is already open, so exactly one value must follow it: the object or null.
    if (const CProblemEvidence* evidence = p.Evidence())
        WriteEvidenceJson(json, *evidence);
    else
        json.Null();
    json.EndObject();
}

std::string EvidenceText(const CProblemEvidence& evidence, const char* indent)
{
    std::string text;
    // Each described line gets the indent in front and a newline at the end. Evidence with no
    // lines gives an empty string.
    for (const std::wstring& line : DescribeEvidence(evidence))
        text += indent + ReadableText(line) + "\n";
    return text;
}
