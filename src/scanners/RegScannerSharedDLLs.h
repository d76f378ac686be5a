#pragma once
// Shared DLLs: the value names of the SharedDLLs key are DLL paths with a use
// count; a name whose file is gone is reported.
#include "registry/RegValNameIterator.h"
#include "scan/BaseScanner.h"

class CRegScannerSharedDLLs : public CBaseRegScanner {
public:
    CRegScannerSharedDLLs(LogBatchPtr batch, const CWhiteListSifter& whitelist);
    void OnStartScan() override;
    void PerformTest() override;

private:
    CRegValNameIterator* m_names = nullptr;
};
