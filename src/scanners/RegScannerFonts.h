#pragma once
// Fonts: each registered font file is looked up at its own path (when it
// names a drive) or in the font folders; a font found nowhere is reported.
#include "registry/RegStringIterator.h"
#include "scan/BaseScanner.h"
#include <set>

class CRegScannerFonts : public CBaseRegScanner {
public:
    CRegScannerFonts(LogBatchPtr batch, const CWhiteListSifter& whitelist);
    void OnStartScan() override;
    void PerformTest() override;

private:
    void CollectFontFolders();
    bool FontExists(const std::wstring& data) const;

    std::set<std::wstring> m_folders;
    CRegStringIterator* m_values = nullptr;
};
