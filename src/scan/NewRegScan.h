#pragma once
// One scan of the fifteen categories on a worker thread and, later, the
// repair of what it found. The user interface (or the console program)
// follows it through posted messages and by polling its atomic counters.
#include "backup/BackupSet.h"
#include "base/BaseThread.h"
#include "base/CriticalSection.h"
#include "exclusions/WhiteList.h"
#include "logs/DebuggingLog.h"
#include "logs/Statistics.h"
#include "scan/Scanner.h"
#include <array>
#include <atomic>
#include <memory>
#include <string>

class CRegStructValidators;
class CRegistrationReferences;
struct FollowUpScope;

// Posted by the worker (wParam, lParam as noted).
constexpr UINT UM_REPAIR_DONE = 1580;           // 0, 0
constexpr UINT UM_SCAN_DONE = 1581;             // 0, 0
constexpr UINT UM_SCAN_CATEGORY_BEGIN = 1584;   // 0, category
constexpr UINT UM_SCAN_CATEGORY_END = 1585;     // 0, category
constexpr UINT UM_SCAN_CATEGORY_SKIPPED = 1586; // 0, category
constexpr UINT UM_REPAIR_STARTED = 1587;        // 0, 0
constexpr UINT UM_SCAN_STARTED = 1589;          // selection bits, 0

using ScanSelection = std::array<bool, kProblemCategoryCount>;

class CNewRegScan : public CBaseThread {
public:
    enum StateFlagBits : uint32_t {
        ScanCancel = 0x80000000,
        ScanDone = 0x40000000,
        ScanRepairMode = 0x20000000,
        ScanNoResolve = 0x10000000,
    };

    // notifyTarget: a window, or with CBaseThread::kNotifyThread a thread id.
    CNewRegScan(UINT_PTR notifyTarget, const ScanSelection& selection, LogBatchPtr batch, DWORD notifyFlags = 0);
    // A repair's follow-up (RepairFollowUp.h): only the categories whose
    // problems a repair can bring about, each scanning only the scope; the
    // references the earlier scans noted are kept and added to.
    CNewRegScan(UINT_PTR notifyTarget, const ScanSelection& selection, LogBatchPtr batch, DWORD notifyFlags,
                std::shared_ptr<const FollowUpScope> followUp, std::shared_ptr<CRegistrationReferences> references);
    ~CNewRegScan() override;

    // Whether the problems found get their evidence: off unless it will be
    // shown, since gathering it costs the scan. Set before the scan starts.
    void CollectEvidence(bool on);
    bool CollectsEvidence() const noexcept { return m_collectEvidence; }

    // Asks the worker to stop before its next test.
    void Stop();
    // Starts the repair of the ticked problems on a new run of the thread.
    void StartRepair(UINT_PTR notifyTarget, DWORD notifyFlags = 0);

    uint32_t StateFlags() const noexcept { return m_stateFlags.load(); }
    void SetStateFlag(uint32_t flag) noexcept { m_stateFlags.fetch_or(flag); }
    LONG CurrentCategory() const noexcept { return m_currentCategory.load(); }
    LONG StopCategory() const noexcept { return m_stopCategory.load(); }
    int SelectedCount() const noexcept { return m_selectedCount; }
    bool IsSelected(int category) const noexcept { return (StateFlags() >> category) & 1; }
    std::wstring GetCurrentLocation();
    int GetTotalProblemCount() const;
    int GetTotalFixedCount() const;

    // The scanner of a category (null while a category has no scanner).
    IScanner* Scanner(int category) const { return m_scanners[category].get(); }
    CRegStructValidators* ValidatorFilter() const noexcept { return m_validators.get(); }
    BackupSet& Backup() noexcept { return *m_backup; }
    CLogBatch* LogBatch() const noexcept { return m_batch.get(); }
    // What refers to what among the COM registrations walked so far.
    const std::shared_ptr<CRegistrationReferences>& References() const noexcept { return m_references; }
    bool IsFollowUp() const noexcept { return static_cast<bool>(m_followUp); }

    // What the statistics record when the scan or repair is done.
    ScanOutcome GetScanOutcome() const;
    RepairOutcome GetRepairOutcome() const;

protected:
    DWORD Run() override;

private:
    void RunScan();
    void ScanCategory(int category);
    DWORD RunRepair();
    void FirstPass();
    void SecondPass();
    void LogException(const wchar_t* operation);

    std::array<std::unique_ptr<IScanner>, kProblemCategoryCount> m_scanners;
    std::atomic<uint32_t> m_stateFlags{0};
    std::atomic<LONG> m_currentCategory{0};
    std::atomic<LONG> m_stopCategory{-1};
    int m_selectedCount = 0;
    bool m_collectEvidence = false;
    CCriticalSection m_locationLock;
    std::wstring m_currentLocation;
    LogBatchPtr m_batch;
    std::unique_ptr<CWhiteListSifter> m_whitelist;
    std::shared_ptr<CRegStructValidators> m_validators;
    std::unique_ptr<BackupSet> m_backup;
    std::shared_ptr<const FollowUpScope> m_followUp;
    std::shared_ptr<CRegistrationReferences> m_references;
};

// The process-wide current scan; null when none.
CNewRegScan* CurrentScan();
// Destroys the previous scan and makes a new one the current one. Returns
// null (and keeps the previous scan) while the previous scan's thread runs.
CNewRegScan* CreateScan(UINT_PTR notifyTarget, const ScanSelection& selection, LogBatchPtr batch,
                        DWORD notifyFlags = 0);
// The same for a repair's follow-up.
CNewRegScan* CreateScan(UINT_PTR notifyTarget, const ScanSelection& selection, LogBatchPtr batch, DWORD notifyFlags,
                        std::shared_ptr<const FollowUpScope> followUp,
                        std::shared_ptr<CRegistrationReferences> references);
// Destroys the current scan (its thread must have ended).
void ReleaseCurrentScan();
