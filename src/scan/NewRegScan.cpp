/*
 * Drives one scan and the later repair of what it found, both on the CBaseThread worker. The
 * constructor turns the selection into the low bits of m_stateFlags and builds one scanner per
 * category, all sharing the whitelist, validators, references and follow-up scope; a category
 * whose scanner could not be built keeps a null slot that every loop checks. Run picks its branch
 * by ScanRepairMode. A scan walks the categories in order, posting begin, end or skipped messages
 * for each. A repair, which StartRepair sets off after the scan, begins the backup, resolves the
 * ticked problems in FirstPass, verifies them in SecondPass and then saves the exclusion lists.
 * One instance at a time is held process-wide through CreateScan, CurrentScan and
 * ReleaseCurrentScan.
 */
#include "scan/NewRegScan.h"
#include "config/Installation.h"
#include "exclusions/ExclusionLists.h"
#include "logs/ScanLog.h"
#include "scan/RegistrationReferences.h"
#include "scan/RepairFollowUp.h"
#include "scan/RepairLog.h"
#include "scan/Resolvers.h"
#include "scan/ScanCategoryTable.h"
#include "scan/ScannerLoop.h"
#include "scan/ScannerTable.h"
#include <objbase.h>

namespace {

// Owns the current scan; CreateScan replaces it and ReleaseCurrentScan destroys it.
std::unique_ptr<CNewRegScan> g_currentScan;

} // namespace

// A plain scan has no follow-up scope and starts from an empty set of references.
CNewRegScan::CNewRegScan(UINT_PTR notifyTarget, const ScanSelection& selection, LogBatchPtr batch,
                         DWORD notifyFlags)
    : CNewRegScan(notifyTarget, selection, std::move(batch), notifyFlags, nullptr,
                  std::make_shared<CRegistrationReferences>())
{
}

CNewRegScan::CNewRegScan(UINT_PTR notifyTarget, const ScanSelection& selection, LogBatchPtr batch,
                         DWORD notifyFlags, std::shared_ptr<const FollowUpScope> followUp,
                         std::shared_ptr<CRegistrationReferences> references)
    : CBaseThread(notifyTarget, notifyFlags & kNotifyThread), m_batch(std::move(batch)),
      m_followUp(std::move(followUp)), m_references(std::move(references))
{
    // Category c is selected when bit c of m_stateFlags is set, so the category bits must stay
    // below the StateFlagBits at the top of the word. A follow-up also drops each category that
    // has no follow-up factory.
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        if (selection[c] && (!m_followUp || GetFollowUpScannerFactory(c))) {
            m_stateFlags.fetch_or(1u << c);
            ++m_selectedCount;
        }
    }
    // The whitelist is loaded before the validators are made, since they are created from it, and
    // every scanner's context refers to it.
    m_whitelist = std::make_unique<CWhiteListSifter>();
    m_whitelist->LoadWhitelist(m_batch.get());
    m_validators = CreateScanValidators(*m_whitelist);
    m_backup = std::make_unique<BackupSet>();
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        // A plain scan builds a scanner for every category that has a factory, selected or not;
        // only a follow-up skips the unselected ones. The per-scanner totals and GetRepairOutcome
        // therefore also cover categories the scan never ran.
        ScannerFactory factory = m_followUp ? GetFollowUpScannerFactory(c) : GetScannerFactory(c);
        if (!factory || (m_followUp && !IsSelected(c)))
            continue;
        // Each scanner logs into its own batch, named after its category and made under the scan's
        // batch.
        ScannerContext context{CreateLogBatch(m_batch.get(), ScanCategoryStatic(c).BatchName), *m_whitelist,
                               m_validators.get(), m_references.get(), m_followUp.get()};
        try {
            m_scanners[c] = factory(context);
        } catch (...) {
            LogException(L"CreateScanner"); // that category is passed over
        }
    }
}

CNewRegScan::~CNewRegScan()
{
    // The worker thread must be finished before the scanners it uses are destroyed. Scanners go
    // before the whitelist their contexts refer to, and the validators go last.
    CBaseThread::Wait();
    for (auto& scanner : m_scanners)
        scanner.reset();
    m_whitelist.reset();
    m_backup->EndBackup(); // a set that never began ends without touching the disk
    m_validators.reset();
}

void CNewRegScan::LogException(const wchar_t* operation)
{
    LogCaughtException(m_batch.get(), operation);
}

void CNewRegScan::CollectEvidence(bool on)
{
    // Stored so that CollectsEvidence reports it; only scanners that exist at the time receive the
    // setting.
    m_collectEvidence = on;
    for (auto& scanner : m_scanners)
        if (scanner)
            scanner->CollectEvidence(on);
}

void CNewRegScan::Stop()
{
    // The category running at the moment of the stop is kept for GetScanOutcome; m_stopCategory
    // stays -1 when no stop came.
    m_stateFlags.fetch_or(ScanCancel);
    m_stopCategory.exchange(m_currentCategory.load());
}

std::wstring CNewRegScan::GetCurrentLocation()
{
    // Copied under the lock, because the worker swaps new text into m_currentLocation through the
    // location hook of ScanCategory.
    CLockGuard guard(m_locationLock);
    return m_currentLocation;
}

int CNewRegScan::GetTotalProblemCount() const
{
    int total = 0;
    for (const auto& scanner : m_scanners)
        if (scanner)
            total += scanner->GetProblemCount();
    return total;
}

int CNewRegScan::GetTotalFixedCount() const
{
    int total = 0;
    for (const auto& scanner : m_scanners)
        if (scanner)
            total += scanner->GetFixedCount();
    return total;
}

DWORD CNewRegScan::Run()
{
    // Cleared at the start of every run, so a cancel left over from the scan does not stop the
    // repair that follows.
    m_stateFlags.fetch_and(~static_cast<uint32_t>(ScanCancel));
    // A repair posts its own UM_REPAIR_DONE and never UM_SCAN_DONE.
    if (StateFlags() & ScanRepairMode)
        return RunRepair();
    // Whatever stops the scan early, it ends as a scan ends: with its done
    // message, which the interface waits for.
    try {
        RunScan();
    } catch (...) {
        LogException(L"RunScan");
    }
    m_stateFlags.fetch_or(ScanDone);
    Post(UM_SCAN_DONE, 0, 0);
    CloseLog();
    // Detaches the notify target once the scan is over; StartRepair sets a new one for the repair.
    SetNotifyTarget(0, 0);
    return 0;
}

void CNewRegScan::RunScan()
{
    // COM is initialised apartment-threaded for the worker. A failure throws before the ScopeExit
    // exists, so CoUninitialize runs only after a successful call, and Run still posts the done
    // message.
    HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr))
        throw CErrorCodeException(static_cast<DWORD>(hr), ERRKIND_HRESULT);
    ScopeExit com([] { ::CoUninitialize(); });
    // Held until RunScan returns.
    std::shared_ptr<void> scannerScope = BeginScanThreadScope();

    ResetProblemCounter();
    OpenScanLog();
    WriteLogHeader(Installation().Version);
    WriteScanStartEntry();
    if (!m_followUp) // part of the repair before it, not a scan of the history
        RecordScanStart();
    // wParam carries the whole state word, whose low bits are the selection.
    Post(UM_SCAN_STARTED, StateFlags(), 0);

    // m_currentCategory is atomic because Stop and the interface read it while the worker advances
    // it.
    m_currentCategory = 0;
    // Cancel is checked between categories; inside a category the scanner loop checks it through
    // hooks.cancelled.
    while (!(StateFlags() & ScanCancel) && m_currentCategory.load() < kProblemCategoryCount) {
        const int category = m_currentCategory.load();
        // An unselected category, or one without a scanner, still gets a message, so the interface
        // hears of every category up to the stop.
        if (!IsSelected(category) || !m_scanners[category]) {
            Post(UM_SCAN_CATEGORY_SKIPPED, 0, category);
        } else {
            ScanCategory(category);
        }
        ++m_currentCategory;
    }
}

void CNewRegScan::ScanCategory(int category)
{
    IScanner& scanner = *m_scanners[category];
    Post(UM_SCAN_CATEGORY_BEGIN, 0, category);
    WriteCategoryScanStartEntry(scanner.GetDefaultName(), scanner.GetName());
    ScannerLoopHooks hooks;
    hooks.batch = m_batch.get();
    hooks.cancelled = [this] { return (StateFlags() & ScanCancel) != 0; };
    // The location arrives by value and is swapped in under the lock, so the new text is not
    // copied and the old text is freed outside m_locationLock's holder.
    hooks.location = [this](std::wstring location) {
        CLockGuard guard(m_locationLock);
        m_currentLocation.swap(location);
    };
    if (!RunScannerLoop(scanner, hooks).started)
        return; // no end for a category that could not start
    WriteCategoryScanEndEntry(scanner.GetDefaultName(), scanner.GetName(), scanner.GetProblemCount());
    Post(UM_SCAN_CATEGORY_END, 0, category);
}

void CNewRegScan::StartRepair(UINT_PTR notifyTarget, DWORD notifyFlags)
{
    // Set before the thread restarts so that Run takes the repair branch. The flag is never
    // cleared, so every later run of this object is a repair.
    m_stateFlags.fetch_or(ScanRepairMode);
    SetNotifyTarget(notifyTarget, notifyFlags);
    CreateAgain();
    Start();
}

DWORD CNewRegScan::RunRepair()
{
    // A repair that ran before on this scan began the set already.
    if (m_backup->State() == BackupSet::kNotBegun || m_backup->State() == BackupSet::kNoMoveList) {
        // On failure the repair returns before opening the log, with neither UM_REPAIR_STARTED nor
        // UM_REPAIR_DONE posted.
        if (!m_backup->BeginBackup())
            return static_cast<DWORD>(-1); // nothing may be deleted without a backup
    }
    OpenLogFile();
    WriteRepairStartEntry();
    Post(UM_REPAIR_STARTED, 0, 0);
    // ScanNoResolve is set at the end of every repair, so a second repair of the same scan cancels
    // here. FirstPass then resolves nothing, and SecondPass only verifies again what the first
    // repair attempted.
    if (StateFlags() & ScanNoResolve) {
        m_stateFlags.fetch_or(ScanCancel);
        m_stopCategory.exchange(m_currentCategory.load());
    }
    FirstPass();
    ::Sleep(500);
    SecondPass();
    // A failure to save is logged and does not stop the repair, which still writes its end entry
    // and posts UM_REPAIR_DONE.
    try {
        if (!SaveExclusionLists())
            LogError(m_batch.get(), L"The exclusion lists could not be saved");
    } catch (...) {
        LogException(L"SaveExclusionLists");
    }
    WriteRepairEndEntry(GetTotalProblemCount(), GetTotalFixedCount());
    CloseLog();
    m_stateFlags.fetch_or(ScanNoResolve);
    Post(UM_REPAIR_DONE, 0, 0);
    return 0;
}

// Walks the selected categories until cancelled and calls Resolve on each ticked problem against
// the scan's backup. It records the outcome in the problem's flags and result for SecondPass to
// read.
void CNewRegScan::FirstPass()
{
    m_currentCategory = 0;
    while (!(StateFlags() & ScanCancel) && m_currentCategory.load() < kProblemCategoryCount) {
        const int category = m_currentCategory.load();
        if (IsSelected(category) && m_scanners[category]) {
            ProblemIteratorPtr problems = m_scanners[category]->GetProblems();
            while (!(StateFlags() & ScanCancel)) {
                bool more;
                try {
                    more = problems->Next();
                } catch (...) {
                    LogException(L"NextProblem");
                    // A throw from Next is logged and iteration goes on with the next call rather
                    // than ending the category.
                    continue;
                }
                if (!more)
                    break;
                CNewRegProblem& problem = *problems->Current();
                if (!problem.Has(CNewRegProblem::ProblemSelected))
                    continue;
                problem.Set(CNewRegProblem::ProblemAttempted);
                // This value stands when Resolve throws, so the problem is handled as a failed
                // resolution.
                ResultPair result{kEFail, ERRKIND_NONE};
                try {
                    result = problem.Resolver()->Resolve(*m_backup);
                } catch (...) {
                    LogException(L"Problem Resolution");
                }
                // After a success the problem's stored result stays as it was, and only
                // ProblemResolvedOk marks it.
                if (!IsErrorResult(result)) {
                    problem.Set(CNewRegProblem::ProblemResolvedOk);
                    continue;
                }
                problem.SetResult(result);
                // A not-found result is stored but not listed as failed; SecondPass verifies it
                // just like a success.
                if (!IsNotFoundResult(result)) {
                    try {
                        AddToFailedList(problem);
                    } catch (...) {
                        LogException(L"AddToFailedList");
                    }
                }
            }
        }
        ++m_currentCategory;
    }
}

// Runs through every selected category, whatever the cancel flag says. For each ticked problem it
// writes one repaired entry, and it adds to the failed list each problem still present after
// verification.
void CNewRegScan::SecondPass()
{
    for (int category = 0; category < kProblemCategoryCount; ++category) {
        IScanner* scanner = m_scanners[category].get();
        if (!IsSelected(category) || !scanner)
            continue;
        ProblemIteratorPtr problems = scanner->GetProblems();
        WriteCategoryRepairStartEntry(scanner->GetDefaultName(), scanner->GetName());
        for (;;) {
            bool more;
            try {
                more = problems->Next();
            } catch (...) {
                LogException(L"NextProblem");
                continue;
            }
            if (!more)
                break;
            CNewRegProblem& problem = *problems->Current();
            if (!problem.Has(CNewRegProblem::ProblemSelected))
                continue;
            // A ticked problem that FirstPass never reached, because it was cancelled, is logged
            // as still present without a check and is not added to the failed list.
            if (!problem.Has(CNewRegProblem::ProblemAttempted)) {
                WriteProblemRepairedEntry(problem, kRepairStillPresent);
                continue;
            }
            // A problem whose resolution failed, or whose Verify threw, stays not verified; a
            // failed resolution was already listed as failed by FirstPass.
            int outcome = kRepairNotVerified;
            const ResultPair& result = problem.Result();
            if (!IsErrorResult(result) || IsNotFoundResult(result)) {
                try {
                    if (problem.Resolver()->Verify()) {
                        // Counted once: a second repair of the same results
                        // verifies again but fixed nothing new.
                        if (!problem.Has(CNewRegProblem::ProblemFixed)) {
                            problem.Scanner()->AddFixed();
                            problem.Set(CNewRegProblem::ProblemFixed);
                        }
                        outcome = kRepairGone;
                    } else {
                        outcome = kRepairStillPresent;
                    }
                } catch (...) {
                    LogException(L"Problem Resolution");
                }
            }
            WriteProblemRepairedEntry(problem, outcome);
            if (outcome == kRepairStillPresent) {
                try {
                    AddToFailedList(problem);
                } catch (...) {
                    LogException(L"AddToFailedList");
                }
            }
        }
        WriteCategoryRepairEndEntry(scanner->GetDefaultName(), scanner->GetName(), scanner->GetProblemCount(),
                                    scanner->GetFixedCount());
    }
}

ScanOutcome CNewRegScan::GetScanOutcome() const
{
    ScanOutcome outcome;
    for (int c = 0; c < kProblemCategoryCount; ++c)
        outcome.problemCounts[c] = m_scanners[c] ? m_scanners[c]->GetProblemCount() : 0;
    // The low bits of the state word are the selection; the stop category is -1 when the scan was
    // never stopped.
    outcome.selectedMask = StateFlags() & kAllCategoriesMask;
    outcome.stopCategory = m_stopCategory.load();
    return outcome;
}

RepairOutcome CNewRegScan::GetRepairOutcome() const
{
    RepairOutcome outcome;
    // Counts every problem of each existing scanner, ticked or not, and whatever the selection.
    // Only ProblemFixed decides, so an unticked problem counts as failed.
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        if (!m_scanners[c])
            continue;
        ProblemIteratorPtr problems = m_scanners[c]->GetProblems();
        while (problems->Next()) {
            if (problems->Current()->Has(CNewRegProblem::ProblemFixed))
                ++outcome.fixed[c];
            else
                ++outcome.failed[c];
        }
    }
    return outcome;
}

CNewRegScan* CurrentScan()
{
    return g_currentScan.get();
}

CNewRegScan* CreateScan(UINT_PTR notifyTarget, const ScanSelection& selection, LogBatchPtr batch, DWORD notifyFlags)
{
    // A running scan blocks the new one. Otherwise the old scan is destroyed first, which waits
    // for its thread and ends its backup, so two scans never exist at once.
    if (g_currentScan && g_currentScan->GetState() == CBaseThread::StateRunning)
        return nullptr;
    g_currentScan.reset();
    g_currentScan = std::make_unique<CNewRegScan>(notifyTarget, selection, std::move(batch), notifyFlags);
    return g_currentScan.get();
}

CNewRegScan* CreateScan(UINT_PTR notifyTarget, const ScanSelection& selection, LogBatchPtr batch, DWORD notifyFlags,
                        std::shared_ptr<const FollowUpScope> followUp,
                        std::shared_ptr<CRegistrationReferences> references)
{
    if (g_currentScan && g_currentScan->GetState() == CBaseThread::StateRunning)
        return nullptr;
    g_currentScan.reset();
    g_currentScan = std::make_unique<CNewRegScan>(notifyTarget, selection, std::move(batch), notifyFlags,
                                                  std::move(followUp), std::move(references));
    return g_currentScan.get();
}

void ReleaseCurrentScan()
{
    // The destructor waits for the thread and ends the backup.
    g_currentScan.reset();
}
