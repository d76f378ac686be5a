#pragma once
// The common scanner bases: a plain scanner over one test iterator and the
// registry scanner.
#include "exclusions/WhiteList.h"
#include "logs/DebuggingLog.h"
#include "registry/BaseIterator.h"
#include "registry/RegStringIterator.h"
#include "scan/Scanner.h"
#include <array>
#include <atomic>
#include <memory>
#include <vector>

// The path of a key link's current key as problems carry it: without the
// trailing backslash of iterator paths.
std::wstring ProblemKeyPath(const CBaseIterator& link);

class CBaseScanner : public IScanner {
public:
    // whitelist: the scan's master sifter; this scanner sifts with its own
    // view of it, restricted to the bit of its category.
    CBaseScanner(LogBatchPtr batch, REGPROBLEM_TYPE category, const CWhiteListSifter& whitelist);
    ~CBaseScanner() override;

    bool NextTest() override;
    std::wstring GetName() const override;
    std::wstring GetDefaultName() const override;
    std::wstring GetCurrentLocation() const override;
    int GetProblemCount() const override { return m_problemCount.load(); }
    int GetFixedCount() const override { return m_fixedCount.load(); }
    ProblemIteratorPtr GetProblems() override;
    void AddFixed() override { ++m_fixedCount; }

    // Accepts a problem unless the whitelist covers it: numbers it, writes it
    // to the scan log and keeps it. False (problem destroyed) when ignored.
    // A problem of another category than the scanner's (the interface
    // scanner reports type-library problems) is also sifted under its own
    // category, so that category's exclusions reach it.
    bool AddProblem(std::unique_ptr<CNewRegProblem> problem);
    // Makes the problem of this scanner's category and adds it.
    bool ReportProblem(std::unique_ptr<IResolver> resolver, std::wstring keyPath, std::wstring valueName,
                       std::wstring data, REGPROBLEM_TYPE_NEW code = 0)
    {
        return AddProblem(MakeProblem(std::move(resolver), std::move(keyPath), std::move(valueName), std::move(data),
                                      code));
    }
    // The same with the problem's evidence: makeEvidence (returning a
    // ProblemEvidencePtr) is called only when this scan collects evidence,
    // so a scan without it pays one test per problem.
    template <class MakeEvidence>
    bool ReportProblem(std::unique_ptr<IResolver> resolver, std::wstring keyPath, std::wstring valueName,
                       std::wstring data, REGPROBLEM_TYPE_NEW code, MakeEvidence&& makeEvidence)
    {
        auto problem = MakeProblem(std::move(resolver), std::move(keyPath), std::move(valueName), std::move(data),
                                   code);
        if (m_collectEvidence)
            problem->SetEvidence(makeEvidence());
        return AddProblem(std::move(problem));
    }

    void CollectEvidence(bool on) override { m_collectEvidence = on; }
    // Whether problems get their evidence: checked before any is built.
    bool CollectsEvidence() const noexcept { return m_collectEvidence; }

    REGPROBLEM_TYPE Category() const noexcept { return m_category; }
    CLogBatch* LogBatch() const noexcept { return m_batch.get(); }
    const LogBatchPtr& LogBatchRef() const noexcept { return m_batch; }
    CWhiteListSifter& Filter() noexcept { return *m_filter; }
    // The prototype every root link of this scanner's chains clones: the
    // whitelist matcher of this scanner's category.
    const CWhiteListFilter* ChainFilter() const noexcept { return m_chainFilter.get(); }

    const std::vector<std::unique_ptr<CNewRegProblem>>& Problems() const noexcept { return m_problems; }

protected:
    // The last link of the scanner's chain; owned unless said otherwise.
    void SetTestIterator(CBaseIterator* iterator, bool owns = true);
    CBaseIterator* TestIterator() const noexcept { return m_testIterator; }

private:
    class CProblemIterator;
    bool IsWhitelisted(const CNewRegProblem& problem);
    std::unique_ptr<CNewRegProblem> MakeProblem(std::unique_ptr<IResolver> resolver, std::wstring keyPath,
                                                std::wstring valueName, std::wstring data, REGPROBLEM_TYPE_NEW code);

    REGPROBLEM_TYPE m_category;
    LogBatchPtr m_batch;
    std::unique_ptr<CWhiteListSifter> m_filter;
    std::unique_ptr<CWhiteListFilter> m_chainFilter;
    std::array<std::unique_ptr<CWhiteListSifter>, kProblemCategoryCount> m_otherCategorySifters;
    CBaseIterator* m_testIterator = nullptr;
    bool m_ownsTestIterator = true;
    bool m_collectEvidence = false;
    std::vector<std::unique_ptr<CNewRegProblem>> m_problems;
    std::atomic<int> m_problemCount{0};
    std::atomic<int> m_fixedCount{0};
};

// A registry scanner: names from the category table.
class CBaseRegScanner : public CBaseScanner {
public:
    using CBaseScanner::CBaseScanner;
};
