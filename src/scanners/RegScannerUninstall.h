#pragma once
// Uninstall entries: a program's uninstall key whose uninstall command names
// a program that is gone. Installer and rundll commands are never judged.
#include "registry/RegStringIterator.h"
#include "scan/BaseScanner.h"

class CRegScannerUninstall : public CBaseRegScanner {
public:
    // The chain is built here, once for the scanner's life.
    CRegScannerUninstall(LogBatchPtr batch, const CWhiteListSifter& whitelist);
    void PerformTest() override;

private:
    LogBatchPtr m_testing;
    CRegStringIterator* m_values = nullptr;
};
