#pragma once
// Category 14: every type library registration (TypeLib\{guid}) of the
// machine's classes, then of the current user's.
#include "scanners/ComScanner.h"

class CRegScannerTypeLibs : public CBaseComScanner {
public:
    CRegScannerTypeLibs(LogBatchPtr batch, const CWhiteListSifter& whitelist, CRegStructValidators& validators);
    void OnStartScan() override;

protected:
    void Validate(CSingleKeyIterator& key, RegProblemList& problems) override;
};
