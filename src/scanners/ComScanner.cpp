/*
 * Shared base of the COM scanners. The key iterator that a subclass sets drives the walk. For each
 * registration, PerformTest wraps the current key in a single-key iterator, the subclass's
 * Validate fills a problem list, and each problem is added to the scan.
 */
#include "scanners/ComScanner.h"
#include "scanners/RegStructTrace.h"

CBaseComScanner::CBaseComScanner(LogBatchPtr batch, REGPROBLEM_TYPE category, const CWhiteListSifter& whitelist,
                                 CRegStructValidators& validators)
    : CBaseRegScanner(std::move(batch), category, whitelist), m_validators(validators)
{
    // A child batch under the scanner's own, handed to every single-key iterator.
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
    // The validators get the same sink, so the references noted during validation land there too.
    m_validators.NoteReferencesIn(references);
}

void CBaseComScanner::PerformTest()
{
    if (!m_keys)
        return;
    CSingleKeyIterator key(*m_keys, m_testing);
    // The key path is built only when references are being noted; otherwise an empty path is
    // passed.
    ValidateRegistration(key, m_references ? ProblemKeyPath(*m_keys) : std::wstring());
}

void CBaseComScanner::ValidateRegistration(CSingleKeyIterator& key, std::wstring_view path)
{
    if (m_references)
        m_references->BeginRegistration(Category(), path);
    RegProblemList problems;
    Validate(key, problems);
    if (!problems.empty() && CollectsEvidence())
        AddComEvidence(problems);
    for (auto& problem : problems)
        AddProblem(std::move(problem));
}

// When the scan collects evidence, a registration with problems is walked
// again, with a trace, and each problem gets the chain that leads to it.
void CBaseComScanner::AddComEvidence(RegProblemList& problems)
{
    CRegStructTraceScope scope;
    CSingleKeyIterator key(*m_keys, m_testing);
    RegProblemList again;
    Validate(key, again);
    for (auto& problem : problems)
        problem->SetEvidence(ComEvidence(scope.Trace(), *problem));
}
