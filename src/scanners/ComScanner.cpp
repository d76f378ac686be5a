#include "scanners/ComScanner.h"

CBaseComScanner::CBaseComScanner(LogBatchPtr batch, REGPROBLEM_TYPE category, const CWhiteListSifter& whitelist,
                                 CRegStructValidators& validators)
    : CBaseRegScanner(std::move(batch), category, whitelist), m_validators(validators)
{
    m_testing = CreateLogBatch(LogBatch(), L"Testing");
}

void CBaseComScanner::SetRegistrationIterator(CRegKeyIterator* keys)
{
    m_keys = keys;
    SetTestIterator(keys);
}

void CBaseComScanner::PerformTest()
{
    if (!m_keys)
        return;
    CSingleKeyIterator key(*m_keys, m_testing);
    RegProblemList problems;
    Validate(key, problems);
    for (auto& problem : problems) {
        if (problem->Category() != Category() && IgnoredUnderOwnCategory(*problem)) {
            LogInfo(LogBatch(), L"Problem was ignored: " + FormatProblemLine(*problem));
            continue;
        }
        AddProblem(std::move(problem));
    }
}

bool CBaseComScanner::IgnoredUnderOwnCategory(const CNewRegProblem& problem)
{
    const int category = problem.Category();
    if (category >= kProblemCategoryCount)
        return false;
    auto& sifter = m_categorySifters[category];
    if (!sifter)
        sifter = Filter().CreateCategorySifter(category);
    return sifter->SiftProblem(problem.KeyPath(), problem.ValueName(), problem.Data()) != nullptr;
}
