/*
 * Scans type library registrations below Software\Classes\TypeLib, first of HKLM and then of HKCU.
 * Each registration key is handed to the shared validators, which judge it. OnStartScan builds the
 * chain, and Validate is the per-key check that writes problems into the given list.
 */
#include "scanners/RegScannerTypeLibs.h"
#include "registry/MultiIterator.h"
#include "registry/RegKeyStaticIterator.h"
#include "registry/SimplePatternItCtrl.h"

CRegScannerTypeLibs::CRegScannerTypeLibs(LogBatchPtr batch, const CWhiteListSifter& whitelist,
                                         CRegStructValidators& validators)
    : CBaseComScanner(std::move(batch), REGPROBLEM_TYPELIB, whitelist, validators)
{
}

void CRegScannerTypeLibs::OnStartScan()
{
    // The one-level "G" pattern decides which children of each TypeLib key are yielded as
    // registrations.
    auto guids = MakeRef<CSimplePatternItCtrl>();
    guids->AddLevel(L"G");
    auto libraries = std::make_unique<TMultiIterator<CNtRegKey>>(nullptr, false, LogBatchRef());
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
        libraries->AddIterator(std::make_unique<CRegKeyStaticIteratorWithRoot>(root, L"Software\\Classes\\TypeLib",
                                                                               ChainFilter(), LogBatchRef()));
    SetRegistrationIterator(ChainLink<CRegKeyIterator>(std::move(libraries), LogBatchRef(), guids).release());
}

void CRegScannerTypeLibs::Validate(CSingleKeyIterator& key, RegProblemList& problems)
{
    Validators().InspectTypeLib(key, &problems, TestingBatch());
}
