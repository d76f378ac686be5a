#pragma once
// Application paths: an App Paths entry whose default value names a program
// that is gone; the application's whole key is reported.
#include "registry/RegStringIterator.h"
#include "scan/BaseScanner.h"

class CRegScannerAppPaths : public CBaseRegScanner {
public:
    CRegScannerAppPaths(LogBatchPtr batch, const CWhiteListSifter& whitelist);
    void OnStartScan() override;
    void PerformTest() override;

private:
    LogBatchPtr m_testing;
    CRegStringIterator* m_values = nullptr;
};
