/*
 * Drives a scanner through RunScannerLoop and flattens what it reported into plain ReportedProblem
 * records that gtest can compare and print.
 */
#include "common/ScannerHarness.h"
#include "base/Text.h"
#include "logs/DebuggingLog.h"
#include "resources/DataResource.h"
#include <ostream>

std::unique_ptr<CWhiteListSifter> MakeWhitelist(bool builtIn)
{
    auto sifter = std::make_unique<CWhiteListSifter>();
    if (builtIn)
        sifter->LoadWhitelist();
    return sifter;
}

ScanRun RunScanner(IScanner& scanner)
{
    LogBatchPtr batch = GetNullBatch();
    ScannerLoopHooks hooks;
    hooks.batch = batch.get();
    // The batch is the null one and location updates are discarded, so a run writes no output.
    hooks.location = [](std::wstring) {};
    return RunScannerLoop(scanner, hooks);
}

std::vector<ReportedProblem> ReportedProblems(IScanner& scanner)
{
    std::vector<ReportedProblem> out;
    ProblemIteratorPtr problems = scanner.GetProblems();
    while (problems->Next()) {
        const CNewRegProblem* p = problems->Current();
        out.push_back({p->KeyPath(), p->ValueName(), p->Data(), p->Category(), p->Code()});
    }
    return out;
}

std::vector<ReportedProblem> ReportedProblemsUnder(IScanner& scanner, const std::wstring& keyPart)
{
    std::vector<ReportedProblem> out;
    // Both sides are upper-cased, so "slow" matches a key under SOFTWARE\Slow.
    const std::wstring needle = ToUpper(keyPart);
    for (ReportedProblem& p : ReportedProblems(scanner))
        if (ToUpper(p.key).find(needle) != std::wstring::npos)
            out.push_back(std::move(p));
    return out;
}

void PrintTo(const ReportedProblem& p, std::ostream* os)
{
    *os << "{key=" << ToUtf8(p.key) << ", value=" << ToUtf8(p.value) << ", data=" << ToUtf8(p.data)
        << ", category=" << p.category << ", code=0x" << std::hex << p.code << std::dec << "}";
}

bool operator==(const ReportedProblem& a, const ReportedProblem& b)
{
    // Only the key compares without regard to case; value, data, category and code must match
    // exactly.
    return EqualsNoCase(a.key, b.key) && a.value == b.value && a.data == b.data && a.category == b.category &&
           a.code == b.code;
}
