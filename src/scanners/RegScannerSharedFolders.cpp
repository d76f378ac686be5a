/*
 * Checks the multi-string share definitions under LanmanServer\Shares of HKLM. PerformTest runs
 * once per value, finds its "path=" entry and reports the whole value with a value-deleting
 * resolver when that folder fails IsValidFilePath.
 */
#include "scanners/RegScannerSharedFolders.h"
#include "registry/RegKeyStaticIterator.h"
#include "scan/Resolvers.h"
#include "scanners/FilePathEvaluator.h"
#include "scanners/PathEvidence.h"
#include "scanners/ScannerChains.h"
#include <cwchar>

namespace {
constexpr const wchar_t* kShares = L"SYSTEM\\CurrentControlSet\\Services\\LanmanServer\\Shares";
constexpr REGPROBLEM_TYPE_NEW kCode = 0x8C000112;
constexpr wchar_t kPathEntry[] = L"path=";
// Must equal the number of characters in kPathEntry without the terminator, since both are used
// together in the prefix compare.
constexpr size_t kPathEntryLength = 5;
} // namespace

CRegScannerSharedFolders::CRegScannerSharedFolders(LogBatchPtr batch, const CWhiteListSifter& whitelist)
    : CBaseRegScanner(std::move(batch), REGPROBLEM_SHARED_FOLDER, whitelist)
{
}

void CRegScannerSharedFolders::OnStartScan()
{
    LogBatchPtr iteration = ChildBatch(LogBatchRef(), L"Iteration");
    auto shares = std::make_unique<CRegKeyStaticIteratorWithRoot>(
        HKEY_LOCAL_MACHINE, kShares, ChainFilter(),
        ChildBatch(iteration, L"HKLM\\SYSTEM\\CurrentControlSet\\Services\\LanmanServer\\Shares"));
    auto values =
        ChainLink<CRegStringArrayIterator>(std::move(shares), ChildBatch(iteration, L"All multi-string values"));
    m_values = values.get();
    SetTestIterator(values.release());
}

// One value per share, its entries "name=value"; the first "path=" entry
// (any case) gives the shared folder. A share without one is not judged.
void CRegScannerSharedFolders::PerformTest()
{
    for (const std::wstring& entry : m_values->GetStrings()) {
        // The size check and _wcsnicmp give a case-insensitive prefix test, so "PATH=C:\x"
        // matches.
        if (entry.size() < kPathEntryLength || _wcsnicmp(entry.c_str(), kPathEntry, kPathEntryLength) != 0)
            continue;
        // folder views the entry's characters, so it is valid only while the entry is.
        std::wstring_view folder = std::wstring_view(entry).substr(kPathEntryLength);
        // A valid folder ends the test for this share, and later "path=" entries are never looked
        // at.
        if (IsValidFilePath(folder))
            return;
        ReportProblem(std::make_unique<CDeleteValueResolver>(LogBatchRef()), ProblemKeyPath(*m_values->GetKeyLink()),
                      m_values->GetName(), entry, kCode, [&] { return PathEvidence(folder); });
        // Only the first "path=" entry is judged, whether it passed or was reported.
        return;
    }
}
