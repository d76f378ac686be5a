#pragma once
// Help files: the values of the two help registration keys name help files
// (value names) and their folders (data); a folder that is gone is reported.
#include "scanners/BaseRegScannerFileOnRegValPath.h"

class CRegScannerHelpFileInfo : public CBaseRegScannerFileOnRegValPath {
public:
    CRegScannerHelpFileInfo(LogBatchPtr batch, const CWhiteListSifter& whitelist);
    void OnStartScan() override;
};
