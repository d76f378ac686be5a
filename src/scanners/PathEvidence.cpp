/*
 * Judges a path text again with a CFilePathEvaluator that writes down every file-system question
 * and answer in a local PathObservations list, then turns the evaluator's records and those
 * observations into evidence facts. AddPathFacts adds facts in a fixed order: one Candidate fact
 * per record of every result entry, then the observed drive types, long names and failed listings,
 * then the deepest confirmed part of each missing or not-a-path candidate. PathEvidence runs this
 * at depth 0 in a new CProblemEvidence and sets its rule from the evaluator's verdict.
 */
#include "scanners/PathEvidence.h"
#include "base/Text.h"
#include "scanners/FilePathEvaluator.h"
#include <algorithm>

namespace {

// Codes outside this list, such as a combined OR of several codes, give NotJudged; PR_DRIVE_OTHER
// also covers CD-ROM, RAM disk and absent drives.
EvidenceAnswer AnswerOfCode(DWORD code)
{
    switch (code) {
    case PR_NOT_A_PATH:
        return EvidenceAnswer::TooShort;
    case PR_MISSING:
        return EvidenceAnswer::Missing;
    case PR_DRIVE_UNKNOWN:
        return EvidenceAnswer::DriveUnknown;
    case PR_DRIVE_REMOTE:
        return EvidenceAnswer::DriveRemote;
    case PR_DRIVE_OTHER:
        return EvidenceAnswer::DriveRemovable;
    case PR_DIRECTORY:
        return EvidenceAnswer::FolderExists;
    case PR_FILE:
        return EvidenceAnswer::FileExists;
    case PR_EXECUTABLE:
        return EvidenceAnswer::ExistsWithExtension;
    default:
        return EvidenceAnswer::NotJudged;
    }
}

// Every GetDriveTypeW result other than fixed, remote or unknown (removable, CD-ROM, RAM disk, no
// root directory) is reported as removable.
EvidenceAnswer AnswerOfDrive(int type)
{
    switch (type) {
    case DRIVE_FIXED:
        return EvidenceAnswer::DriveFixed;
    case DRIVE_REMOTE:
        return EvidenceAnswer::DriveRemote;
    case DRIVE_UNKNOWN:
        return EvidenceAnswer::DriveUnknown;
    default:
        return EvidenceAnswer::DriveRemovable;
    }
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix)
{
    // The prefix must be strictly shorter, so the candidate itself never counts: "C:\Apps" of
    // "C:\Apps\gone.exe" is true, "C:\Apps\gone.exe" of itself is false.
    return prefix.size() < text.size() && EqualsNoCase(std::wstring_view(text).substr(0, prefix.size()), prefix);
}

bool Observed(const PathObservations& seen, CPathObservation::Question question, const std::wstring& path)
{
    // Only a yes (answer 1) to the same question about the same path, compared without case,
    // counts.
    for (const CPathObservation& o : seen)
        if (o.question == question && o.answer == 1 && EqualsNoCase(o.path, path))
            return true;
    return false;
}

// The longest part of a missing candidate that the file system confirmed:
// "C:\Apps" of "C:\Apps\gone.exe". Only answers actually given count.
void AddDeepestFound(CProblemEvidence& evidence, const PathObservations& seen, const std::wstring& candidate,
                     uint8_t depth)
{
    // Points into seen, which is not changed here, so it stays valid to the end.
    const CPathObservation* best = nullptr;
    for (const CPathObservation& o : seen) {
        // Prefix observations store the CPathProbe::Prefix value as an int, so Found is compared
        // after the same conversion.
        bool found = (o.question == CPathObservation::Exists && o.answer == 1) ||
                     (o.question == CPathObservation::Prefix && o.answer == int(CPathProbe::Prefix::Found));
        // The longest confirmed prefix wins; of equal lengths the first observed is kept.
        if (found && StartsWithNoCase(candidate, o.path) && (!best || o.path.size() > best->path.size()))
            best = &o;
    }
    if (!best)
        return;
    std::wstring folder = best->path;
    // Drops a trailing separator so the folder can match a Directory observation of the bare name;
    // a drive root such as "C:\" (3 characters) keeps it.
    if (folder.size() > 3 && folder.back() == L'\\')
        folder.pop_back();
    // FolderExists needs the evaluator to have also asked IsDirectory about that folder and got
    // yes; otherwise the kind of question that confirmed it decides.
    EvidenceAnswer answer = Observed(seen, CPathObservation::Directory, folder) ? EvidenceAnswer::FolderExists
                            : best->question == CPathObservation::Exists      ? EvidenceAnswer::Exists
                                                                               : EvidenceAnswer::PrefixFound;
    // A prefix fact shows the path as it was listed, with any trailing separator; the others show
    // the trimmed folder.
    evidence.Add(EvidenceRole::Check, answer, answer == EvidenceAnswer::PrefixFound ? best->path : folder, {}, depth);
}

void AddObservedFacts(CProblemEvidence& evidence, const PathObservations& seen, uint8_t depth)
{
    // The probe records every call, cached or not, so the same drive root can appear many times;
    // each is reported once.
    std::vector<std::wstring> drives;
    for (const CPathObservation& o : seen) {
        switch (o.question) {
        case CPathObservation::Drive:
            if (std::find(drives.begin(), drives.end(), o.path) == drives.end()) {
                drives.push_back(o.path);
                evidence.Add(EvidenceRole::Check, AnswerOfDrive(o.answer), o.path, {}, depth);
            }
            break;
        case CPathObservation::LongName:
            evidence.Add(EvidenceRole::Check, EvidenceAnswer::LongName, o.path, o.detail, depth);
            break;
        case CPathObservation::Prefix:
            if (o.answer == int(CPathProbe::Prefix::Unknown))
                evidence.Add(EvidenceRole::Check, EvidenceAnswer::ListingFailed, o.path + L"*", {}, depth);
            break;
        default:
            break;
        }
    }
}

} // namespace

bool AddPathFacts(CProblemEvidence& evidence, std::wstring_view text, uint8_t depth, IPathFileSystem& fs)
{
    PathObservations seen;
    CFilePathEvaluator evaluator(fs, &seen);
    TokenTreePtr root;
    const bool missing = evaluator.Evaluate(text, &root);
    for (const CPathResultEntry& entry : root->Entries()) {
        for (const CPathRecord& record : entry.Records()) {
            CEvidenceFact& fact =
                evidence.Add(EvidenceRole::Candidate, AnswerOfCode(record.code), record.text, {}, depth);
            // Only the record chosen as its entry's verdict, with code missing, is decisive, and
            // only when the whole text was judged missing; the chosen record is identified by
            // address.
            fact.decisive = missing && entry.HasChosen() && &entry.Chosen() == &record && record.code == PR_MISSING;
        }
    }
    // Runs after all candidate facts, so observed facts always follow them in the evidence.
    AddObservedFacts(evidence, seen, depth);
    // A second pass over the same entries, after the observed facts, adds the deepest found part
    // of each candidate that matched nothing.
    for (const CPathResultEntry& entry : root->Entries())
        for (const CPathRecord& record : entry.Records())
            if (record.code == PR_MISSING || record.code == PR_NOT_A_PATH)
                AddDeepestFound(evidence, seen, record.text, depth);
    return missing;
}

ProblemEvidencePtr PathEvidence(std::wstring_view text, EvidenceKind kind, IPathFileSystem& fs)
{
    auto evidence = std::make_unique<CProblemEvidence>();
    evidence->kind = kind;
    evidence->judged = text;
    // PathMissing when the evaluator judged the text to name a missing path, PathSound otherwise.
    evidence->rule = AddPathFacts(*evidence, text, 0, fs) ? EvidenceRule::PathMissing : EvidenceRule::PathSound;
    return evidence;
}
