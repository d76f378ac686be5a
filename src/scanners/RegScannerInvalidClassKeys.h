#pragma once
// Category 12: every class registration (CLSID\{guid}) of the classes view.
#include "scanners/ComScanner.h"

class CRegScannerInvalidClassKeys : public CBaseComScanner {
public:
    // The chain is built here, once.
    CRegScannerInvalidClassKeys(LogBatchPtr batch, const CWhiteListSifter& whitelist,
                                CRegStructValidators& validators);

protected:
    void Validate(CSingleKeyIterator& key, RegProblemList& problems) override;
};
