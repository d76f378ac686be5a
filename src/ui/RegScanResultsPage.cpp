/*
 * Shows the current scan's problems grouped by category, with counts per risk class and the stored
 * health rating, and runs their repair. Loading is lazy: OnShowing compares the scanning page's
 * ScanSerial with the serial last loaded, and on a change it clears the list and sets m_needLoad.
 * EnsureLoaded then fills the list on UM_PAGE_ACTIVATED or auto repair, once the scan's worker has
 * stopped. RepairNow checks admin rights and ticks, may make a restore point, and starts the
 * scan's repair aimed at this window. UM_REPAIR_STARTED, UM_REPAIR_DONE and UM_THREAD_DONE then
 * drive the busy state, the status text and the release of the scan, with m_repairing marking a
 * repair in progress.
 */
#include "ui/RegScanResultsPage.h"
#include "app/HealthStatus.h"
#include "base/LoggingExceptions.h"
#include "base/WindowMessages.h"
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include "config/Settings.h"
#include "exclusions/ExclusionLists.h"
#include "logs/Statistics.h"
#include "scan/NewRegScan.h"
#include "scan/RestorePoint.h"
#include "scan/ScanCategoryTable.h"
#include "ui/GeneralOptions.h"
#include "ui/MainWindow.h"
#include "ui/MessageDlg.h"
#include "ui/ProblemItemText.h"
#include "dialogs/RegScanResultsPageIds.h"
#include "resource_ids.h"
#include <shlobj.h>

namespace {

// How long the auto-repair popup is shown, in milliseconds.
constexpr UINT kAutoRepairPopupMs = 4000;

bool SystemAdminCheck()
{
    return ::IsUserAnAdmin() != FALSE;
}

// RepairNow calls this pointer; SetAdminCheck replaces it.
CRegScanResultsPage::AdminCheck g_adminCheck = &SystemAdminCheck;

// Built-in colours of the risk classes (a theme can change them by the
// styles' names).
constexpr COLORREF kRiskColours[] = {RGB(200, 30, 10), RGB(180, 110, 0), RGB(50, 130, 30)};
// These tables and the colours above are indexed alike: 0 is the high-risk row, 1 medium, 2 low,
// the same indexes m_riskCounts uses.
constexpr const wchar_t* kRiskStyles[] = {L"StatusPoor", L"StatusFair", L"StatusGood"};
constexpr const wchar_t* kRiskKeys[] = {L"SR_HIGH_RISK", L"SR_MED_RISK", L"SR_LOW_RISK"};
constexpr int kRiskLabelIds[] = {IDC_RESULTS_HIGHRISK, IDC_RESULTS_MEDRISK, IDC_RESULTS_LOWRISK};
constexpr int kRiskCountIds[] = {IDC_RESULTS_HIGHCOUNT, IDC_RESULTS_MEDCOUNT, IDC_RESULTS_LOWCOUNT};

} // namespace

CRegScanResultsPage::CRegScanResultsPage(IScanProgressSource& progress)
    : CBaseTabPage(IDD_SCAN_RESULTS_PAGE, L"pgResults", L"IMG_BKGND_SCANRESULTS"), m_progress(progress)
{
}

CRegScanResultsPage::~CRegScanResultsPage() = default;

// A null check restores the system check; the old one is returned so a test can put it back.
CRegScanResultsPage::AdminCheck CRegScanResultsPage::SetAdminCheck(AdminCheck check)
{
    AdminCheck previous = g_adminCheck;
    g_adminCheck = check ? check : &SystemAdminCheck;
    return previous;
}

std::wstring CRegScanResultsPage::GetHeaderText() const
{
    return GetText(L"SR_HEAD");
}

std::wstring CRegScanResultsPage::GetLockedMessage() const
{
    return GetText(L"FIXINGINFO");
}

bool CRegScanResultsPage::OnInit()
{
    BindControls();
    // The list takes the place the template keeps for it.
    HWND area = Item(IDC_RESULTS_LIST_AREA);
    // The placeholder's screen rectangle is mapped into this page's client coordinates, and the
    // placeholder is destroyed before the list takes its place.
    RECT rect{};
    ::GetWindowRect(area, &rect);
    ::MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&rect), 2);
    ::DestroyWindow(area);
    // A list that cannot be made throws with the Win32 error code.
    if (!m_list.Create(m_hwnd, rect))
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32, L"The problem list could not be made");
    ::SetWindowPos(m_list.Hwnd(), Item(IDC_RESULTS_REPAIRNOW), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    m_repairNow.SetText(GetText(L"REPAIRNOW"));
    m_textInfo.SetText(GetText(L"SR_MSG"));
    m_healthHeading.SetText(GetText(L"OV_SYSHEALTH"));
    for (int r = 0; r < 3; ++r)
        m_riskLabels[r].SetText(GetText(kRiskKeys[r]));
    m_loading.LoadFromResource(IDR_SCAN_PROGRESS);
    // Counts start at zero and Repair Now stays hidden until a load lists something.
    UpdateStatusLabels();
    UpdateRiskLabels();
    ShowRepairButton(false);
    return true;
}

void CRegScanResultsPage::BindControls()
{
    // Each bound label draws its background from this page.
    const auto label = [this](CLabel& control, int id, const wchar_t* name) {
        Bind(control, id, name);
        control.BackgroundSource = this;
    };
    label(m_scanStatus, IDC_RESULTS_SCANSTATUS, L"lblScanStatus");
    label(m_errorsFound, IDC_RESULTS_ERRORSFOUND, L"lblErrorsFound");
    label(m_waitText, IDC_RESULTS_WAITTEXT, L"lblWaitText");
    label(m_textInfo, IDC_RESULTS_TEXTINFO, L"lblTextInfo");
    label(m_healthHeading, IDC_RESULTS_HEALTHSTATUS, L"lblHealthStatus");
    label(m_healthText, IDC_STATIC_HEALTHSTATUS_TEXT, L"IDC_STATIC_HEALTHSTATUS_TEXT");
    for (int r = 0; r < 3; ++r) {
        // The risk labels carry the style names, so a theme can override the built-in colours set
        // next.
        label(m_riskLabels[r], kRiskLabelIds[r], kRiskStyles[r]);
        label(m_riskCountLabels[r], kRiskCountIds[r], kRiskStyles[r]);
        m_riskLabels[r].SetTextColor(kRiskColours[r]);
        m_riskCountLabels[r].SetTextColor(kRiskColours[r]);
    }
    Bind(m_healthPicture, IDC_RESULTS_HEALTHPICTURE);
    m_healthPicture.BackgroundSource = this;
    Bind(m_loading, IDC_RESULTS_LOADING);
    Bind(m_repairNow, IDC_RESULTS_REPAIRNOW, L"btnRepairNow");
    m_repairNow.SetImages(L"IMG_BTN_ORANGE", L"IMG_BTN_ORANGE_MOVER", nullptr);
}

void CRegScanResultsPage::OnShowing()
{
    UpdateStatusLabels();
    // During a repair the wait area holds the place of the health labels, so they stay hidden.
    if (!m_repairing)
        ShowHealthLabels(true);
    // m_loadedSerial starts at -1, so the first showing always resets. Example: serial 3 loaded, a
    // new scan makes it 4, and the list is cleared. The same serial keeps the list and the user's
    // ticks.
    if (static_cast<long long>(m_progress.ScanSerial()) != m_loadedSerial) {
        m_loadedSerial = m_progress.ScanSerial();
        // A repair status belongs to the previous scan.
        m_repairStatus.clear();
        ClearResults();
        m_needLoad = true;
        ShowWait(GetText(L"SR_LOADING"), true);
    }
}

void CRegScanResultsPage::StartAutoRepair()
{
    // After the page activation the scanning page's selection of this page
    // has posted, so the list is loaded before the popup.
    ::PostMessageW(m_hwnd, UM_RESULTS_AUTO_REPAIR, 0, 0);
}

// This can run before the page has a window (ReleaseScanResults at a scan start), so the button is
// touched only once m_hwnd exists.
void CRegScanResultsPage::ClearResults()
{
    m_list.DeleteAllItems();
    m_list.UpdateScrollRange();
    m_categories.clear();
    m_listed = 0;
    if (m_hwnd)
        ShowRepairButton(false);
}

void CRegScanResultsPage::EnsureLoaded()
{
    // A serial change seen without a showing gets the same reset as OnShowing.
    if (static_cast<long long>(m_progress.ScanSerial()) != m_loadedSerial)
        OnShowing();
    if (!m_needLoad)
        return;
    // The problem lists belong to the worker while it runs.
    CNewRegScan* scan = CurrentScan();
    // m_needLoad stays set here, so a later activation does the load.
    if (scan && scan->GetState() == CBaseThread::StateRunning)
        return;
    ShowWait(GetText(L"SR_LOADING"), true);
    LoadResults();
    m_needLoad = false;
    HideWait();
    m_waitText.SetText(GetText(L"SR_LOADED"));
}

void CRegScanResultsPage::LoadResults()
{
    ShowHealth();
    ClearResults();
    m_riskCounts = {};
    CNewRegScan* scan = CurrentScan();
    const ScanCategoryRows& table = ScanCategoryTable();
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        // Every category gets an entry, even an empty one, so m_categories is indexed by category
        // number; only categories with problems get a group row.
        m_categories.push_back(std::make_unique<CScanCategory>(c, table[c].DisplayName));
        IScanner* scanner = scan ? scan->Scanner(c) : nullptr;
        const int count = scanner ? scanner->GetProblemCount() : 0;
        if (count <= 0)
            continue;
        // For example, 4 problems in a high-risk category add 4 to slot 0.
        m_riskCounts[static_cast<int>(RiskOfCategory(c))] += count;
        CScanCategory& group = *m_categories.back();
        m_list.InsertItem(group.DisplayName(), HTMLLIST_ITEM::Group, &group);
        ProblemIteratorPtr problems = scanner->GetProblems();
        while (problems->Next()) {
            CNewRegProblem* problem = problems->Current();
            // Every listed problem starts ticked, so a group's Ticked equals its Listed after
            // loading: 5 problems give 5 and 5.
            problem->Set(CNewRegProblem::ProblemSelected);
            ++m_listed;
            ++group.Listed;
            ++group.Ticked;
            m_list.InsertItem(ProblemItemText(*problem), HTMLLIST_ITEM::Problem, problem);
        }
    }
    m_list.UpdateScrollRange();
    m_totalProblems = scan ? scan->GetTotalProblemCount() : 0;
    UpdateStatusLabels();
    UpdateRiskLabels();
    // Repair Now shows only when at least one problem was listed.
    ShowRepairButton(m_listed > 0);
}

// With animate true the animation replaces the info text; with false the info text shows. The
// final UpdateWindow paints at once because callers go on to block while loading or making a
// restore point.
void CRegScanResultsPage::ShowWait(const std::wstring& text, bool animate)
{
    ShowHealthLabels(false);
    m_waitText.SetText(text);
    m_waitText.Show(true);
    m_textInfo.Show(!animate);
    m_loading.Show(animate);
    if (animate && !m_loading.Playing())
        m_loading.StartAnimation();
    ::UpdateWindow(m_hwnd);
}

void CRegScanResultsPage::HideWait()
{
    m_waitText.Show(false);
    m_loading.StopAnimation();
    m_loading.Show(false);
    m_textInfo.Show(true);
    ShowHealthLabels(true);
}

void CRegScanResultsPage::ShowHealthLabels(bool show)
{
    m_healthHeading.Show(show);
    m_healthText.Show(show);
    m_healthPicture.Show(show);
}

void CRegScanResultsPage::UpdateStatusLabels()
{
    // Once a repair status is set, it replaces the scanning page's status.
    const std::wstring status = m_repairStatus.empty() ? m_progress.ScanStatusText() : m_repairStatus;
    m_scanStatus.SetText(GetText(L"SR_STATUS", {{L"STATUS_MSG", status}}));
    m_errorsFound.SetText(GetText(L"SR_ERRORSFOUND", {{L"NUM_ERRS", m_totalProblems}}));
}

void CRegScanResultsPage::UpdateRiskLabels()
{
    for (int r = 0; r < 3; ++r)
        m_riskCountLabels[r].SetText(std::to_wstring(m_riskCounts[r]));
}

void CRegScanResultsPage::ShowRepairButton(bool show)
{
    m_repairNow.Show(show);
    m_repairNow.Enable(show);
}

int CRegScanResultsPage::TickedCount() const
{
    // Summed over all categories; zero stops RepairNow.
    int ticked = 0;
    for (const auto& category : m_categories)
        ticked += category->Ticked;
    return ticked;
}

void CRegScanResultsPage::Popup(const std::wstring& message)
{
    // Popups belong to the main window when there is one, else to this page.
    ShowMessagePopup(MainWindow() ? MainWindow()->Handle() : m_hwnd, message);
}

bool CRegScanResultsPage::OnCommand(int id, int code, HWND)
{
    if (id == IDC_RESULTS_REPAIRNOW && code == BN_CLICKED) {
        RepairNow();
        return true;
    }
    return false;
}

bool CRegScanResultsPage::OnNotify(const NMHDR& header, LRESULT& result)
{
    result = 0;
    // Notifications from other controls are left unhandled.
    if (header.idFrom != CHTMLListCtrl::kControlId)
        return false;
    if (header.code == HTMLLIST_IGNORE)
        OnIgnore(reinterpret_cast<const NMHTMLLIST&>(header));
    return true;
}

void CRegScanResultsPage::OnIgnore(const NMHTMLLIST& notification)
{
    // The list has cleared the tick and removes the row (and an emptied
    // group) after this; the problem stays in its scanner, unticked.
    const auto* problem = static_cast<const CNewRegProblem*>(notification.data);
    // A row without a problem is not added to the ignore list.
    if (!problem)
        return;
    // The entry is built from the problem's key path, value name and data, and filed under its
    // category.
    AddToIgnoreList(problem->Category(),
                    ExclusionEntryText(problem->KeyPath(), problem->ValueName(), problem->Data()));
}

bool CRegScanResultsPage::OnMessage(UINT message, WPARAM, LPARAM lParam, LRESULT& result)
{
    result = 0;
    switch (message) {
    case UM_PAGE_ACTIVATED:
        EnsureLoaded();
        return true;
    case UM_RESULTS_AUTO_REPAIR:
        OnAutoRepair();
        return true;
    case UM_REPAIR_STARTED:
        OnRepairStarted();
        return true;
    case UM_REPAIR_DONE:
        OnRepairDone();
        return true;
    case UM_THREAD_DONE:
        // wParam names the scan, which is destroyed once UM_REPAIR_DONE
        // was handled: it is never looked at.
        OnRepairThreadDone(lParam);
        return true;
    default:
        return false;
    }
}

void CRegScanResultsPage::OnAutoRepair()
{
    // Loading first makes sure the counts checked next belong to the current scan.
    EnsureLoaded();
    if (m_repairing || m_listed == 0)
        return;
    MessageRecord record;
    record.title = Installation().ProgramName;
    record.message = GetText(L"SR_AUTOREPAIRMSG");
    record.timeoutMs = kAutoRepairPopupMs;
    // The repair starts only when the popup returns IDOK.
    if (CMessageDlg(MainWindow() ? MainWindow()->Handle() : m_hwnd, std::move(record)).Show() == IDOK)
        RepairNow();
}

void CRegScanResultsPage::RepairNow()
{
    // The checks run in order: repair already running, admin rights, then a scan with at least one
    // tick.
    if (m_repairing)
        return;
    if (!g_adminCheck()) {
        Popup(GetText(L"REQUIRE_ADMIN_MSG"));
        return;
    }
    CNewRegScan* scan = CurrentScan();
    // With no scan or nothing ticked, the page is put back as it was before the click.
    if (!scan || TickedCount() == 0) {
        Popup(GetText(L"SR_SELECTONE"));
        ShowRepairButton(m_listed > 0);
        ShowHealthLabels(true);
        return;
    }
    try {
        WriteSettingString(nullptr, HKEY_LOCAL_MACHINE, L"actionperformed", L"Errors Fixed");
        m_waitText.SetText(GetText(L"SR_FWAIT"));
        // m_repairing is set before StartRepair so a second click or an auto repair returns at
        // once. The list is disabled so ticks cannot change mid-repair.
        m_repairing = true;
        ShowRepairButton(false);
        ::EnableWindow(m_list.Hwnd(), FALSE);
        if (IsGeneralOptionSet(Setting::RestorePoint)) {
            m_repairStatus = GetText(L"STARTEDFIXING");
            UpdateStatusLabels();
            ShowWait(GetText(L"SR_CRESTORPOINT"), true);
            ::UpdateWindow(m_hwnd);
            if (!AskAboutRestorePoint(*scan))
                scan->SetStateFlag(CNewRegScan::ScanNoResolve); // the repair then only logs
        }
        // This window's handle is passed, and OnMessage here handles the repair messages.
        scan->StartRepair(reinterpret_cast<UINT_PTR>(m_hwnd));
    } catch (...) {
        const std::wstring text = CurrentExceptionText();
        LogError(GetRootBatch().get(), L"The repair could not be started: " + text);
        GoIdle();
        Popup(GetText(L"SR_REPAIRNOTSTARTED", {{L"ERROR_MSG", text}}));
    }
}

bool CRegScanResultsPage::AskAboutRestorePoint(CNewRegScan&)
{
    // When no restore point can be made, the question comes in the program's
    // own popup unless someone else answers it already.
    RestorePointHooks previous = SetRestorePointHooks({});
    RestorePointHooks hooks = previous;
    if (!hooks.askContinue)
        hooks.askContinue = [this](const std::wstring& text, const std::wstring& title) {
            MessageRecord record{title, text, GetText(L"OK"), GetText(L"CANCEL")};
            return CMessageDlg(MainWindow() ? MainWindow()->Handle() : m_hwnd, std::move(record)).Show() == IDOK;
        };
    SetRestorePointHooks(hooks);
    bool goOn = true;
    try {
        // False means the user chose not to go on without a restore point.
        goOn = CreateRestorePoint();
    } catch (...) {
        // The previous hooks are put back on both paths, so no hook outlives this call while still
        // pointing at this page.
        SetRestorePointHooks(previous);
        throw;
    }
    SetRestorePointHooks(previous);
    return goOn;
}

void CRegScanResultsPage::SetBusy(bool busy)
{
    if (m_busyHandler)
        m_busyHandler(busy);
    else if (IMainWindow* window = MainWindow())
        window->SetBusy(busy);
}

void CRegScanResultsPage::OnRepairStarted()
{
    // This records that the window became busy, so OnRepairThreadDone knows whether to undo it.
    m_repairStarted = true;
    SetBusy(true);
    m_repairStatus = GetText(L"STARTEDFIXING");
    UpdateStatusLabels();
    // A long repair must not look frozen.
    ShowWait(GetText(L"SR_FWAIT"), true);
    ShowRepairButton(false);
}

void CRegScanResultsPage::OnRepairDone()
{
    // Clearing m_repairing here makes a later UM_THREAD_DONE for the same repair return early.
    m_repairing = false;
    m_repairStarted = false;
    m_waitText.SetText(GetText(L"SR_FIXED"));
    HideWait();
    CNewRegScan* scan = CurrentScan();
    if (scan)
        RecordRepairDone(scan->GetRepairOutcome());
    // The health is read again after RecordRepairDone, since it comes from the stored statistics.
    ShowHealth();
    m_repairStatus = GetText(L"FIXEDERRORS");
    UpdateStatusLabels();
    if (IMainWindow* window = MainWindow()) {
        // The statistics page is shown before the busy state clears.
        window->ShowStatisticsPage();
        SetBusy(false);
        window->RefreshOverview();
    } else {
        SetBusy(false);
    }
    if (IsGeneralOptionSet(Setting::CloseAfterRepair) && MainWindow())
        ::PostMessageW(MainWindow()->Handle(), WM_CLOSE, 0, 0);
    // The list lets go of the problems before the scan (and with it the
    // backup set) goes; Repair Now has nothing left to act on.
    ClearResults();
    ::EnableWindow(m_list.Hwnd(), TRUE);
    if (scan) {
        // The list was emptied above, so nothing points into the scan when it is released after
        // its worker ends.
        scan->Wait();
        ReleaseCurrentScan();
    }
}

void CRegScanResultsPage::OnRepairThreadDone(LPARAM result)
{
    if (!m_repairing)
        return; // the end of a repair whose done message came first
    m_repairing = false;
    LogError(GetRootBatch().get(), L"The repair ended without finishing");
    std::wstring folder;
    if (CNewRegScan* scan = CurrentScan()) {
        // The worker must have ended before its backup folder is read.
        scan->Wait();
        folder = scan->Backup().Folder();
    }
    // The busy state is undone only if UM_REPAIR_STARTED had set it.
    if (m_repairStarted)
        SetBusy(false);
    GoIdle();
    // -1: the backup could not start, so nothing was deleted.
    if (static_cast<DWORD>(result) == static_cast<DWORD>(-1))
        Popup(GetText(L"SR_BACKUPFAILED", {{L"FOLDER", folder}}));
    else
        Popup(GetText(L"SR_REPAIRFAILED"));
}

// Returns the page to its state before Repair Now; the button comes back when anything is listed.
void CRegScanResultsPage::GoIdle()
{
    m_repairing = false;
    m_repairStarted = false;
    m_repairStatus.clear();
    UpdateStatusLabels();
    HideWait();
    ::EnableWindow(m_list.Hwnd(), TRUE);
    ShowRepairButton(m_listed > 0);
}

void CRegScanResultsPage::ShowHealth()
{
    // The rating of the stored statistics, which a repair has just changed.
    const HealthDescription health = DescribeHealthStatus(true);
    m_healthText.AttachTheme(&CBrandDataXMLParser::ApplicationTheme(), health.name);
    m_healthText.SetTextColor(health.colour);
    m_healthText.SetText(health.text);
    // The picture is set only once its control has a window.
    if (m_healthPicture.Handle())
        m_healthPicture.SetImage(health.picture);
}
