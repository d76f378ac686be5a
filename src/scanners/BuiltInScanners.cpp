#include "scanners/BuiltInScanners.h"
#include "scanners/RegScannerInterfaces.h"
#include "scanners/RegScannerInvalidClassKeys.h"
#include "scanners/RegScannerProgId.h"
#include "scanners/RegScannerTypeLibs.h"

namespace {

// Position = category id. A category whose scanner has not been written yet
// has no entry; the scan passes it over.
const ScannerFactory kBuiltIn[kProblemCategoryCount] = {
    MakeComScanner<CRegScannerInterfaces>,       // 0  CRegScannerInterfaces
    nullptr, // 1  CRegScannerUninstall
    nullptr, // 2  CRegScannerFonts
    nullptr, // 3  CRegScannerSharedDLLs
    nullptr, // 4  CRegScannerAppPaths
    nullptr, // 5  CRegScannerHelpFileInfo
    nullptr, // 6  CRegScannerStartups
    nullptr, // 7  CRegScannerFilePathRef
    nullptr, // 8  CRegScannerShortcuts
    nullptr, // 9  CRegScannerEmptyKeys
    MakeComScanner<CRegScannerProgId>,           // 10 CRegScannerProgId
    nullptr, // 11 CRegScannerSharedFolders
    MakeComScanner<CRegScannerInvalidClassKeys>, // 12 CRegScannerInvalidClassKeys
    nullptr, // 13 CRegScannerSoundAppEvents
    MakeComScanner<CRegScannerTypeLibs>,         // 14 CRegScannerTypeLibs
};

} // namespace

ScannerFactory BuiltInScannerFactory(int category)
{
    return category >= 0 && category < kProblemCategoryCount ? kBuiltIn[category] : nullptr;
}
