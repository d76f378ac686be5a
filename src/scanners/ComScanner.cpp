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

void CBaseComScanner::NoteReferencesIn(CRegistrationReferences* references)
{
    m_references = references;
    m_validators.NoteReferencesIn(references);
}

void CBaseComScanner::PerformTest()
{
    if (!m_keys)
        return;
    CSingleKeyIterator key(*m_keys, m_testing);
    ValidateRegistration(key, m_references ? ProblemKeyPath(*m_keys) : std::wstring());
}

void CBaseComScanner::ValidateRegistration(CSingleKeyIterator& key, std::wstring_view path)
{
    if (m_references)
        m_references->BeginRegistration(Category(), path);
    RegProblemList problems;
    Validate(key, problems);
    for (auto& problem : problems)
        AddProblem(std::move(problem));
}
