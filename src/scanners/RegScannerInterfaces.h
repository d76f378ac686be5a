#pragma once
// Category 0: every interface registration (Interface\{guid}) of the classes
// view. Its problems are reported under the type library category.
#include "scanners/ComScanner.h"

class CRegScannerInterfaces : public CBaseComScanner {
public:
    CRegScannerInterfaces(LogBatchPtr batch, const CWhiteListSifter& whitelist, CRegStructValidators& validators);
    void OnStartScan() override;

protected:
    void Validate(CSingleKeyIterator& key, RegProblemList& problems) override;
};
