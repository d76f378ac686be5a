#pragma once
// What the file path evaluator concluded: one result entry per drive start,
// each with the records its candidates produced and the record chosen as its
// verdict; the root token of an evaluation owns them all.
#include "scanners/TokenTree.h"
#include <vector>

// Result codes: bit 0 marks a path, the higher bits say what was found.
constexpr DWORD PR_NOT_A_PATH = 0x0002;  // a prefix of at most 10 characters matches nothing
constexpr DWORD PR_MISSING = 0x0003;     // a longer prefix matches nothing
constexpr DWORD PR_DRIVE_UNKNOWN = 0x0009;
constexpr DWORD PR_DRIVE_REMOTE = 0x0011;
constexpr DWORD PR_DRIVE_OTHER = 0x0021; // removable, CD-ROM, RAM disk or no such drive
constexpr DWORD PR_DIRECTORY = 0x0101;
constexpr DWORD PR_FILE = 0x1001;
constexpr DWORD PR_EXECUTABLE = 0x3005;  // a file once an extension from PATHEXT is added

// Bit of a result code that says an existing file was found.
constexpr DWORD PR_FOUND_FILE_BIT = 0x1000;
// Bit of a result code that says an existing folder was found.
constexpr DWORD PR_FOUND_FOLDER_BIT = 0x0100;

// True when the combined code of an evaluation names a missing path: every
// verdict is "not a path" or "missing" and at least one is "missing".
constexpr bool IsMissingPathCode(DWORD combined) noexcept
{
    return (combined & 1) != 0 && combined < 4;
}

// A verdict reached by one candidate: the code, where its drive start is,
// and the interpreted path text at that moment.
struct CPathRecord {
    DWORD code = 0;
    CTokenPos start;
    std::wstring text;
};

// The records of one drive start and the one chosen as its verdict.
class CPathResultEntry {
public:
    explicit CPathResultEntry(const CTokenPos& start) : m_start(start) {}

    const CTokenPos& Start() const noexcept { return m_start; }
    std::vector<CPathRecord>& Records() noexcept { return m_records; }
    const std::vector<CPathRecord>& Records() const noexcept { return m_records; }

    bool HasChosen() const noexcept { return m_chosen < m_records.size(); }
    // The chosen record (only when HasChosen).
    const CPathRecord& Chosen() const { return m_records.at(m_chosen); }
    DWORD ChosenCode() const noexcept { return m_code; }
    void Choose(size_t record)
    {
        m_code = m_records.at(record).code;
        m_chosen = record;
    }

private:
    CTokenPos m_start;
    std::vector<CPathRecord> m_records;
    size_t m_chosen = static_cast<size_t>(-1);
    DWORD m_code = 0;
};

// How much analysing an evaluation took: each run of the analyzer chain over
// one candidate and one span is a step; an end step is one whose next span may
// end the path (where the executable listing is allowed).
struct CPathEvaluationSteps {
    unsigned steps = 0;
    unsigned endSteps = 0;
};

// The root token: the whole input text, plus the entries in order of their
// drive starts and the OR of their chosen codes.
class CTokenRoot : public CTokenNode {
public:
    explicit CTokenRoot(std::wstring text) : CTokenNode(std::move(text)) {}

    std::vector<CPathResultEntry>& Entries() noexcept { return m_entries; }
    const std::vector<CPathResultEntry>& Entries() const noexcept { return m_entries; }
    DWORD CombinedCode() const noexcept { return m_combined; }
    void SetCombinedCode(DWORD code) noexcept { m_combined = code; }
    CPathEvaluationSteps& Steps() noexcept { return m_steps; }
    const CPathEvaluationSteps& Steps() const noexcept { return m_steps; }

private:
    std::vector<CPathResultEntry> m_entries;
    DWORD m_combined = 0;
    CPathEvaluationSteps m_steps;
};
