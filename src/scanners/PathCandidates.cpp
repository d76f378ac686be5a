/*
 * Grows path text from one drive start, one span of tokens at a time. Each live candidate gets the
 * span appended and goes through the analyzer chain, whose code either ends it with a record in
 * the entry or lets it grow on; an analyzer may fork a copy to try the rest of the chain.
 */
#include "scanners/PathCandidates.h"
#include "scanners/TokenAnalyzers.h"
#include <unordered_set>

CPathCandidates::CPathCandidates(const CTokenPos& start, CPathResultEntry& entry, CPathProbe& probe,
                                 CPathEvaluationSteps& steps)
    : m_start(start), m_candidates(1), m_entry(entry), m_probe(probe), m_steps(steps)
{
}

CTokenPos CPathCandidates::Run(const CTokenPos& start, CPathResultEntry& entry, CPathProbe& probe,
                               CPathEvaluationSteps& steps)
{
    CPathCandidates candidates(start, entry, probe, steps);
    CTokenSpan span(start);
    CTokenPos resume = span.end;
    while (span.start.IsValid() && !candidates.Empty()) {
        CTokenSpan next(span.end);
        // A second drive letter or a stop ends the path.
        if ((span.flags & TF_DRIVE_LETTER) && !(span.start == start))
            break;
        if (resume.token->Flags() & TF_STOP)
            break;
        candidates.AnalyzeSpan(span, next);
        // On a break, resume is the span left unanalyzed; when candidates run out, it is the span
        // after the last one analyzed.
        resume = next.start;
        span = next;
    }
    return resume;
}

void CPathCandidates::AnalyzeSpan(const CTokenSpan& span, const CTokenSpan& next)
{
    for (Candidate it = m_candidates.begin(); it != m_candidates.end();) {
        it->append(span.text);
        if (DWORD code = RunChain(0, it, span, next)) {
            Record(code, *it);
            it = m_candidates.erase(it);
        } else {
            ++it;
        }
    }
    DropDuplicates();
}

void CPathCandidates::Fork(Candidate candidate, const CTokenAnalyzer& caller, const CTokenSpan& span,
                           const CTokenSpan& next)
{
    const auto& chain = TokenAnalyzerChain();
    size_t first = 0;
    // A caller missing from the chain makes the copy run no analyzer and survive unchanged.
    while (first < chain.size() && chain[first] != &caller)
        ++first;
    // Inserting before the candidate keeps the copy out of AnalyzeSpan's remaining walk, so this
    // span is not appended to it twice.
    Candidate copy = m_candidates.insert(candidate, *candidate);
    if (DWORD code = RunChain(first + 1, copy, span, next)) {
        Record(code, *copy);
        m_candidates.erase(copy);
    }
}

DWORD CPathCandidates::RunChain(size_t first, Candidate candidate, const CTokenSpan& span,
                                const CTokenSpan& next)
{
    ++m_steps.steps;
    // endSteps counts steps where the following span may end or ends the path.
    if (next.flags & (TF_MAY_END | TF_END))
        ++m_steps.endSteps;
    const auto& chain = TokenAnalyzerChain();
    for (size_t i = first; i < chain.size(); ++i)
        if (DWORD code = chain[i]->Analyze(*this, candidate, span, next))
            return code;
    return 0;
}

void CPathCandidates::Record(DWORD code, const std::wstring& text)
{
    m_entry.Records().push_back(CPathRecord{code, m_start, text});
}

// Candidates with equal text have equal futures, and the later one's records
// would only repeat the earlier one's; without this, every short name on a
// path would double the candidates.
void CPathCandidates::DropDuplicates()
{
    if (m_candidates.size() < 2)
        return;
    std::unordered_set<std::wstring_view> seen;
    for (Candidate it = m_candidates.begin(); it != m_candidates.end();) {
        // Views point into list nodes, which stay put when other nodes are erased; the first of
        // equal texts is kept.
        if (seen.insert(*it).second)
            ++it;
        else
            it = m_candidates.erase(it);
    }
}
