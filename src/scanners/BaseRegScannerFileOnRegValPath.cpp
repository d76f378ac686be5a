/*
 * Tests each string value that the value link yields, and reports a value whose text is not a
 * valid file path, with a resolver that deletes the value.
 */
#include "scanners/BaseRegScannerFileOnRegValPath.h"
#include "scan/Resolvers.h"
#include "scanners/FilePathEvaluator.h"
#include "scanners/PathEvidence.h"

void CBaseRegScannerFileOnRegValPath::SetValueIterator(CRegStringIterator* values)
{
    m_values = values;
    SetTestIterator(values);
}

void CBaseRegScannerFileOnRegValPath::PerformTest()
{
    const std::wstring& text = m_values->GetText();
    if (IsValidFilePath(text))
        return;
    ReportProblem(std::make_unique<CDeleteValueResolver>(LogBatchRef()), ProblemKeyPath(*m_values->GetKeyLink()),
                  m_values->GetName(), text, 0, [&] { return PathEvidence(text); });
}
