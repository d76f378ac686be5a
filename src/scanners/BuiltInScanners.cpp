#include "scanners/BuiltInScanners.h"
#include "scanners/RegScannerAppPaths.h"
#include "scanners/RegScannerEmptyKeys.h"
#include "scanners/RegScannerFilePathRef.h"
#include "scanners/RegScannerFonts.h"
#include "scanners/RegScannerHelpFileInfo.h"
#include "scanners/RegScannerSharedDLLs.h"
#include "scanners/RegScannerSharedFolders.h"
#include "scanners/RegScannerShortcuts.h"
#include "scanners/RegScannerSoundAppEvents.h"
#include "scanners/RegScannerStartups.h"
#include "scanners/RegScannerUninstall.h"

namespace {

// Position = category id. A category whose scanner has not been written yet
// has no entry; the scan passes it over.
const ScannerFactory kBuiltIn[kProblemCategoryCount] = {
    nullptr, // 0  CRegScannerInterfaces
    MakeScanner<CRegScannerUninstall>,      // 1
    MakeScanner<CRegScannerFonts>,          // 2
    MakeScanner<CRegScannerSharedDLLs>,     // 3
    MakeScanner<CRegScannerAppPaths>,       // 4
    MakeScanner<CRegScannerHelpFileInfo>,   // 5
    MakeScanner<CRegScannerStartups>,       // 6
    MakeScanner<CRegScannerFilePathRef>,    // 7
    MakeScanner<CRegScannerShortcuts>,      // 8
    MakeScanner<CRegScannerEmptyKeys>,      // 9
    nullptr, // 10 CRegScannerProgId
    MakeScanner<CRegScannerSharedFolders>,  // 11
    nullptr, // 12 CRegScannerInvalidClassKeys
    MakeScanner<CRegScannerSoundAppEvents>, // 13
    nullptr, // 14 CRegScannerTypeLibs
};

} // namespace

ScannerFactory BuiltInScannerFactory(int category)
{
    return category >= 0 && category < kProblemCategoryCount ? kBuiltIn[category] : nullptr;
}

std::shared_ptr<CRegStructValidators> CreateScanValidators(const CWhiteListSifter&)
{
    return nullptr;
}
