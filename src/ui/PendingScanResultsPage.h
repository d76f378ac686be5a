/*
 * A placeholder results page. Each time it is shown, it records the progress source's scan serial
 * and writes the last scan's status text followed by its total problem count.
 */
#pragma once
// The results tab's page until the list of problems is wired in: it shows
// how the last scan ended and how many problems it found.
#include "ui/Label.h"
#include "ui/MainTabWithHeaderIcon.h"
#include "ui/ScanProgressSource.h"
#include "ui/ScanResultsView.h"
#include "config/LocalizationKelvane.h"
#include "scan/NewRegScan.h"
#include "dialogs/RegScanButtonsPageIds.h"

class CPendingScanResultsPage : public CMainTabWithHeaderIcon, public IScanResultsView {
public:
    explicit CPendingScanResultsPage(IScanProgressSource& progress)
        : CMainTabWithHeaderIcon(IDD_SCAN_RESULTS_PENDING, L"pgResults", L"IMG_BKGND_SCANRESULTS"),
          m_progress(progress)
    {
    }

    // Releasing the results only forgets the serial; LoadedSerial reports zero until the page is
    // shown again.
    void ReleaseScanResults() override { m_loadedSerial = 0; }
    unsigned LoadedSerial() const noexcept { return m_loadedSerial; }

protected:
    bool OnInit() override
    {
        Bind(m_status, IDC_PENDING_SCAN_STATUS, L"lblScanStatus");
        m_status.SetStyle(true, m_status.Font().lfFaceName, 80, RGB(0, 0, 0x4B), 0);
        SetHeaderText(GetText(L"SCANRESULTS"));
        return true;
    }
    void OnShowing() override
    {
        m_loadedSerial = m_progress.ScanSerial();
        const CNewRegScan* scan = CurrentScan();
        // With no current scan, 0 goes in as NUM_ERRS.
        m_status.SetText(m_progress.ScanStatusText() + L": " +
                         GetText(L"RS_IENTRIES", {{L"NUM_ERRS", scan ? scan->GetTotalProblemCount() : 0}}));
    }

private:
    IScanProgressSource& m_progress;
    CLabel m_status;
    unsigned m_loadedSerial = 0;
};
