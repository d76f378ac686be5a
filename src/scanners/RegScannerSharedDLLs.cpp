/*
 * Checks each value name of HKLM's SharedDLLs key as a file path. A name whose file is gone is
 * reported with a value-deleting resolver, with path evidence built on demand. OnStartScan chains
 * root, static key and value-name iterator, and PerformTest runs once per name presented.
 */
#include "scanners/RegScannerSharedDLLs.h"
#include "registry/RegKeyRoot.h"
#include "registry/RegKeyStaticIterator.h"
#include "scan/Resolvers.h"
#include "scanners/FilePathEvaluator.h"
#include "scanners/PathEvidence.h"
#include "scanners/ScannerChains.h"

namespace {
constexpr const wchar_t* kSharedDlls = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
constexpr REGPROBLEM_TYPE_NEW kCode = 0x84000112;
} // namespace

CRegScannerSharedDLLs::CRegScannerSharedDLLs(LogBatchPtr batch, const CWhiteListSifter& whitelist)
    : CBaseRegScanner(std::move(batch), REGPROBLEM_SHARED_DLL, whitelist)
{
}

void CRegScannerSharedDLLs::OnStartScan()
{
    LogBatchPtr iteration = ChildBatch(LogBatchRef(), L"Iteration");
    auto root = std::make_unique<CRegKeyRoot>(HKEY_LOCAL_MACHINE, ChainFilter(), ChildBatch(iteration, L"Root (HKLM)"));
    auto fixed = ChainLink<CRegKeyStaticIterator>(
        std::move(root), ChildBatch(iteration, L"Static (SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs)"),
        kSharedDlls);
    // The data, a use count, is never read.
    auto names = ChainLink<CRegValNameIterator>(std::move(fixed), ChildBatch(iteration, L"DLL Path"));
    // A raw pointer is kept for PerformTest after the chain is released to SetTestIterator.
    m_names = names.get();
    SetTestIterator(names.release());
}

void CRegScannerSharedDLLs::PerformTest()
{
    const std::wstring& dll = m_names->GetName();
    // IsValidFilePath passing ends the test, and only a failing name is reported.
    if (IsValidFilePath(dll))
        return;
    // The name is the reported value name and the data is left empty. The lambda builds path
    // evidence for the same name only when asked.
    ReportProblem(std::make_unique<CDeleteValueResolver>(LogBatchRef()), ProblemKeyPath(*m_names->GetKeyLink()), dll,
                  std::wstring(), kCode, [&] { return PathEvidence(dll); });
}
