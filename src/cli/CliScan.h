#pragma once
// Runs the engine's scan and repair for the console program: the worker
// reports to this thread by posted messages, progress goes to a console, and
// Ctrl+C stops the run through the driver's Stop.
#include "cli/CliOutput.h"
#include "scan/NewRegScan.h"
#include <vector>

// Asks the scan or repair that runs to stop (the Ctrl+C handler; tests).
void RequestCliStop();

class CCliScan {
public:
    // err: where progress (only when it is a console) and warnings go.
    // Throws when the scan object cannot be made.
    CCliScan(const ScanSelection& selection, IOutput& err);
    ~CCliScan();
    CCliScan(const CCliScan&) = delete;
    CCliScan& operator=(const CCliScan&) = delete;

    // Scans until the end or a stop, then records the statistics (a
    // follow-up belongs to its repair and records none).
    void Scan();
    // Ticks every problem and repairs them as the GUI's Repair Now does
    // (restore point first when the settings ask for one), then records the
    // statistics. False when the repair did not run: its backup could not
    // be started, so nothing was changed.
    bool Repair();
    // Replaces the repaired scan with its follow-up (scan/RepairFollowUp.h)
    // and scans it; its problems are then Problems(), ready for Repair.
    // False when there is nothing to follow up (no repair ran).
    bool FollowUp();

    bool Stopped() const { return (m_scan->StateFlags() & CNewRegScan::ScanCancel) != 0; }
    // The categories whose scanner ran, in order.
    const std::vector<int>& ScannedCategories() const noexcept { return m_scanned; }
    // Every problem found, in number order.
    std::vector<CNewRegProblem*> Problems() const;
    CNewRegScan& Engine() noexcept { return *m_scan; }

private:
    // Handles the worker's messages until its thread ends.
    void WaitForWorker(bool repairing);
    void OnMessage(const MSG& msg);
    void ShowProgress(bool repairing);
    void ClearProgress();

    CNewRegScan* m_scan;
    IOutput& m_err;
    bool m_progress;
    std::vector<int> m_scanned;
    int m_currentCategory = -1;
    bool m_repairDone = false;
    size_t m_progressWidth = 0;
    std::wstring m_lastBackup; // of the previous pass: the next must have another name
};
