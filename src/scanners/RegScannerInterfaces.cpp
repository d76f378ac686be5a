/*
 * Builds the walk over Interface\{guid} in the classes root for the COM base scanner, which calls
 * Validate for each key presented. Validate runs the interface check of the shared validators.
 */
#include "scanners/RegScannerInterfaces.h"
#include "registry/RegKeyClassesRoot.h"
#include "registry/SimplePatternItCtrl.h"

CRegScannerInterfaces::CRegScannerInterfaces(LogBatchPtr batch, const CWhiteListSifter& whitelist,
                                             CRegStructValidators& validators)
    : CBaseComScanner(std::move(batch), REGPROBLEM_COM, whitelist, validators)
{
}

void CRegScannerInterfaces::OnStartScan()
{
    auto guids = MakeRef<CSimplePatternItCtrl>();
    // The single pattern level means only the direct subkeys of Interface are matched.
    guids->AddLevel(L"G");
    auto root = std::make_unique<CRegKeyClassesRoot>(ChainFilter(), LinkBatch(L"Root (HKCR)"));
    auto interfaces = ChainLink<CRegKeyStaticIterator>(std::move(root), LinkBatch(L"Interface"), L"Interface");
    SetRegistrationIterator(ChainLink<CRegKeyIterator>(std::move(interfaces), LinkBatch(L"(GUIDs)"), guids).release());
}

void CRegScannerInterfaces::Validate(CSingleKeyIterator& key, RegProblemList& problems)
{
    // Adds any problems for this key to problems and logs to the testing batch.
    Validators().InspectInterface(key, problems, TestingBatch());
}
