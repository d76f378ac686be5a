/*
 * Gathers three startup checks under one multi-scanner: the Run values of the machine and of the
 * user, the records the system configuration tool keeps for disabled items, and the user's Start
 * menu ordering keys. CMSConfigDisabledScanner reuses CRunKeyScanner's PerformTest and changes
 * only the iterator chain, the resolver and the evidence, through the virtual CreateResolver and
 * MakeEvidence. CStartMenuOrderScan first collects the Programs folders. It then walks the
 * MenuOrder keys and reports a key whose relative menu path exists in none of those folders,
 * judging only when at least one folder path could be built.
 */
#include "scanners/RegScannerStartups.h"
#include "registry/MultiIterator.h"
#include "registry/NtRegPath.h"
#include "registry/RegKeyRoot.h"
#include "registry/RegKeyStaticIterator.h"
#include "scan/Resolvers.h"
#include "scanners/FilePathEvaluator.h"
#include "scanners/PathEvidence.h"
#include "scanners/ScannerChains.h"
#include <shlobj.h>
#include <shlwapi.h>

namespace {
constexpr const wchar_t* kRun = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kStartupFolder = L"SOFTWARE\\Microsoft\\Shared Tools\\MSConfig\\startupfolder";
constexpr const wchar_t* kStartupReg = L"SOFTWARE\\Microsoft\\Shared Tools\\MSConfig\\startupreg";
constexpr const wchar_t* kMenuOrder = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu\\Programs";
constexpr const wchar_t* kMenuOrder2 =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs";
constexpr const wchar_t* kShellFolders =
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr REGPROBLEM_TYPE_NEW kCommandCode = 0x87000110;
constexpr REGPROBLEM_TYPE_NEW kMenuOrderCode = 0x87000111;

// Strips every trailing backslash, so "Games\\\\" becomes "Games", and a path made only of
// backslashes becomes empty.
std::wstring WithoutTrailingBackslash(std::wstring path)
{
    while (!path.empty() && path.back() == L'\\')
        path.pop_back();
    return path;
}
} // namespace

// The three scanners are added in this order, Run keys, disabled items, Start menu orders, and
// each logs into its own child batch.
CRegScannerStartups::CRegScannerStartups(LogBatchPtr batch, const CWhiteListSifter& whitelist)
    : CMultiScanner(batch)
{
    Add(std::make_unique<CRunKeyScanner>(ChildBatch(batch, L"Run Key Scan"), whitelist));
    Add(std::make_unique<CMSConfigDisabledScanner>(ChildBatch(batch, L"MSConfig Disabled Items Scan"), whitelist));
    Add(std::make_unique<CStartMenuOrderScan>(ChildBatch(batch, L"Start Menu Order Scan"), whitelist));
}

// Run keys.

CRegScannerStartups::CRunKeyScanner::CRunKeyScanner(LogBatchPtr batch, const CWhiteListSifter& whitelist)
    : CBaseRegScanner(std::move(batch), REGPROBLEM_STARTUP, whitelist)
{
}

// Sets both the pointer PerformTest reads and the scanner's test iterator, so a derived scanner
// that builds a different chain still feeds the shared PerformTest.
void CRegScannerStartups::CRunKeyScanner::SetValues(CRegStringIterator* values)
{
    m_values = values;
    SetTestIterator(values);
}

void CRegScannerStartups::CRunKeyScanner::OnStartScan()
{
    LogBatchPtr iteration = ChildBatch(LogBatchRef(), L"Iteration");
    auto keys = std::make_unique<TMultiIterator<CNtRegKey>>(nullptr, false, iteration);
    keys->AddIterator(std::make_unique<CRegKeyStaticIteratorWithRoot>(
        HKEY_LOCAL_MACHINE, kRun, ChainFilter(), ChildBatch(iteration, L"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run")));
    keys->AddIterator(std::make_unique<CRegKeyStaticIteratorWithRoot>(
        HKEY_CURRENT_USER, kRun, ChainFilter(), ChildBatch(iteration, L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run")));
    // Each string value found below either Run key becomes one command to test.
    SetValues(ChainLink<CRegStringIterator>(std::move(keys), ChildBatch(iteration, L"*")).release());
}

std::unique_ptr<IResolver> CRegScannerStartups::CRunKeyScanner::CreateResolver()
{
    // Only the value is deleted, so the Run key and its other entries stay.
    return std::make_unique<CDeleteValueResolver>(LogBatchRef());
}

void CRegScannerStartups::CRunKeyScanner::PerformTest()
{
    const std::wstring& command = m_values->GetText();
    if (IsValidFilePath(command))
        return;
    const std::wstring keyPath = ProblemKeyPath(*m_values->GetKeyLink());
    // The value name goes into the problem so the value resolver knows what to delete.
    // MakeEvidence also gets keyPath, which this class ignores and CMSConfigDisabledScanner uses.
    ReportProblem(CreateResolver(), keyPath, m_values->GetName(), command, kCommandCode,
                  [&] { return MakeEvidence(keyPath, command); });
}

// The key path is unused here; the evidence is just the judgement of the command's path.
ProblemEvidencePtr CRegScannerStartups::CRunKeyScanner::MakeEvidence(const std::wstring&, const std::wstring& command)
{
    return PathEvidence(command);
}

// Items disabled by the system configuration tool.

CRegScannerStartups::CMSConfigDisabledScanner::CMSConfigDisabledScanner(LogBatchPtr batch,
                                                                        const CWhiteListSifter& whitelist)
    : CRunKeyScanner(std::move(batch), whitelist), m_testing(ChildBatch(LogBatchRef(), L"Testing"))
{
}

void CRegScannerStartups::CMSConfigDisabledScanner::OnStartScan()
{
    LogBatchPtr iteration = ChildBatch(LogBatchRef(), L"Iteration");
    // The walk starts at the HKLM root and adds the two MSConfig stores as static children of it,
    // so only those two branches are visited.
    auto root = std::make_unique<CRegKeyRoot>(HKEY_LOCAL_MACHINE, ChainFilter(), ChildBatch(iteration, L"Root (HKLM)"));
    auto stores = ChainLink<TMultiIterator<CNtRegKey>>(std::move(root), iteration);
    stores->AddIterator(std::make_unique<CRegKeyStaticIterator>(
        nullptr, false, ChildBatch(iteration, L"Static (SOFTWARE\\Microsoft\\Shared Tools\\MSConfig\\startupfolder)"),
        kStartupFolder));
    stores->AddIterator(std::make_unique<CRegKeyStaticIterator>(
        nullptr, false, ChildBatch(iteration, L"Static (SOFTWARE\\Microsoft\\Shared Tools\\MSConfig\\startupreg)"),
        kStartupReg));
    // The tool keeps one record key per disabled item.
    auto records = ChainLink<CRegKeyIterator>(std::move(stores), ChildBatch(iteration, L"*"), PatternCtrl({L"*"}));
    // Only the "command" value of each record is read; CRunKeyScanner's PerformTest then judges
    // it.
    SetValues(
        ChainLink<CRegStringIterator>(std::move(records), ChildBatch(iteration, L"command"), FlatCtrl(L"|command"))
            .release());
}

std::unique_ptr<IResolver> CRegScannerStartups::CMSConfigDisabledScanner::CreateResolver()
{
    // Unlike the Run scanner, this deletes the record key named by the problem, not just its
    // command value.
    return std::make_unique<CDeleteKeyResolver>(m_testing);
}

// The record, then the judgement of its command one level below it.
ProblemEvidencePtr CRegScannerStartups::CMSConfigDisabledScanner::MakeEvidence(const std::wstring& keyPath,
                                                                             const std::wstring& command)
{
    auto evidence = std::make_unique<CProblemEvidence>();
    evidence->kind = EvidenceKind::MsConfig;
    evidence->judged = command;
    // The link entry names the command value as the record's path joined with "|command", e.g.
    // "...\\startupreg\\Item|command".
    evidence->Add(EvidenceRole::Link, EvidenceAnswer::Reference, keyPath + L"|command", command);
    // AddPathFacts returns true when the command's path is found missing, and that picks the rule;
    // the 1 places the command's facts one level below the record entry.
    evidence->rule = AddPathFacts(*evidence, command, 1) ? EvidenceRule::PathMissing : EvidenceRule::PathSound;
    return evidence;
}

// Start menu orderings.

CRegScannerStartups::CStartMenuOrderScan::CStartMenuOrderScan(LogBatchPtr batch, const CWhiteListSifter& whitelist)
    : CBaseRegScanner(std::move(batch), REGPROBLEM_STARTUP, whitelist), m_testing(ChildBatch(LogBatchRef(), L"Testing"))
{
}

void CRegScannerStartups::CStartMenuOrderScan::CollectMenuFolders()
{
    LogBatchPtr batch = ChildBatch(LogBatchRef(), L"Menu Path Finding");
    // Clearing first keeps folders from an earlier scan out when OnStartScan runs again.
    m_folders.clear();
    CNtRegKey key;
    std::wstring common;
    // The common Programs folder comes from the machine's Shell Folders key. A missing key, a
    // failed read or an empty string just leaves it out, without a log entry.
    if (KeyExists(kShellFolders, &key) && key.GetString(L"Common Programs", common, false) == STATUS_SUCCESS &&
        !common.empty())
        m_folders.insert(common);
    wchar_t programs[MAX_PATH] = {};
    // The set keeps one copy when both sources give the same string; the comparison is
    // case-sensitive. Only a failure to find the user's folder is logged.
    if (::SHGetSpecialFolderPathW(nullptr, programs, CSIDL_PROGRAMS, FALSE) && programs[0])
        m_folders.insert(programs);
    else
        LogFailure(batch.get(), L"the user's Programs folder could not be found");
}

void CRegScannerStartups::CStartMenuOrderScan::OnStartScan()
{
    // Folders are collected before the chain is built, so PerformTest compares against this scan's
    // folders.
    CollectMenuFolders();
    LogBatchPtr iteration = ChildBatch(LogBatchRef(), L"Iteration");
    auto root = std::make_unique<CRegKeyRoot>(HKEY_CURRENT_USER, ChainFilter(), ChildBatch(iteration, L"Root (HKCU)"));
    auto orders = ChainLink<TMultiIterator<CNtRegKey>>(std::move(root), iteration);
    // Both MenuOrder trees, "Start Menu" and "Start Menu2", are searched below the HKCU root.
    for (const wchar_t* path : {kMenuOrder, kMenuOrder2})
        orders->AddIterator(std::make_unique<CRegKeyStaticIterator>(
            nullptr, false, ChildBatch(iteration, (L"Static (" + std::wstring(path) + L")").c_str()), path));
    // m_fixed keeps the static level, so PerformTest can read which MenuOrder key the current key
    // lies under and cut that prefix off.
    m_fixed = orders.get();
    // m_keys walks the keys below the fixed keys as the "*+" pattern allows, and each key it
    // yields is one test.
    auto keys = ChainLink<CRegKeyIterator>(std::move(orders), ChildBatch(iteration, L"..."), PatternCtrl({L"*+"}));
    m_keys = keys.get();
    SetTestIterator(keys.release());
}

void CRegScannerStartups::CStartMenuOrderScan::PerformTest()
{
    // The menu path of the key: its names below the fixed MenuOrder key.
    std::wstring fixed = m_fixed->CurrentPath();
    std::wstring current = m_keys->CurrentPath();
    // The empty check must come first, because below it fixed.size() - 1 would wrap round on an
    // empty path; a key whose path does not start with the fixed path is skipped.
    if (fixed.empty() || !current.starts_with(fixed))
        return;
    // The cut keeps the last character of fixed. So with fixed "...\\Programs\\" and current
    // "...\\Programs\\Games\\Tools\\", relative is "\\Games\\Tools" once the trailing backslash is
    // stripped.
    std::wstring relative = WithoutTrailingBackslash(current.substr(fixed.size() - 1));
    // Reported only when at least one folder was looked in and none has the
    // item: a path too long to build is no evidence that it is gone.
    bool judged = false;
    // Returns without a report when any folder holds the item or when no folder could be looked
    // in.
    if (MenuItemExists(relative, judged, nullptr) || !judged)
        return;
    // The ordering key is deleted as a whole; value name and data stay empty because the item is a
    // key.
    ReportProblem(std::make_unique<CDeleteKeyResolver>(m_testing), ProblemKeyPath(*m_keys), std::wstring(),
                  std::wstring(), kMenuOrderCode, [&] {
                      auto evidence = std::make_unique<CProblemEvidence>();
                      evidence->kind = EvidenceKind::MenuOrder;
                      evidence->judged = relative;
                      evidence->rule = EvidenceRule::MenuFolderMissing;
                      // The evidence pass runs the search again with evidence, so every candidate
                      // folder and its facts are recorded; it also rewrites judged.
                      MenuItemExists(relative, judged, evidence.get());
                      return evidence;
                  });
}

bool CRegScannerStartups::CStartMenuOrderScan::MenuItemExists(const std::wstring& relative, bool& judged,
                                                              CProblemEvidence* evidence) const
{
    // Reset first so a caller sees false here when m_folders is empty.
    judged = false;
    for (const std::wstring& folder : m_folders) {
        wchar_t path[MAX_PATH] = {};
        // A folder of MAX_PATH characters or more cannot fit with its terminator. Otherwise it is
        // copied into the zeroed buffer, which leaves it terminated, and PathAppendW joins
        // relative, failing when the result would be too long. In both failing cases the folder is
        // passed over unjudged.
        if (folder.size() >= MAX_PATH || (folder.copy(path, folder.size()), !::PathAppendW(path, relative.c_str()))) {
            if (evidence) {
                evidence->Add(EvidenceRole::Candidate, EvidenceAnswer::NotJudged, folder + relative,
                              L"longer than a path may be");
                evidence->limited = true;
            }
            continue;
        }
        judged = true;
        // Without evidence, the first folder that holds the item ends the search.
        if (!evidence) {
            if (IsValidFilePath(path))
                return true;
            continue;
        }
        evidence->Add(EvidenceRole::Candidate, EvidenceAnswer::Reference, folder, path);
        // AddPathFacts returns false when the path exists, so the search stops at the first folder
        // that has the item, after its facts are recorded.
        if (!AddPathFacts(*evidence, path, 1))
            return true;
    }
    // False both when every built path is missing and when none could be built; judged tells the
    // two apart.
    return false;
}
