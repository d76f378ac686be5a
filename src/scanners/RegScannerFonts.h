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
    // Judges one font entry's data now, as the scan would: the places looked
    // in and what was found; missing tells the verdict.
    ProblemEvidencePtr Explain(const std::wstring& data, bool& missing);

private:
    void CollectFontFolders();
    // With evidence, every place looked in is written down.
    bool FontExists(const std::wstring& data, CProblemEvidence* evidence = nullptr) const;

    std::set<std::wstring> m_folders;
    CRegStringIterator* m_values = nullptr;
};
