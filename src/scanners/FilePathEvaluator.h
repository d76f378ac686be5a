#pragma once
// Does a registry string name, from a drive letter, a file or folder that no
// longer exists? The string may be a command line, hold variables, quotes,
// URLs, several paths or none. Three passes: tokenizing, candidate analysis
// from each drive, and the decision over all drive starts.
#include "scanners/PathFileSystem.h"
#include "scanners/PathResults.h"
#include <memory>
#include <string_view>
#include <vector>

struct CTokenTreeDeleter {
    void operator()(CTokenRoot* root) const noexcept;
};
// A token tree kept after an evaluation, with its result entries.
using TokenTreePtr = std::unique_ptr<CTokenRoot, CTokenTreeDeleter>;

// The verdict of one drive start: its chosen code and the interpreted path
// text of its chosen record.
struct CPathVerdict {
    DWORD code = 0;
    std::wstring text;
};

// Evaluations share no state beyond read-only tables, but the callers (scan
// worker, startup manager) still run one at a time.
class CFilePathEvaluator {
public:
    explicit CFilePathEvaluator(IPathFileSystem& fs = Win32PathFileSystem()) noexcept : m_fs(fs) {}
    // observe: every question the evaluation asks is written down there
    // (for a problem's evidence).
    CFilePathEvaluator(IPathFileSystem& fs, PathObservations* observe) noexcept : m_fs(fs), m_observe(observe) {}

    // True when the text names a missing path. With keep, the caller receives
    // the token tree with its entries and frees it (TokenTreePtr does so
    // through Free).
    bool Evaluate(std::wstring_view text, TokenTreePtr* keep = nullptr) const;
    static void Free(CTokenRoot* root) noexcept;

    // The entries of an evaluation in order of their drive starts.
    std::vector<CPathVerdict> Verdicts(std::wstring_view text) const;

private:
    void AnalyzeCandidates(CTokenRoot& root) const;
    static void Decide(CTokenRoot& root);

    IPathFileSystem& m_fs;
    PathObservations* m_observe = nullptr;
};

// False exactly when the text names a missing file or folder; what every
// scanner asks before reporting a value as pointing nowhere.
bool IsValidFilePath(std::wstring_view text);
