#pragma once
// Sound events: an event's ".Current" or ".Default" sound whose file is gone.
#include "registry/RegStringIterator.h"
#include "scan/BaseScanner.h"

class CRegScannerSoundAppEvents : public CBaseRegScanner {
public:
    CRegScannerSoundAppEvents(LogBatchPtr batch, const CWhiteListSifter& whitelist);
    void OnStartScan() override;
    void PerformTest() override;

private:
    LogBatchPtr m_testing;
    CRegStringIterator* m_values = nullptr;
};
