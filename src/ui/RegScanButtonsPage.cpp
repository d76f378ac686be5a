/*
 * Builds the registry scan page from three sub-pages that share one tab holder, each selected by
 * its own tab button, and routes scan starts, repairs and busy changes among them. The constructor
 * wires the results page to the scanning page for scan progress and sends the results page's busy
 * changes back through SetBusy. SetBusy then covers the main window, the three tabs and the
 * options page's Start button together. OnInit registers each sub-page with its tab before the
 * first selection. A scan start makes the results page release the old scan before the scanning
 * page starts a new one.
 */
#include "ui/RegScanButtonsPage.h"
#include "ui/MainWindow.h"
#include "ui/RegOptionsPage.h"
#include "ui/RegScanResultsPage.h"
#include "ui/RegScanningPage.h"
#include "ui/ScanResultsView.h"
#include "config/LocalizationKelvane.h"
#include "dialogs/RegScanButtonsPageIds.h"

CRegScanButtonsPage::CRegScanButtonsPage()
    : CMainTabWithHeaderIcon(IDD_REG_SCAN_BUTTONS_PAGE, L"pgScan"), m_holder(*this),
      m_options(std::make_unique<CRegOptionsPage>(*this)), m_scanning(std::make_unique<CRegScanningPage>(*this))
{
    // The results tab's page reads how the scan ended from the scanning page.
    auto results = std::make_unique<CRegScanResultsPage>(*m_scanning);
    // Routing the results page's busy changes here, not straight to the main window, keeps the
    // tabs and Start disabled for the whole of a repair.
    results->SetBusyHandler([this](bool busy) { SetBusy(busy); });
    // The raw pointer keeps the page's IScanResultsView side, which m_results, typed as
    // CBaseTabPage, no longer offers after the move.
    m_resultsView = results.get();
    m_results = std::move(results);
}

CRegScanButtonsPage::~CRegScanButtonsPage() = default;

bool CRegScanButtonsPage::OnInit()
{
    Bind(m_tabOptions, IDC_BTN_SCAN_OPTS, L"btnScanOpts");
    Bind(m_tabScanning, IDC_BTN_SCAN_STATUS, L"btnScanStatus");
    Bind(m_tabResults, IDC_BTN_RESULTS, L"btnResults");
    m_tabOptions.SetText(GetText(L"RS_HEAD"));
    m_tabScanning.SetText(GetText(L"RS_HEAD"));
    m_tabResults.SetText(GetText(L"SCANRESULTS"));
    SetHeaderText(GetText(L"RS_HEAD"));

    // All three sub-pages are placed in the same area that the template reserves.
    const RECT area = m_holder.AreaOf(IDC_SCAN_SUBPAGE_AREA);
    AddTabPage(m_holder, *m_options, area, m_tabOptions);
    AddTabPage(m_holder, *m_scanning, area, m_tabScanning);
    AddTabPage(m_holder, *m_results, area, m_tabResults);
    // Every tab starts hidden; OnShowing later shows the scanning and results tabs for a scan with
    // problems, and the options tab stays hidden.
    for (CTabSelectorBtn* tab : {&m_tabOptions, &m_tabScanning, &m_tabResults})
        tab->Show(false);
    ShowOptionsPage();
    return true;
}

void CRegScanButtonsPage::OnShowing()
{
    const CNewRegScan* scan = CurrentScan();
    // Having no scan, or a scan with zero problems, hides both result tabs.
    ShowResultTabs(scan && scan->GetTotalProblemCount() != 0);
    // A holder does not show again the page it shows: the options page
    // then only refreshes what it says of the last scan.
    if (m_holder.CurrentPage() == m_options.get())
        m_options->RefreshLastScan();
    else
        ShowOptionsPage();
}

void CRegScanButtonsPage::ShowResultTabs(bool show)
{
    m_tabScanning.Show(show);
    m_tabResults.Show(show);
}

void CRegScanButtonsPage::ShowOptionsPage()
{
    m_tabOptions.Select();
}

void CRegScanButtonsPage::ShowScanningPage()
{
    m_tabScanning.Select();
}

void CRegScanButtonsPage::ShowResultsPage()
{
    m_tabResults.Select();
}

void CRegScanButtonsPage::SetBusy(bool busy)
{
    if (IMainWindow* window = MainWindow())
        window->SetBusy(busy);
    for (CTabSelectorBtn* tab : {&m_tabOptions, &m_tabScanning, &m_tabResults})
        tab->Enable(!busy);
    // Disabling Start while busy keeps the options page from asking for a second scan during a
    // scan or a repair.
    m_options->EnableStart(!busy);
}

void CRegScanButtonsPage::StartDefaultScan()
{
    ScanSelection selection;
    selection.fill(true);
    // For example, with every entry true except REGPROBLEM_FILE_PATH, all categories but file/path
    // references are scanned.
    selection[REGPROBLEM_FILE_PATH] = false;
    StartScanFromSelection(selection);
}

void CRegScanButtonsPage::StartScanFromSelection(const ScanSelection& selection)
{
    // A request while the scan object's worker runs (a scan, or the repair
    // of the results page) would destroy what that worker uses: refused.
    const CNewRegScan* current = CurrentScan();
    if (m_scanning->IsScanning() || (current && current->GetState() == CBaseThread::StateRunning))
        return;
    if (IMainWindow* window = MainWindow())
        window->ShowPage(kPageRegistryScan);
    ShowScanningPage();
    // The busy state is set before StartScan so the tabs are locked while the scan begins.
    SetBusy(true);
    // The results page lets go of the old scan before it is destroyed.
    if (m_resultsView)
        m_resultsView->ReleaseScanResults();
    // When the scan does not start, the busy state is undone and the options page comes back, so
    // the page is not left locked.
    if (!m_scanning->StartScan(selection)) {
        SetBusy(false);
        ShowOptionsPage();
    }
}

void CRegScanButtonsPage::StartAutoRepair()
{
    ShowResultsPage();
    if (m_resultsView)
        m_resultsView->StartAutoRepair();
}

void CRegScanButtonsPage::SaveCategorySelection()
{
    m_options->SaveCategorySelection();
}

void CRegScanButtonsPage::StopScan()
{
    m_scanning->StopScan();
}

std::wstring CRegScanButtonsPage::GetHeaderText() const
{
    // This falls back to this page's own header when the shown sub-page offers none.
    if (const auto* page = dynamic_cast<const IPageWithHeader*>(m_holder.CurrentPage()))
        return page->GetHeaderText();
    return CMainTabWithHeaderIcon::GetHeaderText();
}

std::wstring CRegScanButtonsPage::GetHeaderImage() const
{
    if (const auto* page = dynamic_cast<const IPageWithHeader*>(m_holder.CurrentPage()))
        return page->GetHeaderImage();
    return CMainTabWithHeaderIcon::GetHeaderImage();
}

std::wstring CRegScanButtonsPage::GetLockedMessage() const
{
    if (const auto* page = dynamic_cast<const ILockedPage*>(m_holder.CurrentPage()))
        return page->GetLockedMessage();
    // When the shown sub-page is not an ILockedPage, the scanning page's message is used.
    return m_scanning->GetLockedMessage();
}
