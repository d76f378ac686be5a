/*
 * Records the walk of a COM registration as a flat vector of events, each pointing to its parent
 * by index, and turns that record into the evidence for one problem. CTraceStep brackets every
 * structure, item and reference with Begin and End, so m_open always names the innermost
 * unfinished event; answers are written onto events afterwards. ComEvidence finds the failing
 * event that matches the problem, and CChainWriter writes it and then, recursively, each failing
 * child, cut off by depth and link limits. The trace is reached through a thread-local pointer,
 * which is read only while some scope is installed.
 */
#include "scanners/RegStructTrace.h"
#include "base/Text.h"
#include "scanners/FilePathEvaluator.h"
#include "scanners/PathEvidence.h"
#include "scanners/RegStructStatus.h"
#include <atomic>

namespace {

// Each thread sees only the trace of its innermost CRegStructTraceScope; scopes nest by saving the
// outer pointer.
thread_local CRegStructTrace* t_trace = nullptr;
// Traces installed on any thread: while there are none, the hooks of the
// walk skip the thread-local lookup (a call with this compiler).
std::atomic<int> g_traces{0};

// The chain is cut here: deeper links are not written (and the evidence says so).
constexpr uint8_t kMaxDepth = 10;
// Links are counted over the whole chain, not per level, so a wide tree is cut as well as a deep
// one.
constexpr size_t kMaxLinks = 40;

// Sound, whitelisted, unrecognised and unjudged answers end a chain; any other answer, LimitCut
// and OnChain included, is a failing link that gets written and followed.
bool Fails(EvidenceAnswer answer)
{
    return answer != EvidenceAnswer::Sound && answer != EvidenceAnswer::Whitelisted &&
           answer != EvidenceAnswer::NotRecognised && answer != EvidenceAnswer::NotJudged;
}

// Example: for key "K", a subkey item "InprocServer32" reads "K\InprocServer32", a value
// "ThreadingModel" reads "K value ThreadingModel", and an empty item name reads "K (default
// value)".
std::wstring Subject(const CRegStructTraceEvent& e)
{
    switch (e.kind) {
    case CRegStructTraceEvent::Item:
        if (e.isKey)
            return e.key + L"\\" + e.item;
        return e.key + (e.item.empty() ? std::wstring(L" (default value)") : L" value " + e.item);
    default:
        return e.key;
    }
}

class CChainWriter {
public:
    CChainWriter(const CRegStructTrace& trace, CProblemEvidence& evidence) : m_events(trace.Events()), m_evidence(evidence)
    {
    }

    void Write(int index, uint8_t depth)
    {
        const CRegStructTraceEvent& e = m_events[index];
        // A link past either limit is dropped together with all of its children, since the
        // recursion stops here; limited marks the chain as incomplete.
        if (depth > kMaxDepth || m_links >= kMaxLinks) {
            m_evidence.limited = true;
            return;
        }
        ++m_links;
        CEvidenceFact& fact = m_evidence.Add(EvidenceRole::Link, e.answer, Subject(e), e.text, depth);
        fact.decisive = depth == 0;
        // A file entry's text adds its path facts one level below the link that holds it.
        if (e.kind == CRegStructTraceEvent::Item && e.file && !e.text.empty())
            AddPathFacts(m_evidence, e.text, static_cast<uint8_t>(depth + 1));
        if (e.answer == EvidenceAnswer::LimitCut)
            m_evidence.limited = true;
        // Begin appends, so children always come after their parent and the scan can start at
        // index + 1.
        for (size_t child = static_cast<size_t>(index) + 1; child < m_events.size(); ++child)
            if (m_events[child].parent == index && Fails(m_events[child].answer))
                Write(static_cast<int>(child), static_cast<uint8_t>(depth + 1));
    }

private:
    const std::vector<CRegStructTraceEvent>& m_events;
    CProblemEvidence& m_evidence;
    size_t m_links = 0;
};

bool IsStructureProblem(const CNewRegProblem& problem)
{
    const unsigned low = problem.Code() & 0xFF;
    // Only a problem with neither value name nor data, and with one of these two low bytes, is
    // matched to a structure event; every other problem is matched to an item by its value name.
    return problem.ValueName().empty() && problem.Data().empty() && (low == 0x31 || low == 0x01);
}

int FindProblemEvent(const std::vector<CRegStructTraceEvent>& events, const CNewRegProblem& problem)
{
    const bool structure = IsStructureProblem(problem);
    for (size_t i = 0; i < events.size(); ++i) {
        const CRegStructTraceEvent& e = events[i];
        // Events that did not fail are skipped, so a sound event on the same key is never chosen;
        // the first match in trace order wins.
        if (!Fails(e.answer) || !EqualsNoCase(e.key, problem.KeyPath()))
            continue;
        if (structure && e.kind == CRegStructTraceEvent::Structure)
            return static_cast<int>(i);
        if (!structure && e.kind == CRegStructTraceEvent::Item && EqualsNoCase(e.item, problem.ValueName()))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

CRegStructTrace* CRegStructTrace::Current() noexcept
{
    // While no scope exists on any thread, the thread-local pointer is not read at all and null is
    // returned.
    return g_traces.load(std::memory_order_relaxed) != 0 ? t_trace : nullptr;
}

int CRegStructTrace::Begin(CRegStructTraceEvent::Kind kind, std::wstring key, std::wstring item, bool isKey)
{
    // The new event's parent is the event open right now, and the new one becomes the open one.
    // Callers keep the returned index, not a reference, because emplace_back may move the events.
    CRegStructTraceEvent& e = m_events.emplace_back();
    e.kind = kind;
    e.parent = m_open;
    e.key = std::move(key);
    e.item = std::move(item);
    e.isKey = isKey;
    m_open = static_cast<int>(m_events.size() - 1);
    return m_open;
}

void CRegStructTrace::End(int event) noexcept
{
    // The parent of the given event is restored, not that of m_open; an index out of range is
    // ignored.
    if (event >= 0 && static_cast<size_t>(event) < m_events.size())
        m_open = m_events[event].parent;
}

CRegStructTraceEvent* CRegStructTrace::Open() noexcept
{
    return m_open >= 0 ? &m_events[m_open] : nullptr;
}

CRegStructTraceEvent* CRegStructTrace::OpenOf(CRegStructTraceEvent::Kind kind) noexcept
{
    for (int i = m_open; i >= 0; i = m_events[i].parent)
        if (m_events[i].kind == kind)
            return &m_events[i];
    return nullptr;
}

void CRegStructTrace::ItemOutcome(EvidenceAnswer answer, const std::wstring* text)
{
    CRegStructTraceEvent* e = Open();
    if (!e || e->kind != CRegStructTraceEvent::Item)
        return;
    // An entry that IsValidStructFile marked as a file turns a Bad answer into FileMissing.
    e->answer = (answer == EvidenceAnswer::Bad && e->file) ? EvidenceAnswer::FileMissing : answer;
    if (text)
        e->text = *text;
}

CRegStructTraceScope::CRegStructTraceScope() : m_outer(t_trace)
{
    g_traces.fetch_add(1, std::memory_order_relaxed);
    t_trace = &m_trace;
}

CRegStructTraceScope::~CRegStructTraceScope()
{
    // The outer trace is restored, so that nested scopes unwind in order.
    t_trace = m_outer;
    g_traces.fetch_sub(1, std::memory_order_relaxed);
}

void CTraceStep::Answer(EvidenceAnswer answer) noexcept
{
    if (m_trace)
        m_trace->At(m_event).answer = answer;
}

// Example: RSS_INVALID (4) after items were seen gives WhollyInvalid, with none seen Empty;
// RSS_UNRECOGNISED (2) alone gives Bad; 3 and 0x11 have bit 0 set and give Sound.
EvidenceAnswer TraceAnswer(unsigned status, bool heldItems) noexcept
{
    if (status & RSS_VALID)
        return EvidenceAnswer::Sound;
    if (status & RSS_NOT_FOUND)
        return EvidenceAnswer::KeyAbsent;
    if (status & RSS_INVALID)
        return heldItems ? EvidenceAnswer::WhollyInvalid : EvidenceAnswer::Empty;
    return EvidenceAnswer::Bad;
}

bool IsValidStructFile(std::wstring_view text)
{
    // The open item is marked before the path is checked, so its later Bad outcome is recorded as
    // FileMissing.
    if (CRegStructTrace* trace = CRegStructTrace::Current())
        if (CRegStructTraceEvent* e = trace->Open(); e && e->kind == CRegStructTraceEvent::Item)
            e->file = true;
    return IsValidFilePath(text);
}

ProblemEvidencePtr ComEvidence(const CRegStructTrace& trace, const CNewRegProblem& problem)
{
    const int at = FindProblemEvent(trace.Events(), problem);
    if (at < 0)
        return nullptr;
    auto evidence = std::make_unique<CProblemEvidence>();
    evidence->kind = EvidenceKind::Com;
    evidence->judged = problem.KeyPath();
    const CRegStructTraceEvent& e = trace.Events()[at];
    // An item event gives ComItemBad; a structure event gives ComStructureEmpty when it held
    // nothing and ComStructureInvalid otherwise.
    evidence->rule = e.kind == CRegStructTraceEvent::Item         ? EvidenceRule::ComItemBad
                     : e.answer == EvidenceAnswer::Empty          ? EvidenceRule::ComStructureEmpty
                                                                  : EvidenceRule::ComStructureInvalid;
    // Writing starts at depth 0, the only fact marked decisive.
    CChainWriter(trace, *evidence).Write(at, 0);
    return evidence;
}
