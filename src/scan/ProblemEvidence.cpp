/*
 * Turns evidence codes into JSON names and plain words, builds and measures a CProblemEvidence,
 * and renders it as text. Every lookup goes through At, so a code outside its table yields the
 * table's first entry instead of reading past its end. Nest copies an inner judgement's facts one
 * level deeper, Bytes estimates the memory held, and DescribeEvidence writes one line per fact.
 */
#include "scan/ProblemEvidence.h"
#include <iterator>

namespace {

// Pairs the JSON name with the plain words. An entry is found by the enum value alone, so the
// array below must keep EvidenceAnswer's order and count, which is 32 entries.
struct AnswerText {
    const char* name;
    const wchar_t* words;
};

// Indexed by EvidenceAnswer.
constexpr AnswerText kAnswers[] = {
    {"fileExists", L"file exists"},
    {"folderExists", L"folder exists"},
    {"existsWithExtension", L"exists once an executable extension is added"},
    {"missing", L"no such file or folder: nothing on disk starts with it"},
    {"tooShort", L"nothing on disk starts with it, but it is too short to count as a path (not judged)"},
    {"noSuchPath", L"does not exist"},
    {"exists", L"exists"},
    {"notAFolder", L"is not a folder"},
    {"prefixFound", L"something on disk starts with it"},
    {"prefixNotFound", L"nothing on disk starts with it"},
    {"listingFailed", L"could not be listed (not judged)"},
    {"hasExtension", L"found with an executable extension"},
    {"noExtension", L"no executable form found"},
    {"longName", L"short name; its long form is"},
    {"driveFixed", L"fixed drive"},
    {"driveRemote", L"network drive (not judged)"},
    {"driveRemovable", L"removable, CD-ROM or absent drive (not judged)"},
    {"driveUnknown", L"drive of unknown type (not judged)"},
    {"keyAbsent", L"key does not exist"},
    {"keyUnreadable", L"key cannot be read (not judged)"},
    {"valueAbsent", L"value does not exist"},
    {"empty", L"holds no values and no subkeys"},
    {"whollyInvalid", L"no entry of it is acceptable"},
    {"bad", L"failed its check"},
    {"fileMissing", L"names a missing file"},
    {"sound", L"sound"},
    {"notRecognised", L"holds names outside the known vocabulary"},
    {"whitelisted", L"covered by the whitelist"},
    {"onChain", L"met again on its own chain of references"},
    {"limitCut", L"not followed: a depth or work limit was reached"},
    {"notJudged", L"not judged"},
    {"reference", L"refers to"},
};

// Same pairing for EvidenceRule; the empty words of None are never printed, since DescribeEvidence
// skips that rule.
struct RuleText {
    const char* name;
    const wchar_t* words;
};

// Indexed by EvidenceRule.
constexpr RuleText kRules[] = {
    {"none", L""},
    {"pathMissing",
     L"every drive-rooted path in the text is missing or too short to be one, and at least one is missing"},
    {"pathSound", L"the text names no missing path: something in it exists or is exempt, or nothing in it starts at a drive"},
    {"fontMissing", L"the font file is in none of the places looked in"},
    {"comItemBad", L"an entry of the registration names something missing or broken"},
    {"comStructureInvalid", L"no entry of the registration is acceptable, so the registration goes as a whole"},
    {"comStructureEmpty", L"the registration key holds nothing"},
    {"emptyKey", L"the key and every key below it hold no values"},
    {"shortcutTargetMissing", L"none of the targets read from the shortcut exists"},
    {"menuFolderMissing", L"the menu item exists in none of the Start menu folders"},
};

// These follow EvidenceKind's and EvidenceRole's order, with seven entries and three.
constexpr const char* kKinds[] = {"path", "font", "com", "emptyKey", "shortcut", "msconfig", "menuOrder"};
constexpr const char* kRoles[] = {"candidate", "check", "link"};

// Guards every lookup: a code of 40 is past the 32 answers, so it yields entry 0, "fileExists"; an
// out-of-range rule yields None.
template <class Table>
const auto& At(const Table& table, size_t index)
{
    return table[index < std::size(table) ? index : 0];
}

// Counts the heap buffer as capacity plus one wide character for the terminator; for example, a
// capacity of 20 counts 42 bytes.
size_t TextBytes(const std::wstring& text)
{
    // Short texts live inside the string object.
    return text.capacity() > 7 ? (text.capacity() + 1) * sizeof(wchar_t) : 0;
}

} // namespace

// Returns the new fact so the caller can mark it decisive. The reference is only valid until the
// next append to facts, which may reallocate the vector.
CEvidenceFact& CProblemEvidence::Add(EvidenceRole role, EvidenceAnswer answer, std::wstring subject,
                                     std::wstring detail, uint8_t depth)
{
    CEvidenceFact& fact = facts.emplace_back();
    fact.role = role;
    fact.answer = answer;
    fact.depth = depth;
    fact.subject = std::move(subject);
    fact.detail = std::move(detail);
    return fact;
}

// Offsets each copied depth: an inner fact at depth 1 nested with depth 2 lands at 3. Decisive is
// cleared, so only this evidence's own facts mark the verdict, while an inner limit carries over.
void CProblemEvidence::Nest(const CProblemEvidence& inner, uint8_t depth)
{
    for (const CEvidenceFact& fact : inner.facts) {
        CEvidenceFact& copy = facts.emplace_back(fact);
        copy.depth = static_cast<uint8_t>(fact.depth + depth);
        copy.decisive = false;
    }
    limited = limited || inner.limited;
}

size_t CProblemEvidence::Bytes() const
{
    // Counts the whole capacity of the facts vector, unused slots included, on top of the object
    // and each text's heap buffer.
    size_t bytes = sizeof(*this) + TextBytes(judged) + facts.capacity() * sizeof(CEvidenceFact);
    for (const CEvidenceFact& fact : facts)
        bytes += TextBytes(fact.subject) + TextBytes(fact.detail);
    return bytes;
}

const char* EvidenceKindName(EvidenceKind kind)
{
    return At(kKinds, static_cast<size_t>(kind));
}

const char* EvidenceRoleName(EvidenceRole role)
{
    return At(kRoles, static_cast<size_t>(role));
}

const char* EvidenceAnswerName(EvidenceAnswer answer)
{
    return At(kAnswers, static_cast<size_t>(answer)).name;
}

const wchar_t* EvidenceAnswerWords(EvidenceAnswer answer)
{
    return At(kAnswers, static_cast<size_t>(answer)).words;
}

const char* EvidenceRuleName(EvidenceRule rule)
{
    return At(kRules, static_cast<size_t>(rule)).name;
}

const wchar_t* EvidenceRuleWords(EvidenceRule rule)
{
    return At(kRules, static_cast<size_t>(rule)).words;
}

// Lines follow this order: the judged text, one line per fact, the limit note, then the rule. For
// example, a decisive fact at depth 2 with subject C:\App\a.exe and answer Missing becomes four
// spaces, then "C:\App\a.exe: no such file or folder: nothing on disk starts with it  <- verdict".
std::vector<std::wstring> DescribeEvidence(const CProblemEvidence& evidence)
{
    std::vector<std::wstring> lines;
    if (!evidence.judged.empty())
        lines.push_back(L"judged: " + evidence.judged);
    for (const CEvidenceFact& fact : evidence.facts) {
        std::wstring line(2u * fact.depth, L' ');
        line += fact.subject.empty() ? L"(default value)" : fact.subject;
        line += L": ";
        line += EvidenceAnswerWords(fact.answer);
        if (!fact.detail.empty())
            line += (fact.answer == EvidenceAnswer::LongName || fact.answer == EvidenceAnswer::Reference ? L" " : L" = ") +
                    fact.detail;
        if (fact.decisive)
            line += L"  <- verdict";
        lines.push_back(std::move(line));
    }
    if (evidence.limited)
        lines.push_back(L"a limit cut this judgement short: what lies beyond it was not checked");
    if (evidence.rule != EvidenceRule::None)
        lines.push_back(L"rule: " + std::wstring(EvidenceRuleWords(evidence.rule)));
    return lines;
}
