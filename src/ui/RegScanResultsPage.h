#pragma once
// The scan results page: the problems of the current scan by category with
// risk counts and the stored health status; the user unticks or ignores
// problems and starts the repair. The list is loaded, and every problem
// ticked, once per scan (the scanning page's ScanSerial); showing the page
// again keeps the user's ticks. When the repair is done the statistics are
// recorded, the statistics page is shown and the scan object destroyed,
// after the list has let go of it.
#include "ui/BaseTabPage.h"
#include "ui/HTMLListCtrl.h"
#include "ui/Label.h"
#include "ui/PictureEx.h"
#include "ui/RiskClass.h"
#include "ui/ScanCategory.h"
#include "ui/ScanProgressSource.h"
#include "ui/ScanResultsView.h"
#include "ui/StaticImage.h"
#include "ui/XPButton.h"
#include <array>
#include <functional>
#include <memory>
#include <vector>

class CNewRegScan;

class CRegScanResultsPage : public CBaseTabPage, public IPageWithHeader, public ILockedPage, public IScanResultsView {
public:
    explicit CRegScanResultsPage(IScanProgressSource& progress);
    ~CRegScanResultsPage() override;

    std::wstring GetHeaderText() const override;
    std::wstring GetLockedMessage() const override;
    void OnShowing() override;

    // After a scan that found problems while AutoRepair is on (the scanning
    // page calls it): loads the list when it is not loaded yet, then shows
    // the timed popup; when it ends by itself the repair starts, Escape or
    // the close box cancel it.
    void StartAutoRepair() override;
    // Empties the list and forgets the loaded scan: call it before the scan
    // object is destroyed (a new scan starts), so the list never points into
    // a destroyed scan.
    void ClearResults();
    void ReleaseScanResults() override { ClearResults(); }
    // Who is told when a repair makes the window busy and idle again (the
    // scan page, whose tabs follow it); the main window when none is set.
    void SetBusyHandler(std::function<void(bool busy)> handler) { m_busyHandler = std::move(handler); }
    // The Repair Now button.
    void RepairNow();

    // Whether the user is an administrator (IsUserAnAdmin); tests replace it.
    using AdminCheck = bool (*)();
    static AdminCheck SetAdminCheck(AdminCheck check);

    // What the page shows, for its tests.
    CHTMLListCtrl& List() noexcept { return m_list; }
    const std::vector<std::unique_ptr<CScanCategory>>& Categories() const noexcept { return m_categories; }
    int ListedCount() const noexcept { return m_listed; }
    int RiskCount(ProblemRisk risk) const noexcept { return m_riskCounts[static_cast<int>(risk)]; }
    bool Repairing() const noexcept { return m_repairing; }

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnNotify(const NMHDR& header, LRESULT& result) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void BindControls();
    void EnsureLoaded();
    void LoadResults();
    void ShowWait(const std::wstring& text, bool animate);
    void HideWait();
    void ShowHealth();
    void ShowHealthLabels(bool show);
    void UpdateStatusLabels();
    void UpdateRiskLabels();
    void ShowRepairButton(bool show);
    bool AskAboutRestorePoint(CNewRegScan& scan);
    void SetBusy(bool busy);
    void OnRepairStarted();
    void OnRepairDone();
    void OnRepairThreadDone(LPARAM result);
    void OnIgnore(const NMHTMLLIST& notification);
    void OnAutoRepair();
    void GoIdle();
    int TickedCount() const;
    void Popup(const std::wstring& message);

    IScanProgressSource& m_progress;
    CHTMLListCtrl m_list;
    CLabel m_scanStatus, m_errorsFound, m_waitText, m_textInfo, m_healthHeading, m_healthText;
    std::array<CLabel, 3> m_riskLabels, m_riskCountLabels;
    CStaticImage m_healthPicture;
    CPictureEx m_loading;
    CXPButton m_repairNow;

    std::vector<std::unique_ptr<CScanCategory>> m_categories;
    std::array<int, 3> m_riskCounts{};
    int m_listed = 0;
    int m_totalProblems = 0;
    long long m_loadedSerial = -1;
    bool m_needLoad = false;
    bool m_repairing = false;      // from Repair Now to the repair's end
    bool m_repairStarted = false;  // the worker said so (the window is busy)
    // The status of the repair, shown instead of the scanning page's
    // status until the next scan.
    std::wstring m_repairStatus;
    std::function<void(bool busy)> m_busyHandler;
};
