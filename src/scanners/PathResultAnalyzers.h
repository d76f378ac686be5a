#pragma once
// Choosing the verdict of each drive start from the records its candidates
// produced.
#include "scanners/PathResults.h"
#include <array>

class CPathResultAnalyzer {
public:
    enum : int { kNothingDone = 0, kRecordsRemoved = 1, kEntryDecided = 2 };
    virtual ~CPathResultAnalyzer() = default;
    virtual int Analyze(CPathResultEntry& entry) const = 0;
};

// Drops records about shallower paths than the deepest one: a folder met on
// the way (C:\Program Files before a space) and any record two or more levels
// shallower, so that they do not hide the verdict about the deeper path.
class CPathResultAnalyzer_exclude_short_stop_dir_names : public CPathResultAnalyzer {
public:
    int Analyze(CPathResultEntry& entry) const override;
};

// The result analyzers in order (process-wide instances).
const std::array<const CPathResultAnalyzer*, 1>& PathResultAnalyzerChain();

// Chooses the entry's record and code: the result analyzers first, then the
// first record that found something (code above 4), else the first record.
void ChooseVerdict(CPathResultEntry& entry);
