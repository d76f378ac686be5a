/*
 * Fills the statistics page from stored counters and the health rating. Each category with a row
 * name gets four labels; their control IDs are a base ID plus the category index, and their bound
 * names are built from the row name. Categories with a null name are skipped in binding, styling
 * and filling alike. Reload refreshes the health rating and the counters; it runs at
 * initialisation, each time the page is shown and after Clear, and does nothing until the window
 * exists.
 */
#include "ui/StatisticsPage.h"
#include "ui/MainWindow.h"
#include "app/HealthStatus.h"
#include "config/LocalizationKelvane.h"
#include "config/Settings.h"
#include "logs/Statistics.h"
#include "scan/ScanCategoryTable.h"
#include "dialogs/StatisticsPageIds.h"

namespace {

constexpr COLORREF kTextColour = RGB(0, 0, 75);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kHeaderPoints = 120;
constexpr int kTextPoints = 80;

// The rows' control names after "lbl", "lblFound", "lblFixed", "lblIgnored";
// null: the category has no row.
constexpr const wchar_t* kRowNames[kProblemCategoryCount] = {
    L"ComActivex", L"Uninstall",        L"Fonts",          L"SharedDlls",        L"AppPaths",
    L"HelpInfo",   L"Statups",          nullptr,           L"Shortcuts",         L"EmptyKeys",
    L"FileAssociations", L"SharedFolders", L"InvalidClassKeys", L"SoundApps", L"TypeLibs",
};

// The page's totals are read from settings under HKEY_LOCAL_MACHINE.
int Machine(const wchar_t* name, int defaultValue)
{
    return ReadSettingInt(HKEY_LOCAL_MACHINE, name, defaultValue);
}

} // namespace

CStatisticsPage::CStatisticsPage() : CMainTabWithHeaderIcon(IDD_STATISTICS_PAGE, L"pgStatistics", L"IMG_BKGND_STATS") {}

CStatisticsPage::~CStatisticsPage() = default;

bool CStatisticsPage::OnInit()
{
    Bind(m_header, IDC_ST_HEADER, L"lblHeader");
    Bind(m_headingErrors, IDC_ST_HEADING_ERRORS, L"lblHeadingErrors");
    Bind(m_headingCleaned, IDC_ST_HEADING_CLEANED, L"lblHeadingCleaned");
    Bind(m_headingIgnored, IDC_ST_HEADING_IGNORED, L"lblHeadingIgnored");
    Bind(m_totalFound, IDC_ST_TOTALFOUND, L"lblTotalFound");
    Bind(m_totalFixed, IDC_ST_TOTALFIXED, L"lblTotalFixed");
    Bind(m_healthHeading, IDC_ST_HEALTHHEADING, L"lblHealthStatus");
    Bind(m_healthText, IDC_ST_HEALTHTEXT, L"StatusUnknown");
    Bind(m_picture, IDC_ST_HEALTHPICTURE);
    Bind(m_clear, IDC_ST_CLEAR, L"btnClear");
    Bind(m_ok, IDC_ST_OK, L"btnOk");
    // Rows are bound before StyleLabels, which restyles every bound label, the rows included.
    BindRows();
    StyleLabels();

    SetHeaderText(GetText(L"ST_HEAD"));
    m_headingErrors.SetText(GetText(L"ST_ERRORS"));
    m_headingCleaned.SetText(GetText(L"ST_CLEANED"));
    m_headingIgnored.SetText(GetText(L"ST_FAILED"));
    m_healthHeading.SetText(GetText(L"OV_SYSHEALTH"));
    m_clear.SetText(GetText(L"ST_CLEARSTATISTICS"));
    m_ok.SetText(GetText(L"OK"));
    Reload();
    return CMainTabWithHeaderIcon::OnInit();
}

void CStatisticsPage::BindRows()
{
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        // kRowNames holds a null at index 7, so that category's array slots stay unbound.
        if (!kRowNames[c])
            continue;
        const std::wstring row = kRowNames[c];
        // Example: category 0, ComActivex, binds IDC_ST_NAME_FIRST as lblComActivex and
        // IDC_ST_FOUND_FIRST as lblFoundComActivex.
        Bind(m_names[c], IDC_ST_NAME_FIRST + c, L"lbl" + row);
        Bind(m_found[c], IDC_ST_FOUND_FIRST + c, L"lblFound" + row);
        Bind(m_fixed[c], IDC_ST_FIXED_FIRST + c, L"lblFixed" + row);
        Bind(m_failed[c], IDC_ST_FAILED_FIRST + c, L"lblIgnored" + row);
        m_names[c].SetText(GetText(ScanCategoryStatic(c).LocalizationKey));
    }
}

void CStatisticsPage::StyleLabels()
{
    auto style = [](CLabel& label, int points) {
        // Each label keeps its own face name; only the size and colours are set.
        label.SetStyle(true, label.Font().lfFaceName, points, kTextColour, kWhite);
    };
    style(m_header, kHeaderPoints);
    for (CLabel* label : {&m_headingErrors, &m_headingCleaned, &m_headingIgnored, &m_totalFound, &m_totalFixed,
                          &m_healthHeading, &m_healthText})
        style(*label, kTextPoints);
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        if (!kRowNames[c])
            continue;
        for (CLabel* label : {&m_names[c], &m_found[c], &m_fixed[c], &m_failed[c]})
            style(*label, kTextPoints);
    }
}

void CStatisticsPage::Reload()
{
    // Before the dialog exists there are no controls to fill.
    if (!m_hwnd)
        return;
    ShowHealth();
    FillValues();
}

void CStatisticsPage::ShowHealth()
{
    const HealthDescription health = DescribeHealthStatus(true);
    // The status is kept so that ShownStatus reports what is on screen.
    m_status = health.status;
    m_healthText.SetText(health.text);
    m_healthText.SetTextColor(health.colour);
    Bind(m_healthText, IDC_ST_HEALTHTEXT, health.name);
    // A picture the brand lacks removes the control: nothing more to show then.
    if (m_picture.Handle() && health.picture != m_pictureName && m_picture.SetImage(health.picture))
        m_pictureName = health.picture;
}

void CStatisticsPage::FillValues()
{
    const int errs = Machine(L"errs", -1);
    // A negative value, the -1 default included, shows as 0.
    m_totalFound.SetText(GetText(L"ST_ERRORSFOUND", {{L"NUM_ERRS", errs < 0 ? 0 : errs}}));
    m_totalFixed.SetText(GetText(L"ST_ERRORSCLEANED", {{L"NUM_ERRS", Machine(L"fixed", 0)}}));
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        if (!kRowNames[c])
            continue;
        // A category the scan did not finish holds the complement of its count.
        const int found = ReadTotalCounter(c);
        // Example: a stored -6 shows as ~(-6) = 5.
        m_found[c].SetText(std::to_wstring(found < 0 ? ~found : found));
        m_fixed[c].SetText(std::to_wstring(ReadFixedCounter(c)));
        m_failed[c].SetText(std::to_wstring(ReadFailedCounter(c)));
    }
}

bool CStatisticsPage::PreTranslateMessage(MSG& message)
{
    // "Sound & App Events" reads to the dialog manager as a label with the
    // mnemonic Space, which would take the focus off a button being pressed
    // with Space. The buttons need the key presses only, not the character.
    if (message.message == WM_CHAR && message.wParam == L' ' && ::IsChild(m_hwnd, message.hwnd))
        return true;
    return CMainTabWithHeaderIcon::PreTranslateMessage(message);
}

void CStatisticsPage::OnShowing()
{
    Reload();
}

bool CStatisticsPage::OnCommand(int id, int code, HWND)
{
    if (code != BN_CLICKED)
        return false;
    switch (id) {
    case IDC_ST_CLEAR:
        // The counters are cleared first, then Reload shows the zeroed values and a refreshed
        // health rating.
        ClearStatistics();
        Reload();
        return true;
    case IDC_ST_OK:
        // Without a main window the click is still reported handled, but the page stays.
        if (IMainWindow* window = MainWindow())
            window->ShowPage(kPageOverview);
        return true;
    default:
        return false;
    }
}
