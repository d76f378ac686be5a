/*
 * Checks the default value of every subkey of the HKLM App Paths key and reports each value that
 * is not a valid file path, with a resolver that deletes the subkey and a callback that builds the
 * path evidence. OnStartScan links the iterator chain (root, fixed key, each subkey, default
 * string value) and hands it to the base scanner, keeping a raw pointer to the last link;
 * PerformTest then reads the current value through that pointer.
 */
#include "scanners/RegScannerAppPaths.h"
#include "registry/RegKeyIterator.h"
#include "registry/RegKeyRoot.h"
#include "registry/RegKeyStaticIterator.h"
#include "scan/Resolvers.h"
#include "scanners/FilePathEvaluator.h"
#include "scanners/PathEvidence.h"
#include "scanners/ScannerChains.h"

namespace {
constexpr const wchar_t* kAppPaths = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr REGPROBLEM_TYPE_NEW kCode = 0x85000111;
} // namespace

CRegScannerAppPaths::CRegScannerAppPaths(LogBatchPtr batch, const CWhiteListSifter& whitelist)
    : CBaseRegScanner(std::move(batch), REGPROBLEM_APP_PATH, whitelist),
      m_testing(ChildBatch(LogBatchRef(), L"Testing"))
{
}

void CRegScannerAppPaths::OnStartScan()
{
    LogBatchPtr iteration = ChildBatch(LogBatchRef(), L"Iteration");
    auto root = std::make_unique<CRegKeyRoot>(HKEY_LOCAL_MACHINE, ChainFilter(), ChildBatch(iteration, L"Root (HKLM)"));
    auto fixed = ChainLink<CRegKeyStaticIterator>(
        std::move(root), ChildBatch(iteration, L"Static (SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths)"),
        kAppPaths);
    auto apps = ChainLink<CRegKeyIterator>(std::move(fixed), ChildBatch(iteration, L"*"), PatternCtrl({L"*"}));
    auto values = ChainLink<CRegStringIterator>(std::move(apps), ChildBatch(iteration, L"(Default)"),
                                                FlatCtrl(kDefaultValueOnly));
    // Kept before release so the scanner can still read values after ownership passes to the base
    // scanner.
    m_values = values.get();
    SetTestIterator(values.release());
}

void CRegScannerAppPaths::PerformTest()
{
    const std::wstring& text = m_values->GetText();
    // A value that is a valid file path ends the test without a report.
    if (IsValidFilePath(text))
        return;
    // The evidence callback captures text by reference, and text refers to the iterator's current
    // value, so it is only valid while the iterator stays on this value.
    ReportProblem(std::make_unique<CDeleteKeyResolver>(m_testing), ProblemKeyPath(*m_values->GetKeyLink()),
                  std::wstring(), text, kCode, [&] { return PathEvidence(text); });
}
