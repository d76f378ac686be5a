/*
 * Reports uninstall entries under HKLM's Uninstall key whose UninstallString names a program that
 * is not a valid path. The iterator chain is built once in the constructor, so a scan needs no
 * OnStartScan step. PerformTest reads each entry's UninstallString through m_values and skips
 * commands that run one of the listed system tools.
 */
#include "scanners/RegScannerUninstall.h"
#include "base/Text.h"
#include "registry/RegKeyIterator.h"
#include "registry/RegKeyRoot.h"
#include "registry/RegKeyStaticIterator.h"
#include "scan/Resolvers.h"
#include "scanners/FilePathEvaluator.h"
#include "scanners/PathEvidence.h"
#include "scanners/ScannerChains.h"

namespace {
constexpr const wchar_t* kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr REGPROBLEM_TYPE_NEW kCode = 0x82000011;
// Commands that run a system tool on the program's behalf: what they name is
// not a file the entry depends on.
constexpr const wchar_t* kNotJudged[] = {L"rundll", L"msiexec.exe", L"s3uninst.exe"};
} // namespace

CRegScannerUninstall::CRegScannerUninstall(LogBatchPtr batch, const CWhiteListSifter& whitelist)
    : CBaseRegScanner(std::move(batch), REGPROBLEM_UNINSTALL, whitelist),
      m_testing(ChildBatch(LogBatchRef(), L"Testing"))
{
    LogBatchPtr iteration = ChildBatch(LogBatchRef(), L"Iteration");
    auto root = std::make_unique<CRegKeyRoot>(HKEY_LOCAL_MACHINE, ChainFilter(), ChildBatch(iteration, L"Root (HKLM)"));
    auto fixed = ChainLink<CRegKeyStaticIterator>(
        std::move(root), ChildBatch(iteration, L"Static (SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall)"),
        kUninstall);
    // Each subkey of Uninstall is one program entry, and only its "UninstallString" value is read.
    auto programs = ChainLink<CRegKeyIterator>(std::move(fixed), ChildBatch(iteration, L"*"), PatternCtrl({L"*"}));
    auto values = ChainLink<CRegStringIterator>(std::move(programs), ChildBatch(iteration, L"Uninstall String"),
                                                FlatCtrl(L"|UninstallString"));
    m_values = values.get();
    SetTestIterator(values.release());
}

void CRegScannerUninstall::PerformTest()
{
    // Lowercasing lets the lowercase tool names match in any case, so "C:\\Windows\\MsiExec.exe
    // /X" contains "msiexec.exe"; the lowered text is also what gets judged and reported.
    std::wstring command = ToLower(m_values->GetText());
    for (const wchar_t* tool : kNotJudged)
        if (command.find(tool) != std::wstring::npos)
            return;
    if (IsValidFilePath(command))
        return;
    // A dead command condemns the whole entry key, and the problem names its "UninstallString"
    // value.
    ReportProblem(std::make_unique<CDeleteKeyResolver>(m_testing), ProblemKeyPath(*m_values->GetKeyLink()),
                  L"UninstallString", command, kCode, [&] { return PathEvidence(command); });
}
