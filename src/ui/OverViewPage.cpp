/*
 * Fills the overview page: styled labels, the health rating and its picture, the last scan and the
 * totals read from the settings, and a random quick tip. Tips come either from a download worker
 * that posts UM_TIPS_* messages back to the page or straight from the tip file in the data folder;
 * both ways end in LoadTipFile. Refresh runs at initialisation and each time the page is shown.
 * The scan button goes through the registered main window, and tip links go to the brand page
 * opener.
 */
#include "ui/OverViewPage.h"
#include "ui/MainWindow.h"
#include "app/BrandPages.h"
#include "app/HealthStatus.h"
#include "app/TipDownload.h"
#include "base/WindowMessages.h"
#include "config/DataFolders.h"
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include "config/Settings.h"
#include "logs/DebuggingLog.h"
#include "dialogs/OverViewPageIds.h"
#include <cstdlib>

namespace {

constexpr COLORREF kTextColour = RGB(0, 0, 75);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kHeaderPoints = 120;
constexpr int kHeadingPoints = 95;
constexpr int kTextPoints = 80;

// The count fills the NUM_ERRS placeholder of the localised text.
std::wstring Count(const wchar_t* textId, int count)
{
    return GetText(textId, {{L"NUM_ERRS", count}});
}

} // namespace

std::wstring QuickTipMarkup(const QuickTip& tip, const std::wstring& clickText)
{
    std::wstring markup = tip.text;
    // A tip with no URL, or with a link the classifier refuses, shows its text alone.
    if (tip.url.empty() || ClassifyXHtmlLink(tip.url) == XHtmlLinkAction::Refuse)
        return markup;
    // The URL goes into an attribute between double quotes: a quote or a
    // tag in it would change the markup around it.
    if (tip.url.find_first_of(L"\"<>") != std::wstring::npos)
        return markup;
    // A followed URL adds two line breaks, then a bold blue link reading clickText.
    markup += L"<br><br><b><font color=\"blue\"><a href=\"" + tip.url + L"\">" + clickText + L"</a></font></b>";
    return markup;
}

COverViewPage::COverViewPage() : CMainTabWithHeaderIcon(IDD_OVERVIEW_PAGE, L"pgOverView", L"IMG_BKGND_OVERVIEW") {}

COverViewPage::~COverViewPage() = default;

bool COverViewPage::OnInit()
{
    Bind(m_header, IDC_OV_HEADER, L"lblHeader");
    Bind(m_summary, IDC_OV_SUMMARY, L"lblSummary");
    Bind(m_lastScanText, IDC_OV_LASTSCANTEXT, L"lblLastScanText");
    Bind(m_lastScanDays, IDC_OV_LASTSCANDAYS, L"StatusUnknown");
    Bind(m_lastScanTime, IDC_OV_LASTSCANTIME, L"lblLastScanTime");
    Bind(m_errorsFound, IDC_OV_ERRORSFOUND, L"lblErrorsFound");
    Bind(m_errorsFixed, IDC_OV_ERRORSFIXED, L"lblErrorsFixed");
    Bind(m_statusHeading, IDC_OV_STATUSHEADING, L"lblStatusHeading");
    Bind(m_statusText, IDC_OV_STATUSTEXT, L"StatusUnknown");
    Bind(m_sysHealth, IDC_OV_SYSHEALTH, L"lblSysHealth");
    Bind(m_quickTipHeading, IDC_OV_QUICKTIPHEADING, L"lblQuickTipHeading");
    Bind(m_picture, IDC_OV_STATUSPICTURE);
    Bind(m_scanNow, IDC_OV_SCANNOW, L"btnScanNow");
    m_tip.SubclassDlgItem(IDC_OV_QUICKTIP, m_hwnd);
    StyleLabels();

    SetHeaderText(GetText(L"OV_HEAD"));
    m_summary.SetText(GetText(L"OV_SUMMARY"));
    m_lastScanText.SetText(GetText(L"OV_LASTREGSCAN"));
    m_statusHeading.SetText(GetText(L"OV_REGHEALTH"));
    m_sysHealth.SetText(GetText(L"OV_SYSHEALTH"));
    m_quickTipHeading.SetText(GetText(L"OV_QUICKTIP"));
    m_scanNow.SetImages(L"IMG_BTN_SCAN_NOW", L"IMG_BTN_SCAN_NOW_MOVER", L"IMG_BTN_SCAN_NOW");
    m_scanNow.SnapToImageSize();
    m_scanNow.SetText(GetText(L"STARTSCAN"));
    m_tip.SetBkColor(kWhite);
    m_tip.SetTextColor(kTextColour);

    // An empty tip hides the tip area and its heading until a tip or status text arrives.
    ShowTipText({});
    if (m_downloadTips)
        StartTipDownload();
    else
        LoadTipFile();
    // Refresh fills the health and last-scan fields that nothing above has set.
    Refresh();
    return CMainTabWithHeaderIcon::OnInit();
}

void COverViewPage::StyleLabels()
{
    for (CLabel* label : {&m_summary, &m_lastScanText, &m_lastScanDays, &m_lastScanTime, &m_errorsFound,
                          &m_errorsFixed, &m_statusHeading, &m_statusText, &m_sysHealth, &m_quickTipHeading}) {
        // The summary and the three headings use the larger heading size; the other labels use the
        // text size.
        const bool heading = label == &m_summary || label == &m_statusHeading || label == &m_sysHealth ||
                             label == &m_quickTipHeading;
        label->SetStyle(true, label->Font().lfFaceName, heading ? kHeadingPoints : kTextPoints, kTextColour, kWhite);
    }
    m_header.SetStyle(true, m_header.Font().lfFaceName, kHeaderPoints, kTextColour, kWhite);
}

void COverViewPage::StartTipDownload()
{
    try {
        // The worker is made on the heap; after a successful Start it is no longer deleted here,
        // and after a failed one it is deleted below.
        auto* worker = new CTipDownload(m_hwnd, InstalledDataFolder(), Installation().TProductID, ReadLanguageCode());
        // m_tipsPending is set before Start and cleared again when Start fails or when the worker
        // reports back.
        m_tipsPending = true;
        if (worker->Start())
            return;
        m_tipsPending = false;
        delete worker;
    } catch (...) {
        LogCaughtException(GetRootBatch().get(), L"starting the tip download");
    }
    // No download: the tips of an earlier run, if any.
    LoadTipFile();
}

void COverViewPage::LoadTipFile()
{
    // LoadTips replaces the whole list; an empty result hides the tip area through ShowRandomTip.
    m_tips = LoadTips(InstalledDataFolder(), ReadLanguageCode(), Installation().PartnerID);
    ShowRandomTip();
}

void COverViewPage::ShowTipText(const std::wstring& markup)
{
    m_tipMarkup = markup;
    // Empty markup hides both the tip area and the quick-tip heading.
    const bool show = !markup.empty();
    m_tip.SetText(markup);
    ::ShowWindow(m_tip.Hwnd(), show ? SW_SHOW : SW_HIDE);
    m_quickTipHeading.Show(show);
    // UpdateWindow repaints at once instead of waiting for the next paint.
    if (show)
        ::UpdateWindow(m_tip.Hwnd());
}

void COverViewPage::ShowRandomTip()
{
    if (m_tips.empty()) {
        ShowTipText({});
        return;
    }
    // Example: with 3 tips and rand() giving 7, 7 % 3 picks index 1.
    const QuickTip& tip = m_tips[static_cast<size_t>(std::rand()) % m_tips.size()];
    ShowTipText(QuickTipMarkup(tip, GetText(L"OV_CLICK")));
}

void COverViewPage::Refresh()
{
    // Before the window exists there is nothing to fill; OnInit calls Refresh again later.
    if (!m_hwnd)
        return;
    // Without loaded tips the current text, such as the wait message, stays.
    if (TipsLoaded())
        ShowRandomTip();
    RefreshHealth();
    RefreshLastScan();
}

void COverViewPage::RefreshHealth()
{
    const HealthDescription health = DescribeHealthStatus(false);
    m_status = health.status;
    m_statusText.SetText(health.text);
    m_statusText.SetTextColor(health.colour);
    // Rebinding under the status's name replaces the name the label was given in OnInit.
    Bind(m_statusText, IDC_OV_STATUSTEXT, health.name);
    // A picture the brand lacks removes the control: nothing more to show then.
    if (m_picture.Handle() && health.picture != m_pictureName && m_picture.SetImage(health.picture))
        m_pictureName = health.picture;
}

void COverViewPage::RefreshLastScan()
{
    const int days = DaysSinceLastScan();
    const LastScanAge age = DescribeLastScanAge(days);
    m_lastScanDays.SetText(age.text);
    m_lastScanDays.SetTextColor(age.colour.value_or(kTextColour));
    Bind(m_lastScanDays, IDC_OV_LASTSCANDAYS, age.style);
    // A negative day count shows zero totals and a blank time without reading the stored totals.
    if (days < 0) {
        m_errorsFound.SetText(Count(L"OV_FOUNDTODATE", 0));
        m_errorsFixed.SetText(Count(L"OV_FIXEDTODATE", 0));
        m_lastScanTime.SetText(L"");
        return;
    }
    // The totals are read from HKEY_LOCAL_MACHINE, with 0 when a value is missing.
    m_errorsFound.SetText(Count(L"OV_FOUNDTODATE", ReadSettingInt(HKEY_LOCAL_MACHINE, L"lastfounderrors", 0)));
    m_errorsFixed.SetText(Count(L"OV_FIXEDTODATE", ReadSettingInt(HKEY_LOCAL_MACHINE, L"nFixed", 0)));
    m_lastScanTime.SetText(FormatLastScanTime(ReadLastScan()));
}

void COverViewPage::OnShowing()
{
    Refresh();
}

bool COverViewPage::OnCommand(int id, int code, HWND)
{
    if (id != IDC_OV_SCANNOW || code != BN_CLICKED)
        return false;
    // A click with no main window, or while it is busy, is still consumed but starts nothing.
    if (IMainWindow* window = MainWindow(); window && !window->IsBusy())
        window->StartDefaultScan();
    return true;
}

bool COverViewPage::OnNotify(const NMHDR& header, LRESULT& result)
{
    if (header.idFrom != IDC_OV_QUICKTIP || header.code != XHTMLN_GOTO)
        return false;
    // XHTMLN_GOTO notifications carry an NMXHTMLGOTO that starts with this header; a null key
    // becomes empty.
    const auto& go = reinterpret_cast<const NMXHTMLGOTO&>(header);
    const std::wstring key = go.key ? go.key : L"";
    try {
        // A page that cannot be opened is only logged; the user sees no message.
        if (!OpenBrandPage(ReadLanguageCode(), key))
            LogFailure(GetRootBatch().get(), L"The tip's page " + key + L" was not opened");
    } catch (...) {
        LogCaughtException(GetRootBatch().get(), L"opening the tip's page " + key);
    }
    result = 0;
    return true;
}

bool COverViewPage::OnMessage(UINT message, WPARAM, LPARAM, LRESULT& result)
{
    switch (message) {
    case UM_TIPS_FETCHING:
        ShowTipText(GetText(L"OV_PLEASEWAIT"));
        break;
    case UM_TIPS_FETCHED:
    // A failed download also loads the file, so the tips of an earlier run still show; the status
    // text stays only when no tips are found.
    case UM_TIPS_NOT_FETCHED:
        m_tipsPending = false;
        ShowTipText(GetText(L"OV_TIPDOWNLOADED"));
        LoadTipFile();
        break;
    case UM_THREAD_DONE:
        // The tip thread deletes itself; its messages above say all.
        break;
    default:
        return false;
    }
    result = 0;
    return true;
}
