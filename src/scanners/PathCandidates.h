#pragma once
// The path candidates grown from one drive start, span by span, and judged
// by the token analyzers after each span.
#include "scanners/PathFileSystem.h"
#include "scanners/PathResults.h"
#include <list>
#include <string>

class CTokenAnalyzer;

class CPathCandidates {
public:
    using Candidate = std::list<std::wstring>::iterator;

    // One empty candidate; verdicts go into entry.
    CPathCandidates(const CTokenPos& start, CPathResultEntry& entry, CPathProbe& probe,
                    CPathEvaluationSteps& steps);

    // Grows every candidate along a drive start and records the verdicts;
    // returns where reading resumes.
    static CTokenPos Run(const CTokenPos& start, CPathResultEntry& entry, CPathProbe& probe,
                         CPathEvaluationSteps& steps);

    // Appends the span to every candidate and runs the analyzer chain on each;
    // a candidate that reaches a verdict is recorded and removed.
    void AnalyzeSpan(const CTokenSpan& span, const CTokenSpan& next);
    // Inserts a copy of the candidate just before it and runs the analyzers
    // after caller on the copy; a verdict is recorded and removes the copy,
    // otherwise the copy grows on with the others.
    void Fork(Candidate candidate, const CTokenAnalyzer& caller, const CTokenSpan& span, const CTokenSpan& next);

    bool Empty() const noexcept { return m_candidates.empty(); }
    CPathProbe& Probe() noexcept { return m_probe; }

private:
    DWORD RunChain(size_t first, Candidate candidate, const CTokenSpan& span, const CTokenSpan& next);
    void Record(DWORD code, const std::wstring& text);
    void DropDuplicates();

    CTokenPos m_start;
    std::list<std::wstring> m_candidates;
    CPathResultEntry& m_entry;
    CPathProbe& m_probe;
    CPathEvaluationSteps& m_steps;
};
