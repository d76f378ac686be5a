/*
 * Shows the progress of a registry scan, category by category. StartScan builds the scan object
 * with this page's window handle and starts its worker. The worker then reports through posted
 * UM_SCAN_* messages, which OnMessage routes to the OnScan/OnCategory handlers, while a timer
 * polls the category being scanned for live counts. Each category has a label, a status picture
 * and a category picture. The colour, style and image names last applied to them are cached, so
 * the setters skip updates that change nothing. m_liveCounts feeds the live health picture.
 * OnScanDone shows the total, offers Next or Back, records the outcome and clears the owner's busy
 * state.
 */
#include "ui/RegScanningPage.h"
#include "ui/PageStyle.h"
#include "ui/MainWindow.h"
#include "ui/RegOptionsPage.h"
#include "ui/RegScanButtonsPage.h"
#include "ui/GeneralOptions.h"
#include "base/BaseThread.h"
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include "logs/DebuggingLog.h"
#include "app/HealthStatus.h"
#include "logs/Statistics.h"
#include "scan/ScanCategoryTable.h"
#include "dialogs/RegScanningPageIds.h"
#include "resource_ids.h"
#include <iterator>

namespace {

// Names given to Bind for each category label, in category order. Entry c goes with control
// IDC_LBL_SCANCATEGORY0 + c and with ScanCategoryTable()[c], so the order must follow the category
// numbering.
const wchar_t* const kLabelNames[kProblemCategoryCount] = {
    L"IDC_STATIC_COMACTIVEX",   L"IDC_STATIC_UNINSTALL",     L"IDC_STATIC_FONTS",        L"IDC_STATIC_SHAREDDLLS",
    L"IDC_STATIC_APPPATHS",     L"IDC_STATIC_HELPINFO",      L"IDC_STATIC_STARTUPS",     L"IDC_STATIC_FILEPATHREFS",
    L"IDC_STATIC_SHORTCUTS",    L"IDC_STATIC_EMPTYKEYS",     L"IDC_STATIC_ASSOCIATIONS", L"IDC_STATIC_SHAREDFOLDERS",
    L"IDC_STATIC_INVALIDKEYS",  L"IDC_STATIC_SOUNDAPPS",     L"IDC_STATIC_CLSTYPLIBS",
};

// Colour for categories that are not selected or were skipped; OnScanStarted and OnCategorySkipped
// apply it.
constexpr COLORREF kNotScannedColor = RGB(171, 177, 181);
// Colour of the category being scanned, set by OnCategoryBegin.
constexpr COLORREF kScanningColor = RGB(10, 195, 10);
// Colour of a category once its count is above zero; nothing in the scan resets it until the next
// OnScanStarted.
constexpr COLORREF kFoundColor = RGB(195, 10, 10);
// Colour of lblErrorsFound once the total is non-zero.
constexpr COLORREF kTotalFoundColor = RGB(250, 10, 10);

// Theme style names for the category labels. SetCategoryLook compares styles by pointer, so
// callers must pass these constants and not equal strings from elsewhere.
constexpr wchar_t kStatusUnknown[] = L"StatusUnknown";
constexpr wchar_t kStatusNotYetTested[] = L"StatusNotYetTested";
constexpr wchar_t kStatusGood[] = L"StatusGood";
constexpr wchar_t kStatusPoor[] = L"StatusPoor";

// Image names for the per-category status pictures, cached by name in SetStatusPicture.
constexpr wchar_t kPictureUnknown[] = L"IMG_SCANICON_UNKNOWN";
constexpr wchar_t kPictureErrors[] = L"IMG_SCANICON_ERRORS";
constexpr wchar_t kPictureGood[] = L"IMG_SCANICON_GOOD";

// Guards category numbers taken from message parameters before they index the per-category arrays.
// A negative value, or kProblemCategoryCount itself, is dropped.
bool IsCategory(LPARAM value)
{
    return value >= 0 && value < kProblemCategoryCount;
}

} // namespace

// The check is a plain prefix match with no separator required, and only the first matching root
// is replaced. For example, "HKEY_CURRENT_USER\Software" becomes "HKCU\Software". A string shorter
// than a root yields a shorter substr, which simply fails to compare equal.
std::wstring AbbreviateRootName(std::wstring location)
{
    static constexpr std::pair<std::wstring_view, std::wstring_view> kRoots[] = {
        {L"HKEY_LOCAL_MACHINE", L"HKLM"},
        {L"HKEY_CURRENT_USER", L"HKCU"},
        {L"HKEY_USERS", L"HKU"},
        {L"HKEY_CLASSES_ROOT", L"HKCR"},
    };
    for (const auto& [root, shortName] : kRoots) {
        if (std::wstring_view(location).substr(0, root.size()) == root) {
            location.replace(0, root.size(), shortName);
            break;
        }
    }
    return location;
}

// -1 marks every category as not scanned until OnScanStarted applies the real selection.
CRegScanningPage::CRegScanningPage(CRegScanButtonsPage& owner)
    : CMainTabWithHeaderIcon(IDD_REG_SCANNING_PAGE, L"pgScanning", L"IMG_BKGND_SCANPROGRESS"), m_owner(owner)
{
    m_liveCounts.fill(-1);
}

std::wstring CRegScanningPage::GetLockedMessage() const
{
    return GetText(L"SCANNINGINFO");
}

// Binds and styles every control. The category loop then puts each category in its idle look: its
// table name, the unknown status picture and a disabled category picture.
bool CRegScanningPage::OnInit()
{
    SetHeaderText(GetText(L"RS_HEAD"));
    Bind(m_category, IDC_LBL_CATEGORY, L"lblCategory");
    Bind(m_errorsFound, IDC_LBL_RS_ERRORSFOUND, L"lblErrorsFound");
    Bind(m_scanItem, IDC_LBL_SCANITEM, L"lblScanItem");
    Bind(m_completed, IDC_LBL_COMPLETEDERRORSFOUND, L"lblCompletedErrorsFound");
    Bind(m_clickNext, IDC_LBL_CLICKNEXT, L"lblClickNext");
    Bind(m_healthHeading, IDC_STATIC_HEALTHSTATUS, L"IDC_STATIC_HEALTHSTATUS");
    Bind(m_healthText, IDC_STATIC_HEALTHSTATUS_TEXT, L"IDC_STATIC_HEALTHSTATUS_TEXT");
    Bind(m_health, IDC_IMG_HEALTHSMALL);
    Bind(m_animation, IDC_SCAN_ANIMATION);
    Bind(m_stop, IDC_BTN_STOPSCAN, L"btnStopScan");
    Bind(m_next, IDC_BTN_NEXT, L"btnNext");
    Bind(m_back, IDC_BTN_BACK, L"btnBack");
    for (CLabel* label : {&m_category, &m_errorsFound, &m_scanItem, &m_completed, &m_clickNext, &m_healthHeading,
                          &m_healthText})
        StyleScanPageLabel(*label);
    m_category.SetPointSize(100);
    m_category.SetBold(true);
    m_completed.SetBold(true);
    m_healthHeading.SetText(GetText(L"OV_SYSHEALTH"));
    m_stop.SetText(GetText(L"STOPSCAN"));
    m_next.SetText(TextWithInsert(L"NEXT", L">>"));
    m_back.SetText(TextWithInsert(L"BACK", L"<<"));
    m_animation.LoadFromResource(IDR_SCAN_PROGRESS);
    m_animation.Show(false);
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        Bind(m_labels[c], IDC_LBL_SCANCATEGORY0 + c, kLabelNames[c]);
        StyleScanPageLabel(m_labels[c]);
        Bind(m_statusPictures[c], IDC_IMG_SCANSTATUS0 + c);
        Bind(m_pictures[c], IDC_IMG_SCANCATEGORY0 + c);
        m_pictures[c].SetTransparent(true);
        m_pictures[c].SetImage(CategoryPictureName(c, true));
        m_pictures[c].SetDisabledImage(CategoryPictureName(c, false));
        m_labels[c].SetText(ScanCategoryTable()[c].DisplayName);
        SetStatusPicture(c, kPictureUnknown);
        SetCategoryPicture(c, false);
    }
    // Read after StyleScanPageLabel has run, so this is the styled colour that OnScanStarted later
    // restores on selected categories.
    m_defaultColor = m_labels[0].TextColor();
    SetHealthPicture(L"IMG_PCSTATUSSMALL_UNKNOWN");
    return true;
}

// Minimises the main window first when the option asks for it, and restores it if the scan cannot
// start. A throwing CreateScan is logged and treated as a failure. m_scanning becomes true only
// after Start succeeds. The page resets its controls later, when UM_SCAN_STARTED arrives.
bool CRegScanningPage::StartScan(const ScanSelection& selection)
{
    IMainWindow* window = MainWindow();
    if (window && IsGeneralOptionSet(Setting::MinimizeOnScan))
        ::ShowWindow(window->Handle(), SW_MINIMIZE);
    LogBatchPtr batch = CreateLogBatch(nullptr, L"Registry Scan");
    try {
        m_scan = CreateScan(reinterpret_cast<UINT_PTR>(m_hwnd), selection, batch);
    } catch (...) {
        LogCaughtException(batch.get(), L"CreateScan");
        m_scan = nullptr;
    }
    if (!m_scan || !m_scan->Start()) {
        m_scan = nullptr;
        if (window && ::IsIconic(window->Handle()))
            ::ShowWindow(window->Handle(), SW_RESTORE);
        return false;
    }
    m_scanning = true;
    return true;
}

// Stops only while a scan is running and only when the followed object is the one CurrentScan
// returns.
void CRegScanningPage::StopScan()
{
    if (m_scanning && m_scan && m_scan == CurrentScan())
        m_scan->Stop();
}

// Only button clicks are handled; any other notification code is left to the caller.
bool CRegScanningPage::OnCommand(int id, int code, HWND)
{
    if (code != BN_CLICKED)
        return false;
    switch (id) {
    case IDC_BTN_STOPSCAN:
        AskStop();
        return true;
    case IDC_BTN_NEXT:
        m_owner.ShowResultsPage();
        return true;
    case IDC_BTN_BACK:
        m_owner.ShowOptionsPage();
        return true;
    default:
        return false;
    }
}

// Category messages carry the category in lParam and are ignored when it is out of range. All scan
// messages still report as handled.
bool CRegScanningPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    switch (message) {
    case UM_SCAN_STARTED:
        OnScanStarted(static_cast<uint32_t>(wParam));
        return true;
    case UM_SCAN_CATEGORY_BEGIN:
        if (IsCategory(lParam))
            OnCategoryBegin(static_cast<int>(lParam));
        return true;
    case UM_SCAN_CATEGORY_END:
        if (IsCategory(lParam))
            OnCategoryEnd(static_cast<int>(lParam));
        return true;
    case UM_SCAN_CATEGORY_SKIPPED:
        if (IsCategory(lParam))
            OnCategorySkipped(static_cast<int>(lParam));
        return true;
    case UM_SCAN_DONE:
        OnScanDone();
        return true;
    case UM_THREAD_DONE:
        // A worker that ended without its done message (it could not even
        // begin) still ends the scan on this page.
        if (m_scanning && m_scan && wParam == reinterpret_cast<WPARAM>(m_scan) &&
            m_scan->GetState() == CBaseThread::StateFinished)
            OnScanDone();
        return true;
    // The timer refreshes only the category the scan reports as current, and only when that
    // category is selected.
    case WM_TIMER:
        if (wParam != kRefreshTimer)
            return false;
        if (m_scanning && m_scan) {
            const LONG current = m_scan->CurrentCategory();
            if (IsCategory(current) && m_scan->IsSelected(current))
                RefreshCategory(current);
        }
        return true;
    default:
        return false;
    }
}

// Bit c of selection selects category c. For example, selection 5 (binary 101) sets the counts of
// categories 0 and 2 to 0 and all others to -1, giving them the not-scanned look. m_serial grows
// by one per scan, so ScanSerial readers can tell a new scan from the old one.
void CRegScanningPage::OnScanStarted(uint32_t selection)
{
    m_animation.Show(true);
    m_animation.StartAnimation();
    m_statusText.clear();
    m_next.Show(false);
    m_back.Show(false);
    m_completed.Show(false);
    m_clickNext.Show(false);
    m_stop.Show(true);
    m_scanItem.SetText(L"");
    m_scanItem.Show(true);
    ++m_serial;
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        const bool scanned = (selection >> c) & 1;
        m_labels[c].SetText(ScanCategoryTable()[c].DisplayName);
        if (scanned)
            SetCategoryLook(c, m_defaultColor, kStatusNotYetTested);
        else
            SetCategoryLook(c, kNotScannedColor, kStatusUnknown);
        SetCategoryPicture(c, scanned);
        m_liveCounts[c] = scanned ? 0 : -1;
        SetStatusPicture(c, kPictureUnknown);
    }
    m_category.SetText(L"");
    m_errorsFound.SetTextColor(m_defaultColor);
    m_errorsFound.SetText(GetText(L"RS_IENTRIES", {{L"NUM_ERRS", 0}}));
    // Only the small picture shows the live status on this page.
    m_lastHealthPicture = L"IMG_PCSTATUSSMALL_UNKNOWN";
    SetHealthPicture(L"IMG_PCSTATUSSMALL_VGOOD");
    m_healthHeading.Show(false);
    m_healthText.Show(false);
    ::SetTimer(m_hwnd, kRefreshTimer, kRefreshMilliseconds, nullptr);
    if (::IsWindowVisible(m_hwnd))
        m_stop.Focus();
}

void CRegScanningPage::OnCategoryBegin(int category)
{
    m_category.SetText(GetText(L"RS_CATEGORY", {{L"CATEGORY_TXT", ScanCategoryTable()[category].DisplayName}}));
    SetCategoryLook(category, kScanningColor, kStatusGood);
}

// The final refresh takes the category's count. The good picture is shown only when that count is
// zero; otherwise RefreshCategory has already shown the errors picture.
void CRegScanningPage::OnCategoryEnd(int category)
{
    RefreshCategory(category);
    if (m_liveCounts[category] == 0)
        SetStatusPicture(category, kPictureGood);
}

void CRegScanningPage::OnCategorySkipped(int category)
{
    SetCategoryLook(category, kNotScannedColor, kStatusUnknown);
    SetStatusPicture(category, kPictureUnknown);
}

// A missing scan object counts as cancelled. The total then stays 0, so only Back is offered. With
// problems found, auto repair may start, Next is shown and focused, and the owner shows its result
// tabs.
void CRegScanningPage::OnScanDone()
{
    ::KillTimer(m_hwnd, kRefreshTimer);
    m_scanning = false;
    CNewRegScan* scan = m_scan;
    const bool cancelled = !scan || (scan->StateFlags() & CNewRegScan::ScanCancel);
    m_statusText = GetText(cancelled ? L"ABORT" : L"SCANCOMPLETED");
    if (IMainWindow* window = MainWindow(); window && ::IsIconic(window->Handle()))
        ::ShowWindow(window->Handle(), SW_RESTORE);

    const int total = scan ? RefreshTotals() : 0;
    m_animation.StopAnimation();
    m_animation.Show(false);
    m_completed.SetText(GetText(L"RS_OVERMSG", {{L"NUM_ERRS", total}}));
    m_scanItem.Show(false);
    m_completed.Show(true);
    if (total != 0) {
        if (IsGeneralOptionSet(Setting::AutoRepair))
            m_owner.StartAutoRepair();
        m_clickNext.SetText(GetText(L"RS_OVERMSGNEXT"));
        m_clickNext.Show(true);
        m_owner.ShowResultTabs(true);
        m_next.Show(true);
    } else {
        m_owner.ShowResultTabs(false);
    }
    m_category.SetText(m_statusText);
    m_back.Show(true);
    m_stop.Show(false);
    if (::IsWindowVisible(m_hwnd))
        (total != 0 ? m_next : m_back).Focus();
    if (scan)
        RecordScanDone(scan->GetScanOutcome());
    m_owner.SetBusy(false);
    if (IMainWindow* window = MainWindow())
        window->RefreshOverview();
}

// The message box runs a modal loop, so scan messages keep arriving while it is open.
void CRegScanningPage::AskStop()
{
    IMainWindow* window = MainWindow();
    const int answer =
        ::MessageBoxW(window ? window->Handle() : ::GetAncestor(m_hwnd, GA_ROOT), GetText(L"RS_ABORTMSG").c_str(),
                      Installation().ProgramName.c_str(), MB_YESNO | MB_ICONQUESTION);
    // The scan may have ended while the question was open: then nothing.
    if (answer != IDYES || !m_scanning)
        return;
    StopScan();
    m_stop.Show(false);
}

// Without a scanner the count is 0 and the table name is used; if GetName throws, the table name
// is used too. The label reads "name (count)", for example "Fonts (3)". A count above zero
// switches the category to the found look and the errors picture.
void CRegScanningPage::RefreshCategory(int category)
{
    IScanner* scanner = m_scan ? m_scan->Scanner(category) : nullptr;
    const int count = scanner ? scanner->GetProblemCount() : 0;
    m_liveCounts[category] = count;
    std::wstring name;
    try {
        name = scanner ? scanner->GetName() : ScanCategoryTable()[category].DisplayName;
    } catch (...) {
        name = ScanCategoryTable()[category].DisplayName;
    }
    wchar_t text[512];
    swprintf(text, std::size(text), L"%ls (%d)", name.c_str(), count);
    m_labels[category].SetText(text);
    RefreshTotals();
    if (count > 0) {
        SetCategoryLook(category, kFoundColor, kStatusPoor);
        SetStatusPicture(category, kPictureErrors);
    }
    m_scanItem.SetText(AbbreviateRootName(m_scan ? m_scan->GetCurrentLocation() : std::wstring()));
}

// Dereferences m_scan, so it must only run while a scan object is set. It also refreshes the live
// health.
int CRegScanningPage::RefreshTotals()
{
    const int total = m_scan->GetTotalProblemCount();
    m_errorsFound.SetText(GetText(L"RS_IENTRIES", {{L"NUM_ERRS", total}}));
    RefreshHealth();
    if (total != 0 && m_errorsFound.TextColor() != kTotalFoundColor)
        m_errorsFound.SetTextColor(kTotalFoundColor);
    return total;
}

// A running scan rates health from the live counts. A missing or cancelled scan gives the unknown
// entry. The picture is set on every call, but the text, colour and style change only when the
// picture differs from the last one.
void CRegScanningPage::RefreshHealth()
{
    HealthDescription health;
    if (m_scan && !(m_scan->StateFlags() & CNewRegScan::ScanCancel)) {
        const HealthCounts counts = m_liveCounts;
        health = DescribeHealthStatus(true, &counts);
    } else {
        // A stopped scan says nothing of the categories it left out.
        health = {kHealthUnknown, L"StatusUnknown", GetText(L"UNKNOWN"), L"IMG_PCSTATUSSMALL_UNKNOWN",
                  RGB(240, 10, 10)};
    }
    SetHealthPicture(health.picture);
    if (health.picture == m_lastHealthPicture)
        return;
    m_lastHealthPicture = health.picture;
    m_healthText.SetText(health.text);
    m_healthText.SetTextColor(health.colour);
    ApplyThemeStyle(m_healthText, health.name);
}

// The colour is compared by value and the style by pointer. Each is applied only when it differs.
void CRegScanningPage::SetCategoryLook(int category, COLORREF color, const wchar_t* style)
{
    CLabel& label = m_labels[category];
    if (label.TextColor() != color)
        label.SetTextColor(color);
    if (m_styles[category] != style) {
        m_styles[category] = style;
        ApplyThemeStyle(label, style);
    }
}

// Skips SetImage when the same name is already shown.
void CRegScanningPage::SetStatusPicture(int category, const wchar_t* name)
{
    if (m_statusNames[category] == name)
        return;
    m_statusNames[category] = name;
    m_statusPictures[category].SetImage(name);
}

// The name is always recorded, but the enabled state changes only when it differs.
void CRegScanningPage::SetCategoryPicture(int category, bool enabled)
{
    m_pictureNames[category] = CategoryPictureName(category, enabled);
    if (m_pictures[category].Enabled() != enabled)
        m_pictures[category].SetEnabled(enabled);
}

// Skips SetImage when the picture is already shown.
void CRegScanningPage::SetHealthPicture(const std::wstring& name)
{
    if (m_healthPicture == name)
        return;
    m_healthPicture = name;
    m_health.SetImage(name);
}
