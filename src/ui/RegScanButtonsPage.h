#pragma once
// The registry scan page ("pgScan"): three sub-pages, options, scanning and
// results, each selected by a tab button in a row at the top. The options
// tab is never shown; the scanning and results tabs show while the current
// scan has problems to look at. While a scan or repair runs the tabs are
// disabled.
#include "ui/MainTabWithHeaderIcon.h"
#include "ui/SubPageStdTabHolder.h"
#include "ui/TabSelectorBtn.h"
#include "scan/NewRegScan.h"
#include <memory>

class CRegOptionsPage;
class CRegScanningPage;
class IScanResultsView;

class CRegScanButtonsPage : public CMainTabWithHeaderIcon, public ILockedPage {
public:
    CRegScanButtonsPage();
    ~CRegScanButtonsPage() override;

    // The overview's scan: every category but file/path references; the
    // options page's boxes are not consulted.
    void StartDefaultScan();
    // Shows this page's scanning sub-page and starts a scan of the
    // categories selected (indexed by category). Nothing while the current
    // scan object's worker runs.
    void StartScanFromSelection(const ScanSelection& selection);
    // Writes the options page's boxes to the settings and the category table.
    void SaveCategorySelection();
    // Asks a running scan to stop (the main window closing).
    void StopScan();
    // The scanning page after a scan with problems while AutoRepair is on:
    // the results page and its automatic repair.
    void StartAutoRepair();

    // Sets the main window's busy state; this page's tabs and Start follow
    // it. The sub-pages set the busy state only through here.
    void SetBusy(bool busy);
    // Shows or hides the scanning and results tab buttons.
    void ShowResultTabs(bool show);
    void ShowOptionsPage();
    void ShowScanningPage();
    void ShowResultsPage();

    CRegOptionsPage& OptionsPage() noexcept { return *m_options; }
    CRegScanningPage& ScanningPage() noexcept { return *m_scanning; }
    CBaseTabPage& ResultsPage() noexcept { return *m_results; }
    CSubPageStdTabHolder& Holder() noexcept { return m_holder; }
    CTabSelectorBtn& ScanStatusTab() noexcept { return m_tabScanning; }
    CTabSelectorBtn& ResultsTab() noexcept { return m_tabResults; }

    // The shown sub-page's header.
    std::wstring GetHeaderText() const override;
    std::wstring GetHeaderImage() const override;
    // The shown sub-page's message when it has one, else the scanning page's.
    std::wstring GetLockedMessage() const override;

protected:
    bool OnInit() override;
    // The page is about to show: the result tabs show when the current scan
    // found something; the options sub-page is selected.
    void OnShowing() override;

private:
    CSubPageStdTabHolder m_holder;
    std::unique_ptr<CRegOptionsPage> m_options;
    std::unique_ptr<CRegScanningPage> m_scanning;
    std::unique_ptr<CBaseTabPage> m_results;
    IScanResultsView* m_resultsView = nullptr;
    CTabSelectorBtn m_tabOptions;
    CTabSelectorBtn m_tabScanning;
    CTabSelectorBtn m_tabResults;
};
