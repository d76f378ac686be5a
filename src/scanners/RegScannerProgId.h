#pragma once
// Category 10: every key of the classes view that can be a ProgId: names not
// beginning with '.', '{' or one of the classes root's own keys (CLSID,
// Interface, TypeLib, ...).
#include "scanners/ComScanner.h"

class CRegScannerProgId : public CBaseComScanner {
public:
    CRegScannerProgId(LogBatchPtr batch, const CWhiteListSifter& whitelist, CRegStructValidators& validators);
    void OnStartScan() override;

    // The level pattern of the ProgId names ("R" + the expression).
    static const wchar_t* const kProgIdPattern;

protected:
    void Validate(CSingleKeyIterator& key, RegProblemList& problems) override;
};
