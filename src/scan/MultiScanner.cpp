/*
 * Runs child scanners one after another. m_current indexes the child whose tests run; when that
 * child runs out, NextTest ends it and starts the next. Problem and fixed counts are summed over
 * all children, and the problem iterator walks every child's problems in turn. Until OnStartScan,
 * m_current equals the child count, so no child is current.
 */
#include "scan/MultiScanner.h"

class CMultiScanner::CProblemIterator : public IProblemIterator {
public:
    explicit CProblemIterator(const std::vector<std::unique_ptr<IScanner>>& children) : m_children(children) {}
    bool Next() override
    {
        for (;;) {
            if (!m_inner) {
                if (m_child >= m_children.size())
                    return false;
                // Each child's iterator is fetched only when reached, and children with no
                // problems are passed over.
                m_inner = m_children[m_child++]->GetProblems();
            }
            if (m_inner->Next())
                return true;
            m_inner.reset();
        }
    }
    CNewRegProblem* Current() override { return m_inner ? m_inner->Current() : nullptr; }

private:
    const std::vector<std::unique_ptr<IScanner>>& m_children;
    size_t m_child = 0;
    ProblemIteratorPtr m_inner;
};

CMultiScanner::CMultiScanner(LogBatchPtr batch) : m_batch(std::move(batch)) {}

void CMultiScanner::Add(std::unique_ptr<IScanner> child)
{
    if (m_children.empty()) {
        m_name = child->GetName();
        m_defaultName = child->GetDefaultName();
    }
    m_children.push_back(std::move(child));
    m_current = m_children.size(); // nothing current until the scan starts
}

IScanner* CMultiScanner::Current() const
{
    return m_current < m_children.size() ? m_children[m_current].get() : nullptr;
}

void CMultiScanner::LogException(const wchar_t* operation)
{
    LogCaughtException(m_batch.get(), operation);
}

void CMultiScanner::OnStartScan()
{
    // Only the first child is started here; the others are started by NextTest when their turn
    // comes.
    m_current = 0;
    if (IScanner* child = Current())
        child->OnStartScan();
}

void CMultiScanner::OnEndScan(bool cancelled)
{
    if (IScanner* child = Current())
        child->OnEndScan(cancelled);
}

bool CMultiScanner::NextTest()
{
    // A child with no tests is ended and the next started at once. With children A (no tests) and
    // B, the first call ends A, starts B and returns B's first test.
    for (IScanner* child = Current(); child; child = Current()) {
        if (child->NextTest())
            return true;
        try {
            // Exceptions from ending or starting a child are logged and not rethrown, so the walk
            // goes on; those from a child's NextTest still propagate.
            child->OnEndScan(false);
        } catch (...) {
            LogException(L"OnEndScan");
        }
        ++m_current;
        IScanner* next = Current();
        // After the last child, m_current equals the child count, so the caller's later OnEndScan
        // reaches no child; the last child was already ended here.
        if (!next)
            return false;
        try {
            next->OnStartScan();
        } catch (...) {
            LogException(L"OnStartScan"); // the child is walked all the same
        }
    }
    return false;
}

void CMultiScanner::PerformTest()
{
    if (IScanner* child = Current())
        child->PerformTest();
}

std::wstring CMultiScanner::GetCurrentLocation() const
{
    IScanner* child = Current();
    return child ? child->GetCurrentLocation() : std::wstring();
}

int CMultiScanner::GetProblemCount() const
{
    int total = 0;
    for (const auto& child : m_children)
        total += child->GetProblemCount();
    return total;
}

int CMultiScanner::GetFixedCount() const
{
    int total = 0;
    for (const auto& child : m_children)
        total += child->GetFixedCount();
    return total;
}

ProblemIteratorPtr CMultiScanner::GetProblems()
{
    return ProblemIteratorPtr(new CUnknownFoundation<CProblemIterator>(m_children));
}

void CMultiScanner::AddFixed()
{
    // A fix is credited to the running child only; after the walk ends, no child receives it.
    if (IScanner* child = Current())
        child->AddFixed();
}

void CMultiScanner::CollectEvidence(bool on)
{
    // Passed to every child, including those not started yet.
    for (auto& child : m_children)
        child->CollectEvidence(on);
}
