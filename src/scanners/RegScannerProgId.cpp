/*
 * Walks the direct subkeys of the classes root that can be ProgIds and checks each with the ProgId
 * validator of the shared validators. The names are filtered by kProgIdPattern, one "R" pattern
 * level.
 */
#include "scanners/RegScannerProgId.h"
#include "registry/RegKeyClassesRoot.h"
#include "registry/SimplePatternItCtrl.h"

// The alternatives are prefixes: "CLSIDFoo" is refused like "CLSID".
const wchar_t* const CRegScannerProgId::kProgIdPattern =
    L"R^(?!(\\*|CLSID|Wow6432Node|AppId|TypeLib|Application|Record|ProtectedArea|Windows Media|VirtualStore|"
    L"SystemFileAssociations|Interface|AutoProxyTypes|DirectShow|ExplorerCLSIDFlags|FileType|Licenses|"
    L"Local Settings|Media Type|MediaFoundation|Mime|Network|MSToolbar|PROTOCOLS|Software|SVCID.Local|SVCID|"
    L"VideoClipContainers|CID|CID.Local|Component Categories|Installer|NetworkExplorerPlugins|AudioEngine|"
    L"OLETransactionManagers|[\\.\\{].*)).*$";

CRegScannerProgId::CRegScannerProgId(LogBatchPtr batch, const CWhiteListSifter& whitelist,
                                     CRegStructValidators& validators)
    : CBaseComScanner(std::move(batch), REGPROBLEM_FILE_ASSOC, whitelist, validators)
{
}

// The negative lookahead is anchored only at the start of the name, so any name starting with a
// listed word is refused, as are names starting with '.', '{' or '*'. A name merely containing
// such a word later, such as "MyCLSID", passes.
void CRegScannerProgId::OnStartScan()
{
    auto names = MakeRef<CSimplePatternItCtrl>();
    // The single level restricts matching to the classes root's direct subkeys, and refused names
    // are never presented to Validate.
    names->AddLevel(kProgIdPattern);
    auto root = std::make_unique<CRegKeyClassesRoot>(ChainFilter(), LinkBatch(L"Root (HKCR)"));
    SetRegistrationIterator(
        ChainLink<CRegKeyIterator>(std::move(root), LinkBatch(L"(keys not beginning with '.')"), names).release());
}

void CRegScannerProgId::Validate(CSingleKeyIterator& key, RegProblemList& problems)
{
    Validators().InspectProgId(key, problems, TestingBatch());
}
