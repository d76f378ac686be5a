/*
 * Walks CLSID\{guid} in the classes root and checks each key with the class-ID validator. Unlike
 * the other COM scanners, the chain is built in the constructor, once per scanner object, and no
 * OnStartScan is overridden.
 */
#include "scanners/RegScannerInvalidClassKeys.h"
#include "registry/RegKeyClassesRoot.h"
#include "registry/SimplePatternItCtrl.h"

CRegScannerInvalidClassKeys::CRegScannerInvalidClassKeys(LogBatchPtr batch, const CWhiteListSifter& whitelist,
                                                         CRegStructValidators& validators)
    : CBaseComScanner(std::move(batch), REGPROBLEM_INVALID_CLASS_KEY, whitelist, validators)
{
    auto guids = MakeRef<CSimplePatternItCtrl>();
    guids->AddLevel(L"G");
    auto root = std::make_unique<CRegKeyClassesRoot>(ChainFilter(), LinkBatch(L"Root (HKCR)"));
    // The static CLSID link logs directly to the scanner batch rather than to a child batch.
    auto classes = ChainLink<CRegKeyStaticIterator>(std::move(root), LogBatchRef(), L"CLSID");
    SetRegistrationIterator(ChainLink<CRegKeyIterator>(std::move(classes), LinkBatch(L"{any guid}"), guids).release());
}

void CRegScannerInvalidClassKeys::Validate(CSingleKeyIterator& key, RegProblemList& problems)
{
    // problems is passed by address, and the call's return value is not used here.
    Validators().IsClsidGuidValid(key, &problems, nullptr, TestingBatch());
}
