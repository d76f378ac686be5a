#pragma once
// The evidence of a path judgement: the text is judged again with every
// question and answer written down. Inside a scan the answers come from the
// scan's own (CPathAnswerScope), so the facts are those the verdict rested on
// and cost no new file-system calls; only problems are judged again.
#include "scan/ProblemEvidence.h"
#include "scanners/PathFileSystem.h"
#include <string_view>

// The candidates the evaluator built from the text with their verdicts, the
// drive types asked, short names replaced, and for each missing candidate
// the deepest part of it that exists. The rule says whether the text names
// a missing path now.
ProblemEvidencePtr PathEvidence(std::wstring_view text, EvidenceKind kind = EvidenceKind::Path,
                                IPathFileSystem& fs = Win32PathFileSystem());
// The same facts appended to evidence, depth levels deep; true when the text
// names a missing path.
bool AddPathFacts(CProblemEvidence& evidence, std::wstring_view text, uint8_t depth,
                  IPathFileSystem& fs = Win32PathFileSystem());
