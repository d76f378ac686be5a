#pragma once
// The six token analyzers that judge a path candidate after each span. The
// first that returns a result code ends the candidate with that verdict.
#include "scanners/PathCandidates.h"
#include <array>

class CTokenAnalyzer {
public:
    virtual ~CTokenAnalyzer() = default;
    // 0 (no verdict) or a result code for the candidate, which already holds
    // the span's text; next is the span after it.
    virtual DWORD Analyze(CPathCandidates& set, CPathCandidates::Candidate candidate, const CTokenSpan& span,
                          const CTokenSpan& next) const = 0;
};

// A drive that is not a fixed disk exempts the path.
class CTokenAnalyzer_exempt_drive : public CTokenAnalyzer {
public:
    DWORD Analyze(CPathCandidates& set, CPathCandidates::Candidate candidate, const CTokenSpan& span,
                  const CTokenSpan& next) const override;
};

// A short (8.3) last component is replaced by its long form.
class CTokenAnalyzer_8dot3 : public CTokenAnalyzer {
public:
    DWORD Analyze(CPathCandidates& set, CPathCandidates::Candidate candidate, const CTokenSpan& span,
                  const CTokenSpan& next) const override;
};

// A 64-bit folder is also tried as the folder it is redirected to.
class CTokenAnalyzer_branch_x64 : public CTokenAnalyzer {
public:
    DWORD Analyze(CPathCandidates& set, CPathCandidates::Candidate candidate, const CTokenSpan& span,
                  const CTokenSpan& next) const override;
};

// A command without its extension: a file found once a PATHEXT extension is added.
class CTokenAnalyzer_executable : public CTokenAnalyzer {
public:
    DWORD Analyze(CPathCandidates& set, CPathCandidates::Candidate candidate, const CTokenSpan& span,
                  const CTokenSpan& next) const override;
};

// An existing file, or a folder the path does not go on into.
class CTokenAnalyzer_file_exists : public CTokenAnalyzer {
public:
    DWORD Analyze(CPathCandidates& set, CPathCandidates::Candidate candidate, const CTokenSpan& span,
                  const CTokenSpan& next) const override;
};

// Nothing on disk starts with the candidate.
class CTokenAnalyzer_invalid : public CTokenAnalyzer {
public:
    DWORD Analyze(CPathCandidates& set, CPathCandidates::Candidate candidate, const CTokenSpan& span,
                  const CTokenSpan& next) const override;
};

// The analyzers in chain order (process-wide instances).
const std::array<const CTokenAnalyzer*, 6>& TokenAnalyzerChain();
