/*
 * Implements the scanner base. A test iterator drives the scan one test at a time. Each problem
 * found goes through the whitelist sifters; when kept, it is numbered from a counter shared by
 * every scanner, written to the scan log and stored in the scanner's list, which a problem
 * iterator walks in order. Sifters for other categories are made only when first needed.
 */
#include "scan/BaseScanner.h"
#include "logs/ScanLog.h"
#include "scan/Resolvers.h"
#include "scan/ScanCategoryTable.h"

namespace {

// Shared by all scanners and pre-incremented, so after ResetProblemCounter the next kept problem
// gets number 1.
std::atomic<int> g_problemCounter{0};

} // namespace

void ResetProblemCounter()
{
    g_problemCounter = 0;
}

std::wstring ProblemKeyPath(const CBaseIterator& link)
{
    std::wstring path = link.CurrentPath();
    // Drops every trailing backslash, for example "HKLM\Software\\" becomes "HKLM\Software".
    while (!path.empty() && path.back() == L'\\')
        path.pop_back();
    return path;
}

class CBaseScanner::CProblemIterator : public IProblemIterator {
public:
    // The iterator refers to the scanner's own vector, not a copy, so it must not outlive the
    // scanner.
    explicit CProblemIterator(const std::vector<std::unique_ptr<CNewRegProblem>>& problems) : m_problems(problems) {}
    bool Next() override
    {
        if (m_next >= m_problems.size())
            return false;
        m_current = m_problems[m_next++].get();
        return true;
    }
    CNewRegProblem* Current() override { return m_current; }

private:
    const std::vector<std::unique_ptr<CNewRegProblem>>& m_problems;
    size_t m_next = 0;
    CNewRegProblem* m_current = nullptr;
};

CBaseScanner::CBaseScanner(LogBatchPtr batch, REGPROBLEM_TYPE category, const CWhiteListSifter& whitelist)
    : m_category(category), m_batch(std::move(batch)), m_filter(whitelist.CreateCategorySifter(category)),
      m_chainFilter(m_filter->CreateFilter())
{
}

CBaseScanner::~CBaseScanner()
{
    m_problems.clear();
    if (m_ownsTestIterator)
        delete m_testIterator;
}

void CBaseScanner::SetTestIterator(CBaseIterator* iterator, bool owns)
{
    // The old iterator is deleted only when owned and different from the new one, so setting the
    // same pointer again does not free it.
    if (m_ownsTestIterator && m_testIterator != iterator)
        delete m_testIterator;
    m_testIterator = iterator;
    m_ownsTestIterator = owns;
}

bool CBaseScanner::NextTest()
{
    if (!m_testIterator)
        return false;
    int result;
    // Steps that answer kStepAgain are skipped; only kStepItem counts as a test, and any other
    // result ends the scan.
    do {
        result = m_testIterator->Advance();
    } while (result == kStepAgain);
    return result == kStepItem;
}

std::wstring CBaseScanner::GetName() const
{
    return ScanCategoryTable()[m_category].DisplayName;
}

std::wstring CBaseScanner::GetDefaultName() const
{
    return ScanCategoryTable()[m_category].DefaultName;
}

std::wstring CBaseScanner::GetCurrentLocation() const
{
    return m_testIterator ? m_testIterator->CurrentPath() : std::wstring();
}

ProblemIteratorPtr CBaseScanner::GetProblems()
{
    return ProblemIteratorPtr(new CUnknownFoundation<CProblemIterator>(m_problems));
}

bool CBaseScanner::IsWhitelisted(const CNewRegProblem& problem)
{
    if (m_filter->SiftProblem(problem.KeyPath(), problem.ValueName(), problem.Data()))
        return true;
    const int category = problem.Category();
    // A problem of the scanner's own category was fully sifted above, and a category outside the
    // table has no sifter slot.
    if (category == m_category || category >= kProblemCategoryCount)
        return false;
    // Sifters for other categories are made on first need and kept for the scanner's life.
    auto& sifter = m_otherCategorySifters[category];
    if (!sifter)
        sifter = m_filter->CreateCategorySifter(category);
    return sifter->SiftProblem(problem.KeyPath(), problem.ValueName(), problem.Data()) != nullptr;
}

bool CBaseScanner::AddProblem(std::unique_ptr<CNewRegProblem> problem)
{
    problem->SetScanner(this);
    if (IsWhitelisted(*problem)) {
        LogInfo(m_batch.get(), L"Problem was ignored: " + FormatProblemLine(*problem));
        return false;
    }
    // Numbers are taken only after the whitelist check, so ignored problems leave no gaps.
    problem->SetNumber(++g_problemCounter);
    ++m_problemCount;
    WriteProblemFoundEntry(
        FormatProblemText(*problem, PTP_NUMBER | PTP_MESSAGE | PTP_LOCATION | PTP_MESSAGE_ID));
    m_problems.push_back(std::move(problem));
    return true;
}

std::unique_ptr<CNewRegProblem> CBaseScanner::MakeProblem(std::unique_ptr<IResolver> resolver, std::wstring keyPath,
                                                          std::wstring valueName, std::wstring data,
                                                          REGPROBLEM_TYPE_NEW code)
{
    return std::make_unique<CNewRegProblem>(std::move(resolver), this, std::move(keyPath), std::move(valueName),
                                            std::move(data), m_category, code);
}
