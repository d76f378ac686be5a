/*
 * Fills one BuiltInScannerSet and installs it. The set holds a factory per category, indexed by
 * category id, follow-up factories for five categories, the maker of the scan's COM validators,
 * and a maker of the per-scan cache of path answers.
 */
#include "scanners/BuiltInScanners.h"
#include "scanners/FollowUpScanners.h"
#include "scanners/PathFileSystem.h"
#include "scanners/RegStructValidators.h"
#include "scanners/RegScannerAppPaths.h"
#include "scanners/RegScannerEmptyKeys.h"
#include "scanners/RegScannerFilePathRef.h"
#include "scanners/RegScannerFonts.h"
#include "scanners/RegScannerHelpFileInfo.h"
#include "scanners/RegScannerInterfaces.h"
#include "scanners/RegScannerInvalidClassKeys.h"
#include "scanners/RegScannerProgId.h"
#include "scanners/RegScannerSharedDLLs.h"
#include "scanners/RegScannerSharedFolders.h"
#include "scanners/RegScannerShortcuts.h"
#include "scanners/RegScannerSoundAppEvents.h"
#include "scanners/RegScannerStartups.h"
#include "scanners/RegScannerTypeLibs.h"
#include "scanners/RegScannerUninstall.h"

void RegisterBuiltInScanners()
{
    // The four COM categories use MakeComScanner, which throws when the context has no validators,
    // so they depend on CreateScanValidators having produced some; the other categories take only
    // the batch and the whitelist.
    BuiltInScannerSet set;
    // Position = category id.
    set.factories = {
        MakeComScanner<CRegScannerInterfaces>,       // 0
        MakeScanner<CRegScannerUninstall>,           // 1
        MakeScanner<CRegScannerFonts>,               // 2
        MakeScanner<CRegScannerSharedDLLs>,          // 3
        MakeScanner<CRegScannerAppPaths>,            // 4
        MakeScanner<CRegScannerHelpFileInfo>,        // 5
        MakeScanner<CRegScannerStartups>,            // 6
        MakeScanner<CRegScannerFilePathRef>,         // 7
        MakeScanner<CRegScannerShortcuts>,           // 8
        MakeScanner<CRegScannerEmptyKeys>,           // 9
        MakeComScanner<CRegScannerProgId>,           // 10
        MakeScanner<CRegScannerSharedFolders>,       // 11
        MakeComScanner<CRegScannerInvalidClassKeys>, // 12
        MakeScanner<CRegScannerSoundAppEvents>,      // 13
        MakeComScanner<CRegScannerTypeLibs>,         // 14
    };
    // What a repair can leave behind: emptied keys, broken COM references.
    set.followUpFactories[REGPROBLEM_COM] = MakeFollowUpComScanner<REGPROBLEM_COM>;
    // Empty keys have their own follow-up maker; the COM categories share one template,
    // instantiated per category.
    set.followUpFactories[REGPROBLEM_EMPTY_KEY] = MakeFollowUpEmptyKeys;
    set.followUpFactories[REGPROBLEM_FILE_ASSOC] = MakeFollowUpComScanner<REGPROBLEM_FILE_ASSOC>;
    set.followUpFactories[REGPROBLEM_INVALID_CLASS_KEY] = MakeFollowUpComScanner<REGPROBLEM_INVALID_CLASS_KEY>;
    set.followUpFactories[REGPROBLEM_TYPELIB] = MakeFollowUpComScanner<REGPROBLEM_TYPELIB>;
    // These lambdas capture nothing, so they convert to the plain function pointers the set holds.
    set.createValidators = [](const CWhiteListSifter& master) -> std::shared_ptr<CRegStructValidators> {
        return CreateRegStructValidators(master);
    };
    // One cache of file-system answers for all the evaluations of a scan.
    set.beginScanThreadScope = []() -> std::shared_ptr<void> { return std::make_shared<CPathAnswerScope>(); };
    // Replaces the whole built-in set; overrides installed with SetScannerFactory still take
    // precedence.
    SetBuiltInScanners(set);
}
