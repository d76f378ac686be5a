#pragma once
// The walk of a COM registration written down step by step, so that a
// problem's evidence can name the chain of registrations from the reported
// entry to its broken end. A trace exists only while a registration that
// had problems is validated once more (CRegStructTraceScope), and only when
// the scan collects evidence; otherwise every hook is a test of one
// process-wide count.
#include "scan/NewRegProblem.h"
#include <string>
#include <vector>

struct CRegStructTraceEvent {
    enum Kind : uint8_t { Structure, Item, Reference };
    Kind kind = Structure;
    EvidenceAnswer answer = EvidenceAnswer::Sound;
    bool isKey = false;  // an item that is a subkey
    bool file = false;   // an item judged as a file
    int parent = -1;
    std::wstring key;    // structure: its path; item: the structure's path; reference: what it names
    std::wstring item;   // item name
    std::wstring text;   // item text
};

class CRegStructTrace {
public:
    // The trace of this thread, or null.
    static CRegStructTrace* Current() noexcept;

    int Begin(CRegStructTraceEvent::Kind kind, std::wstring key, std::wstring item = {}, bool isKey = false);
    void End(int event) noexcept;
    // The event being written (the innermost begun and not ended), or null.
    CRegStructTraceEvent* Open() noexcept;
    // The innermost open event of a kind, or null.
    CRegStructTraceEvent* OpenOf(CRegStructTraceEvent::Kind kind) noexcept;
    // Gives the innermost open item its outcome.
    void ItemOutcome(EvidenceAnswer answer, const std::wstring* text = nullptr);

    const std::vector<CRegStructTraceEvent>& Events() const noexcept { return m_events; }
    CRegStructTraceEvent& At(int event) { return m_events.at(static_cast<size_t>(event)); }

private:
    std::vector<CRegStructTraceEvent> m_events;
    int m_open = -1;
};

// Installs a trace on this thread for its lifetime.
class CRegStructTraceScope {
public:
    CRegStructTraceScope();
    ~CRegStructTraceScope();
    CRegStructTraceScope(const CRegStructTraceScope&) = delete;
    CRegStructTraceScope& operator=(const CRegStructTraceScope&) = delete;
    CRegStructTrace& Trace() noexcept { return m_trace; }

private:
    CRegStructTrace m_trace;
    CRegStructTrace* m_outer;
};

// Begins an event when a trace is on; ends it when it goes out of scope.
class CTraceStep {
public:
    CTraceStep() = default;
    CTraceStep(CRegStructTraceEvent::Kind kind, const std::wstring& key, const std::wstring& item = {},
               bool isKey = false)
    {
        Start(kind, key, item, isKey);
    }
    // Begins the event now (when a trace is on and nothing was begun yet).
    void Start(CRegStructTraceEvent::Kind kind, const std::wstring& key, const std::wstring& item = {},
               bool isKey = false)
    {
        CRegStructTrace* trace = CRegStructTrace::Current();
        if (trace && !m_trace) {
            m_event = trace->Begin(kind, key, item, isKey);
            m_trace = trace;
        }
    }
    ~CTraceStep()
    {
        if (m_trace)
            m_trace->End(m_event);
    }
    CTraceStep(const CTraceStep&) = delete;
    CTraceStep& operator=(const CTraceStep&) = delete;
    // Sets the answer of this step (when traced).
    void Answer(EvidenceAnswer answer) noexcept;

private:
    CRegStructTrace* m_trace = nullptr;
    int m_event = -1;
};

// The answer a structure walk or a reference gave, in evidence terms.
EvidenceAnswer TraceAnswer(unsigned status, bool heldItems = true) noexcept;
// IsValidFilePath for an entry of a registration; a trace notes that the
// entry was judged as a file.
bool IsValidStructFile(std::wstring_view text);

// The chain behind one problem of a traced validation: from the entry (or the
// registration) it reports, through every failing link, down to the broken
// ends; a file at an end is judged again with its candidates. Null when the
// trace does not hold the problem's entry.
ProblemEvidencePtr ComEvidence(const CRegStructTrace& trace, const CNewRegProblem& problem);
