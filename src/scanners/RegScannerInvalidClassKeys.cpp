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
    auto classes = std::make_unique<CRegKeyStaticIterator>(root.release(), true, LogBatchRef(), L"CLSID");
    SetRegistrationIterator(new CRegKeyIterator(classes.release(), true, LinkBatch(L"{any guid}"), guids));
}

void CRegScannerInvalidClassKeys::Validate(CSingleKeyIterator& key, RegProblemList& problems)
{
    Validators().IsClsidGuidValid(key, &problems, nullptr, TestingBatch());
}
