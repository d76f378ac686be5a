#pragma once
// The one place that says which scanner serves each category. The scan
// object builds all fifteen through it; the scanners layer registers the
// built-in ones, tests install scanners of their own.
#include "exclusions/WhiteList.h"
#include "logs/DebuggingLog.h"
#include "scan/Scanner.h"
#include <array>
#include <memory>

class CRegStructValidators;
class CRegistrationReferences;
struct FollowUpScope;

// What a scanner is built with.
struct ScannerContext {
    LogBatchPtr batch;                   // the scanner's own batch under the scan's
    const CWhiteListSifter& whitelist;   // the scan's master sifter
    CRegStructValidators* validators;    // the scan's COM validators
    CRegistrationReferences* references = nullptr; // where the COM scanners note what refers to what
    const FollowUpScope* followUp = nullptr;       // a repair's follow-up: what to rescan
};

using ScannerFactory = std::unique_ptr<IScanner> (*)(const ScannerContext& context);

// What the scanners layer registers (RegisterBuiltInScanners in
// scanners/BuiltInScanners.h): the factory of each category, in category
// order, the maker of the scan's COM validators and what the scanners keep
// on the scan thread for one scan (their cache of file-system answers).
// Until then no category has a built-in scanner and a scan has no
// validators.
struct BuiltInScannerSet {
    std::array<ScannerFactory, kProblemCategoryCount> factories{};
    // The scanners of a repair's follow-up (context.followUp set), for the
    // categories whose problems a repair can bring about.
    std::array<ScannerFactory, kProblemCategoryCount> followUpFactories{};
    std::shared_ptr<CRegStructValidators> (*createValidators)(const CWhiteListSifter& master) = nullptr;
    std::shared_ptr<void> (*beginScanThreadScope)() = nullptr;
};
void SetBuiltInScanners(const BuiltInScannerSet& set);

// Made on the scan thread when a scan starts, released when it ends; null
// when nothing is registered.
std::shared_ptr<void> BeginScanThreadScope();

// The factory of a category (the built-in one unless replaced).
ScannerFactory GetScannerFactory(int category);
// The factory of a category's follow-up scanner; null when a repair cannot
// leave problems of that category behind.
ScannerFactory GetFollowUpScannerFactory(int category);
// Replaces a category's factory; nullptr restores the built-in one. Returns
// the previous factory.
ScannerFactory SetScannerFactory(int category, ScannerFactory factory);

// The scan's COM validators, built over its master sifter.
std::shared_ptr<CRegStructValidators> CreateScanValidators(const CWhiteListSifter& master);

// Instantiates factories: MakeScanner<CRegScannerFonts> builds
// CRegScannerFonts(context.batch, context.whitelist).
template <class T>
std::unique_ptr<IScanner> MakeScanner(const ScannerContext& context)
{
    return std::make_unique<T>(context.batch, context.whitelist);
}
