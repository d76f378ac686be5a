#pragma once
// Runs scanners the way the scan driver does, for tests.
#include "exclusions/WhiteList.h"
#include "scan/Scanner.h"
#include "scan/ScannerLoop.h"
#include <memory>
#include <string>
#include <vector>

// A master sifter: empty, or with the built-in whitelist (resource 267) only.
std::unique_ptr<CWhiteListSifter> MakeWhitelist(bool builtIn = true);

// Runs the scanner through the scan driver's own loop (never cancelled,
// exceptions logged to the null batch and passed over, as in a scan).
using ScanRun = ScannerLoopRun;
ScanRun RunScanner(IScanner& scanner);

// What a scanner reported, flattened for comparisons.
struct ReportedProblem {
    std::wstring key;
    std::wstring value;
    std::wstring data;
    int category;
    uint32_t code;
};
std::vector<ReportedProblem> ReportedProblems(IScanner& scanner);
// Only the problems whose key path contains the text (case-insensitive):
// a test's own planted entries in a prefix that holds other things too.
std::vector<ReportedProblem> ReportedProblemsUnder(IScanner& scanner, const std::wstring& keyPart);

void PrintTo(const ReportedProblem& p, std::ostream* os);
bool operator==(const ReportedProblem& a, const ReportedProblem& b);
