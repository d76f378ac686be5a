/*
 * Holds the six analyzers that judge a path candidate after a span, and the fixed order they are
 * listed in. Each Analyze gets the candidate set, the candidate (which already holds the span's
 * text), the span, and the span after it. It returns 0 to give no verdict, or a result code. The
 * short-name, redirection and folder analyzers may call set.Fork before changing the candidate, so
 * the form it had before the change is handed to Fork as well. Disk checks go through the probe
 * that set.Probe() returns.
 */
#include "scanners/TokenAnalyzers.h"
#include "base/Text.h"
#include "scanners/FilePathTables.h"
#include <cwctype>

namespace {

// The next span may end, or does end, the path.
constexpr DWORD kEndMask = TF_MAY_END | TF_END;
constexpr size_t kLongestShortName = 12; // the last component with its '\'
// Candidates no longer than this that match nothing on disk are judged not a path rather than
// missing; for example, 3 characters gives PR_NOT_A_PATH and 11 gives PR_MISSING.
constexpr size_t kNotAPathLength = 10;

} // namespace

// Acts only on a drive-letter span. It builds the root from the upper-cased letter, such as "C:\".
// A fixed drive gives no verdict, so the later analyzers still judge the path.
DWORD CTokenAnalyzer_exempt_drive::Analyze(CPathCandidates& set, CPathCandidates::Candidate,
                                           const CTokenSpan& span, const CTokenSpan&) const
{
    if (!(span.flags & TF_DRIVE_LETTER) || span.text.empty())
        return 0;
    const wchar_t root[] = {static_cast<wchar_t>(std::towupper(span.text[0])), L':', L'\\', L'\0'};
    switch (set.Probe().DriveType(root)) {
    case DRIVE_FIXED:
        return 0;
    case DRIVE_REMOTE:
        return PR_DRIVE_REMOTE;
    case DRIVE_UNKNOWN:
        return PR_DRIVE_UNKNOWN;
    default:
        return PR_DRIVE_OTHER;
    }
}

namespace {

// Whether the candidate's last component could be a short name that has a
// different long form; gives the long form.
bool FindLongForm(CPathProbe& probe, const std::wstring& candidate, std::wstring& longForm)
{
    // The length counts from the last '\'. Example: "C:\PROGRA~1" has 11 characters with the slash
    // at 2, so 11 - 2 = 9 ≤ 12 and the check goes on.
    size_t slash = candidate.rfind(L'\\');
    if (slash == std::wstring::npos || candidate.size() - slash > kLongestShortName)
        return false;
    // Generated short names always hold a '~'; without one the long form can
    // differ only in case, and the lookup is costly (one search per level).
    if (candidate.find(L'~') == std::wstring::npos)
        return false;
    // The existence check comes before the long-name lookup, and paths of MAX_PATH or more are
    // left alone.
    if (candidate.size() >= MAX_PATH || !probe.Exists(candidate))
        return false;
    // A failed lookup, or a long form equal to the candidate apart from case, means nothing needs
    // replacing.
    if (!probe.LongPathName(candidate, longForm) || EqualsNoCase(longForm, candidate))
        return false;
    // The long form came from an existing path, so the probe is told it exists.
    probe.NoteExists(longForm);
    return true;
}

} // namespace

DWORD CTokenAnalyzer_8dot3::Analyze(CPathCandidates& set, CPathCandidates::Candidate candidate,
                                    const CTokenSpan& span, const CTokenSpan& next) const
{
    // A component is complete only before a separator or where the path may end.
    if (!(next.flags & (TF_SEPARATOR | kEndMask)))
        return 0;
    std::wstring longForm;
    if (!FindLongForm(set.Probe(), *candidate, longForm))
        return 0;
    // Before a separator, Fork is called while the candidate still holds the short form; at the
    // end of the path the candidate is only replaced.
    if (next.flags & TF_SEPARATOR)
        set.Fork(candidate, *this, span, next);
    *candidate = std::move(longForm);
    return 0;
}

DWORD CTokenAnalyzer_branch_x64::Analyze(CPathCandidates& set, CPathCandidates::Candidate candidate,
                                         const CTokenSpan& span, const CTokenSpan& next) const
{
    // Only a complete folder, followed by a separator, is looked up in the redirection table.
    if (!(next.flags & TF_SEPARATOR))
        return 0;
    const std::wstring* redirected = FindRedirectedFolder(*candidate);
    if (redirected == nullptr)
        return 0;
    set.Fork(candidate, *this, span, next);
    *candidate = *redirected;
    return 0;
}

// Only at a possible end of the path is the candidate tried with each executable extension.
DWORD CTokenAnalyzer_executable::Analyze(CPathCandidates& set, CPathCandidates::Candidate candidate,
                                         const CTokenSpan&, const CTokenSpan& next) const
{
    if (!(next.flags & kEndMask))
        return 0;
    return set.Probe().HasExecutable(*candidate, ExecutableExtensions()) ? PR_EXECUTABLE : 0;
}

namespace {

// The path goes on into the folder: a separator follows, then a letter or digit.
bool ContinuesIntoFolder(const CTokenSpan& next)
{
    // Example: in "C:\Windows\System32", the separator after "Windows" is followed by 'S', so the
    // path continues into that folder.
    return (next.flags & TF_SEPARATOR) && next.end.IsValid() && std::iswalnum(next.end.Char());
}

} // namespace

DWORD CTokenAnalyzer_file_exists::Analyze(CPathCandidates& set, CPathCandidates::Candidate candidate,
                                          const CTokenSpan& span, const CTokenSpan& next) const
{
    // A separator span is never judged, which leaves the folder check to the span before it.
    if (span.flags & TF_SEPARATOR)
        return 0;
    CPathProbe& probe = set.Probe();
    if (!probe.Exists(*candidate))
        return 0;
    if (!probe.IsDirectory(*candidate))
        return PR_FILE;
    // A folder the path goes on into is no verdict yet; the next component decides.
    if (ContinuesIntoFolder(next))
        return 0;
    // The candidate is forked, then the folder becomes the verdict for this candidate.
    set.Fork(candidate, *this, span, next);
    return PR_DIRECTORY;
}

DWORD CTokenAnalyzer_invalid::Analyze(CPathCandidates& set, CPathCandidates::Candidate candidate,
                                      const CTokenSpan&, const CTokenSpan&) const
{
    // Candidates shorter than three characters are too short to judge.
    if (candidate->size() < 3)
        return 0;
    // Any prefix match on disk means the path could still grow into something that exists.
    if (set.Probe().MatchPrefix(*candidate) != CPathProbe::Prefix::Nothing)
        return 0;
    return candidate->size() <= kNotAPathLength ? PR_NOT_A_PATH : PR_MISSING;
}

// The instances are built once, on the first call, and shared by every caller. They are listed as
// drive exemption first, then the two rewrites, then the executable and existence checks, and the
// invalid check last.
const std::array<const CTokenAnalyzer*, 6>& TokenAnalyzerChain()
{
    static const CTokenAnalyzer_exempt_drive exemptDrive;
    static const CTokenAnalyzer_8dot3 shortName;
    static const CTokenAnalyzer_branch_x64 redirection;
    static const CTokenAnalyzer_executable executable;
    static const CTokenAnalyzer_file_exists fileExists;
    static const CTokenAnalyzer_invalid invalid;
    static const std::array<const CTokenAnalyzer*, 6> chain = {
        &exemptDrive, &shortName, &redirection, &executable, &fileExists, &invalid,
    };
    return chain;
}
