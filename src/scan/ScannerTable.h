#pragma once
// The one place that says which scanner serves each category. The scan
// object builds all fifteen through it; tests install scanners of their own.
#include "exclusions/WhiteList.h"
#include "logs/DebuggingLog.h"
#include "scan/Scanner.h"
#include <memory>

class CRegStructValidators;

// What a scanner is built with.
struct ScannerContext {
    LogBatchPtr batch;                   // the scanner's own batch under the scan's
    const CWhiteListSifter& whitelist;   // the scan's master sifter
    CRegStructValidators* validators;    // the scan's COM validators
};

using ScannerFactory = std::unique_ptr<IScanner> (*)(const ScannerContext& context);

// The factory of a category (the built-in one unless replaced).
ScannerFactory GetScannerFactory(int category);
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
