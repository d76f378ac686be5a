/*
 * Checks the values of the two HKLM help registration keys with the base file-path checks. One
 * multi-iterator below the HKLM root holds a static iterator per key, so the string values of both
 * keys pass through a single chain to SetValueIterator.
 */
#include "scanners/RegScannerHelpFileInfo.h"
#include "registry/MultiIterator.h"
#include "registry/RegKeyRoot.h"
#include "registry/RegKeyStaticIterator.h"
#include "scanners/ScannerChains.h"

CRegScannerHelpFileInfo::CRegScannerHelpFileInfo(LogBatchPtr batch, const CWhiteListSifter& whitelist)
    : CBaseRegScannerFileOnRegValPath(std::move(batch), REGPROBLEM_HELP_FILE, whitelist)
{
}

void CRegScannerHelpFileInfo::OnStartScan()
{
    LogBatchPtr iteration = ChildBatch(LogBatchRef(), L"Iteration");
    auto root = std::make_unique<CRegKeyRoot>(HKEY_LOCAL_MACHINE, ChainFilter(), ChildBatch(iteration, L"Root (HKLM)"));
    // The static iterators added next are created with a null parent, and the multi-iterator
    // placed under the root drives them.
    auto keys = ChainLink<TMultiIterator<CNtRegKey>>(std::move(root), iteration);
    for (const wchar_t* path : {L"SOFTWARE\\Microsoft\\Windows\\HELP", L"SOFTWARE\\Microsoft\\Windows\\HTML Help"})
        keys->AddIterator(std::make_unique<CRegKeyStaticIterator>(nullptr, false, ChildBatch(iteration, path), path));
    SetValueIterator(
        ChainLink<CRegStringIterator>(std::move(keys), ChildBatch(iteration, L"Help File Path String")).release());
}
