#pragma once
// Network shares: a share definition whose folder is gone.
#include "registry/RegStringArrayIterator.h"
#include "scan/BaseScanner.h"

class CRegScannerSharedFolders : public CBaseRegScanner {
public:
    CRegScannerSharedFolders(LogBatchPtr batch, const CWhiteListSifter& whitelist);
    void OnStartScan() override;
    void PerformTest() override;

private:
    CRegStringArrayIterator* m_values = nullptr;
};
