/*
 * The program's main window, a dialog that holds the main pages in a tab holder, with navigation
 * buttons, text links and numbered external links beside it. The constructor fills every
 * MainWindowSeams callback left empty with the real implementation, so page creation, message
 * boxes, the about box, update dialogs and brand pages can be swapped. OnInit builds the window in
 * a fixed order and shows the overview. SetBusy locks the navigation while a page works, and
 * OnClose refuses to close the window then. Requests posted by other instances are checked against
 * the instance protocol before they start scans, show pages or check for updates.
 */
#include "ui/RegistryCleanerDlg.h"
#include "app/BrandPages.h"
#include "app/InstanceProtocol.h"
#include "app/UpdateDialogModel.h"
#include "base/LoggingExceptions.h"
#include "base/Text.h"
#include "base/WindowMessages.h"
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include "dialogs/MainWindowIds.h"
#include "resource_ids.h"
#include "ui/AboutDlg.h"
#include "ui/ButtonDefaults.h"
#include "ui/Dpi.h"
#include "ui/GeneralOptions.h"
#include "ui/SplashScreenDlg.h"

namespace {

// Colours for the heading labels and the links; kHoverOrange is the second colour passed to every
// SetColors.
constexpr COLORREF kNavy = 0x4B0000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kHoverOrange = 0x0080FF;
// Delay of the kStartScanTimerId timer set in OnInit. When it fires, OnStartScanTimer runs once.
constexpr UINT kFirstShowTimerMs = 500;
// System commands of the about entry: the low four bits are the system's.
constexpr UINT kAboutSystemCommand = 0x0010;
// The logo of the page shown, left of the heading (dialog units).
constexpr RECT kLogoDialogRect{126, 7, 126 + 32, 7 + 30};

// One navigation button: its control id, bind name, text key, base image name and the page it
// selects.
struct NavigationEntry {
    int id;
    const wchar_t* name;
    const wchar_t* textKey;
    const wchar_t* image;
    MainPage page;
};
// The index into this table is also the index into m_navigation. OnInit focuses entry 0, and pages
// with no entry, such as Statistics, get no tab.
constexpr NavigationEntry kNavigation[CRegistryCleanerDlg::kNavigationCount] = {
    {IDC_NAV_OVERVIEW, L"btnNavBarOverview", L"NAV_OVERVIEW", L"IMG_BTN_NAVBAR_OVERVIEW", MainPage::Overview},
    {IDC_NAV_REGSCAN, L"btnNavBarRegScan", L"NAV_REGISTRYSCAN", L"IMG_BTN_NAVBAR_REGSCAN", MainPage::RegistryScan},
    {IDC_NAV_RESTORE, L"btnNavBarRestore", L"NAV_RESTORE", L"IMG_BTN_NAVBAR_RESTORE", MainPage::Restore},
    {IDC_NAV_SETTINGS, L"btnNavBarSettings", L"NAV_SETTINGS", L"IMG_BTN_NAVBAR_SETTINGS", MainPage::Settings},
    {IDC_NAV_UTILITIES, L"btnNavBarUtilities", L"NAV_UTILITIES", L"IMG_BTN_NAVBAR_UTILITIES", MainPage::Utilities},
};

struct LinkEntry {
    int id;
    const wchar_t* name;
    const wchar_t* textKey;
};
// Index i of this table matches m_links[i].
constexpr LinkEntry kLinks[CRegistryCleanerDlg::kLinkCount] = {
    {IDC_LNK_STATISTICS, L"lnkStatistics", L"ST_HEAD"}, {IDC_LNK_UPDATE, L"lnkUpdate", L"SMRTUPDATES"},
    {IDC_LNK_HELP, L"lnkHelp", L"HELP"},                {IDC_LNK_ABOUT, L"lnkAbout", L"ABOUT"},
    {IDC_LNK_CONTACT, L"lnkContact", L"CONTACT"},
};

// Disabled while busy: every way to another page, the update check and the about box.
constexpr int kDisabledWhileBusy[] = {IDC_NAV_OVERVIEW, IDC_NAV_REGSCAN, IDC_NAV_RESTORE, IDC_NAV_SETTINGS,
                                      IDC_NAV_UTILITIES, IDC_LNK_STATISTICS, IDC_LNK_UPDATE, IDC_LNK_ABOUT};

// Joins a name and a suffix. For example, ("IMG_BTN_NAVBAR_OVERVIEW", "_MOVER") gives
// "IMG_BTN_NAVBAR_OVERVIEW_MOVER".
std::wstring Suffixed(const wchar_t* name, const wchar_t* suffix)
{
    return std::wstring(name) + suffix;
}

// The page, or the page it shows inside itself, that refuses to be left.
const ILockedPage* LockedPageOf(CBaseTabPage* page)
{
    // Descends through nested holders' current pages at most four levels deep. It stops at a null
    // page or at a holder with no current page.
    for (int depth = 0; page && depth < 4; ++depth) {
        if (const auto* locked = dynamic_cast<const ILockedPage*>(page))
            return locked;
        const auto* holder = dynamic_cast<const CTabPageHolder*>(page);
        page = holder ? holder->CurrentPage() : nullptr;
    }
    return nullptr;
}

} // namespace

// Slot i serves external link number i + 1. Its button and its text link both open the slot's page
// key.
const std::array<ExternalLinkSlot, 7> kExternalLinkSlots = {{
    {IDC_EXT_BUTTON1, IDC_EXT_LINK1, L"TK_BAR02"},
    {IDC_EXT_BUTTON2, IDC_EXT_LINK2, L"TK_BAR03"},
    {IDC_EXT_BUTTON3, IDC_EXT_LINK3, L"TK_BAR01"},
    {IDC_EXT_BUTTON4, IDC_EXT_LINK4, L"TK_BAR05"},
    {IDC_EXT_BUTTON5, IDC_EXT_LINK5, L"TK_BAR09"},
    {IDC_EXT_BUTTON6, IDC_EXT_LINK6, L"TK_BAR08"},
    {IDC_EXT_BUTTON7, IDC_EXT_LINK7, L"TK_BAR04"},
}};

// Layouts 1 and 2 have their own templates; any other value, for example 5, uses layout 0.
int MainWindowTemplate(int layout)
{
    switch (layout) {
    case 1:
        return IDD_MAIN_WINDOW_LAYOUT1;
    case 2:
        return IDD_MAIN_WINDOW_LAYOUT2;
    default:
        return IDD_MAIN_WINDOW_LAYOUT0;
    }
}

// Each seam left empty is replaced here. openBrandPage captures this, so it must not outlive the
// window.
CRegistryCleanerDlg::CRegistryCleanerDlg(CRegistryCleanerApp& app, MainWindowSeams seams)
    : CBaseDlg(MainWindowTemplate(app.Layout), nullptr, L"dlgMainWindow", L"IMG_BKGND_MAIN_APP"), m_app(app),
      m_seams(std::move(seams))
{
    if (!m_seams.openBrandPage)
        m_seams.openBrandPage = [this](std::wstring_view key) { return OpenBrandPage(m_app.LanguageCode, key); };
    if (!m_seams.runUpdateDialog)
        m_seams.runUpdateDialog = RunUpdateDialog;
    if (!m_seams.isUpdateDialogOpen)
        m_seams.isUpdateDialogOpen = IsUpdateDialogOpen;
    if (!m_seams.messageBox)
        m_seams.messageBox = [](HWND owner, const std::wstring& text, UINT type) {
            return ::MessageBoxW(owner, text.c_str(), Installation().ProgramName.c_str(), type);
        };
    if (!m_seams.showAbout)
        m_seams.showAbout = [](HWND owner) { CAboutDlg(owner).DoModal(); };
    if (!m_seams.makePages)
        m_seams.makePages = MakeMainPages;
    m_batch = CreateLogBatch(nullptr, L"Main window");
}

// Clears the global main window only if it still points here, and destroys the window if a handle
// remains.
CRegistryCleanerDlg::~CRegistryCleanerDlg()
{
    if (MainWindow() == this)
        SetMainWindow(nullptr);
    if (m_hwnd)
        ::DestroyWindow(m_hwnd);
}

// Registers a copy of the system dialog class "#32770" under kMainWindowClass for this module. It
// returns early when the class already exists and throws a Win32 error when it cannot read or
// register the class.
void CRegistryCleanerDlg::RegisterWindowClass()
{
    WNDCLASSEXW existing{sizeof existing};
    if (::GetClassInfoExW(::GetModuleHandleW(nullptr), kMainWindowClass, &existing))
        return;
    WNDCLASSEXW dialogClass{sizeof dialogClass};
    if (!::GetClassInfoExW(nullptr, L"#32770", &dialogClass))
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32, L"The dialog class could not be read");
    dialogClass.hInstance = ::GetModuleHandleW(nullptr);
    dialogClass.lpszClassName = kMainWindowClass;
    if (!::RegisterClassExW(&dialogClass))
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32, L"The main window class could not be registered");
}

// DoModal returns -1 when the window could not be created; the button fonts are freed before the
// error is thrown.
void CRegistryCleanerDlg::Run()
{
    const INT_PTR result = DoModal();
    FreeButtonFonts();
    if (result == -1)
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32, L"The main window could not be shown");
}

// SetMainWindow runs first, so pages built in CreatePages can reach this window through
// MainWindow(). CreatePages must precede InitNavigation, which links each button to its page and
// to m_holder. m_initialised is set before the first ShowMainPage.
bool CRegistryCleanerDlg::OnInit()
{
    SetMainWindow(this);
    ::SetWindowTextW(m_hwnd, Installation().ProgramName.c_str());
    // Picture buttons everywhere draw with the bold form of this window's font.
    MakeButtonFont(reinterpret_cast<HFONT>(::SendMessageW(m_hwnd, WM_GETFONT, 0, 0)), Dpi());
    InitIcons();
    InitSystemMenu();
    InitTexts();
    CreatePages();
    InitNavigation();
    InitLinks();
    InitExternalLinks();
    m_initialised = true;
    ShowMainPage(MainPage::Overview);
    ::SetTimer(m_hwnd, kStartScanTimerId, kFirstShowTimerMs, nullptr);
    ::SetFocus(m_navigation[0].Handle());
    return false;
}

// The icons are held in members because the window keeps using them: WM_SETICON here,
// WM_QUERYDRAGICON and PaintMinimised later. Sizes are 32 and 16 scaled for the window's DPI.
void CRegistryCleanerDlg::InitIcons()
{
    HINSTANCE module = ::GetModuleHandleW(nullptr);
    const UINT dpi = Dpi();
    m_bigIcon.reset(static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                                                    ScaleForDpi(32, dpi), ScaleForDpi(32, dpi), 0)));
    m_smallIcon.reset(static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                                                      ScaleForDpi(16, dpi), ScaleForDpi(16, dpi), 0)));
    if (m_bigIcon)
        ::SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_bigIcon.get()));
    if (m_smallIcon)
        ::SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_smallIcon.get()));
}

// The about entry's id has its low four bits zero, so OnMessage matches it after masking with
// 0xFFF0.
void CRegistryCleanerDlg::InitSystemMenu()
{
    HMENU menu = ::GetSystemMenu(m_hwnd, FALSE);
    if (!menu)
        return;
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, kAboutSystemCommand, GetText(L"ABOUT").c_str());
}

void CRegistryCleanerDlg::InitTexts()
{
    Bind(m_heading, IDC_LBL_HEADING, L"lblHeading");
    Bind(m_version, IDC_LBL_VERSION, L"lblVersion");
    Bind(m_navigationHeading, IDC_LBL_NAVIGATION_HEADING, L"lblNavigationHeading");
    m_heading.SetStyle(true, L"Tahoma", 140, kNavy, kWhite);
    m_version.SetStyle(true, L"Tahoma", 80, kNavy, kWhite);
    m_navigationHeading.SetStyle(true, L"Tahoma", 80, kWhite, kNavy);
    m_version.SetText(GetText(L"VERSION"));
    m_navigationHeading.SetText(GetText(L"NAVIGATIONTOOL"));
}

// Adds each main page to the holder, in page order, within IDC_PAGE_AREA. A page's tab is the
// navigation button that names it, or null when none does, as for Statistics.
void CRegistryCleanerDlg::CreatePages()
{
    m_pages = m_seams.makePages();
    m_holder = std::make_unique<CTabPageHolder>(*this);
    const RECT area = m_holder->AreaOf(IDC_PAGE_AREA);
    for (size_t i = 0; i < kMainPageCount; ++i) {
        CBaseTabPage& page = *m_pages.pages[i];
        CWindow* tab = nullptr;
        for (size_t n = 0; n < kNavigationCount; ++n)
            if (kNavigation[n].page == static_cast<MainPage>(i))
                tab = &m_navigation[n];
        m_holder->AddPage(page, area, tab);
    }
}

// The Utilities button uses NAV_UTILITIES_V2 unless the installation sets NoVersion2. Each button
// gets normal, _MOVER and _SELECTED images.
void CRegistryCleanerDlg::InitNavigation()
{
    for (size_t n = 0; n < kNavigationCount; ++n) {
        const NavigationEntry& nav = kNavigation[n];
        CTabSelectorBtn& button = m_navigation[n];
        Bind(button, nav.id, nav.name);
        const wchar_t* key = nav.textKey;
        if (nav.page == MainPage::Utilities && !Installation().NoVersion2)
            key = L"NAV_UTILITIES_V2";
        button.SetText(GetText(key));
        button.SetImages(nav.image, Suffixed(nav.image, L"_MOVER").c_str(), Suffixed(nav.image, L"_SELECTED").c_str());
        button.SnapToImageSize();
        button.SetPage(&m_pages.Page(nav.page), m_holder.get());
    }
}

void CRegistryCleanerDlg::InitLinks()
{
    for (size_t i = 0; i < kLinkCount; ++i) {
        CHyperLinkButton& link = m_links[i];
        Bind(link, kLinks[i].id, kLinks[i].name);
        link.SetText(GetText(kLinks[i].textKey));
        link.TextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
        link.SetTransparent(true);
        link.SetColors(kNavy, kHoverOrange);
        link.SetLinkFont(L"Tahoma", 80, false);
    }
}

// Controls missing from the template are skipped. Layout 0 gets large picture buttons with
// captions; other layouts get small pictures with no text, taken out of the tab order. Only links
// numbered up to ExternalLinkCount are shown: with a count of 3, links 1 to 3 show and 4 to 7 stay
// hidden.
void CRegistryCleanerDlg::InitExternalLinks()
{
    const bool largeButtons = m_app.Layout == 0;
    for (size_t i = 0; i < kExternalLinkSlots.size(); ++i) {
        const ExternalLinkSlot& slot = kExternalLinkSlots[i];
        const int number = static_cast<int>(i) + 1;
        const std::wstring caption = GetText(FormatText(L"EXTERNAL_LINK%d", number));
        const bool shown = number <= m_app.ExternalLinkCount;
        if (Item(slot.buttonId)) {
            CXPButton& button = m_externalButtons[i];
            Bind(button, slot.buttonId, FormatText(L"btnExternalLink%d", number));
            if (largeButtons) {
                const std::wstring image = FormatText(L"IMG_BTN_EXTERNAL_%d", number);
                button.SetImages(image.c_str(), (image + L"_MOVER").c_str(), (image + L"_MOVER").c_str());
                button.SetText(caption);
                button.SnapToImageSize();
            } else {
                const std::wstring image = FormatText(L"IMG_BTN_EXTERNAL_SMALL_%d", number);
                button.SetImages(image.c_str(), image.c_str(), image.c_str(), L"IMG_BTN_EXTERNAL_SMALL_MO_BKGND");
                // The picture says it all; the text link beside it names it.
                button.SetText(L"");
                ::SetWindowLongPtrW(button.Handle(), GWL_STYLE, button.Style() & ~WS_TABSTOP);
            }
            button.Show(shown);
        }
        if (Item(slot.linkId)) {
            CHyperLinkButton& link = m_externalLinks[i];
            Bind(link, slot.linkId, FormatText(L"lnkExternalLink%d", number));
            link.SetText(caption);
            link.SetTransparent(true);
            link.SetColors(kWhite, kHoverOrange);
            link.SetLinkFont(L"Tahoma", 80, false);
            link.Show(shown);
        }
    }
}

// Reloads the logo at the new DPI and releases it when there is no logo name or loading fails.
void CRegistryCleanerDlg::OnDpiChanged(UINT dpi)
{
    CBaseDlg::OnDpiChanged(dpi);
    if (m_logoName.empty() || !m_logo.SetImage(m_logoName, dpi))
        m_logo.Release();
}

// Pages

void CRegistryCleanerDlg::ShowPage(int page)
{
    // Page numbers with no main page are ignored, as are all calls before OnInit finishes.
    if (!m_initialised)
        return;
    if (const std::optional<MainPage> main = MainPageForNumber(page))
        ShowMainPage(*main);
}

void CRegistryCleanerDlg::ShowStatisticsPage()
{
    if (m_initialised)
        ShowMainPage(MainPage::Statistics);
}

// When the holder refuses to switch pages, nothing changes. Otherwise exactly the button for the
// page is marked selected; for Statistics none is.
void CRegistryCleanerDlg::ShowMainPage(MainPage page)
{
    CBaseTabPage& shown = m_pages.Page(page);
    if (!m_holder->ShowPage(shown))
        return;
    m_current = page;
    CTabSelectorBtn* selected = nullptr;
    for (size_t n = 0; n < kNavigationCount; ++n) {
        const bool mine = kNavigation[n].page == page;
        m_navigation[n].SetSelected(mine);
        if (mine)
            selected = &m_navigation[n];
    }
    m_holder->SetCurrentTab(selected);
    RefreshHeader();
}

// Heading and logo come from the current page when it implements IPageWithHeader; otherwise they
// are empty. The logo reloads only when its name changes, but its area is repainted every time.
void CRegistryCleanerDlg::RefreshHeader()
{
    const auto* header = dynamic_cast<const IPageWithHeader*>(&m_pages.Page(m_current));
    m_heading.SetText(header ? header->GetHeaderText() : std::wstring());
    std::wstring logo = header ? header->GetHeaderImage() : std::wstring();
    if (logo != m_logoName) {
        m_logoName = std::move(logo);
        if (m_logoName.empty() || !m_logo.SetImage(m_logoName, Dpi()))
            m_logo.Release();
    }
    const RECT logoRect = LogoRect();
    ::InvalidateRect(m_hwnd, &logoRect, TRUE);
}

RECT CRegistryCleanerDlg::LogoRect() const
{
    RECT r = kLogoDialogRect;
    ::MapDialogRect(m_hwnd, &r);
    return r;
}

// The logo rectangle is converted to screen coordinates and shifted by the context offset, the
// same shift applied to the paint rectangle. The logo is drawn only when the two overlap.
void CRegistryCleanerDlg::PaintBackground(WPARAM flags, BackgroundPaintContext& context)
{
    CBaseDlg::PaintBackground(flags, context);
    if (!m_logo)
        return;
    RECT logo = LogoRect();
    ::MapWindowPoints(m_hwnd, HWND_DESKTOP, reinterpret_cast<POINT*>(&logo), 2);
    ::OffsetRect(&logo, context.offset.x, context.offset.y);
    RECT paint = context.paint;
    ::OffsetRect(&paint, context.offset.x, context.offset.y);
    RECT overlap{};
    if (::IntersectRect(&overlap, &logo, &paint))
        m_logo.DrawStretched(context.dc, logo);
}

// Repeated calls with the same state do nothing, so only real transitions are logged and applied.
void CRegistryCleanerDlg::SetBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    LogInfo(m_batch.get(), busy ? L"Busy" : L"Idle");
    for (int id : kDisabledWhileBusy)
        if (HWND control = Item(id))
            ::EnableWindow(control, busy ? FALSE : TRUE);
}

// Posted rather than sent, so the overview reloads after the current message.
void CRegistryCleanerDlg::RefreshOverview()
{
    // The overview reads its texts again whenever it is shown.
    CBaseTabPage& overview = m_pages.Page(MainPage::Overview);
    if (overview.Handle())
        ::PostMessageW(overview.Handle(), UM_PAGE_ACTIVATED, 0, 0);
}

// Ignored while busy.
void CRegistryCleanerDlg::StartDefaultScan()
{
    if (m_busy)
        return;
    ShowMainPage(MainPage::RegistryScan);
    LogInfo(m_batch.get(), L"Starting the default scan");
    if (m_pages.scan.startDefault)
        m_pages.scan.startDefault();
}

// Messages

bool CRegistryCleanerDlg::OnCommand(int id, int code, HWND)
{
    // Enter and Escape never close the window.
    if (id == IDOK || id == IDCANCEL)
        return true;
    // Navigation and statistics clicks are swallowed while busy, so they reach no other handler.
    if (code != BN_CLICKED)
        return false;
    for (const NavigationEntry& nav : kNavigation) {
        if (nav.id == id) {
            if (!m_busy)
                ShowMainPage(nav.page);
            return true;
        }
    }
    switch (id) {
    case IDC_LNK_STATISTICS:
        if (!m_busy)
            ShowMainPage(MainPage::Statistics);
        return true;
    case IDC_LNK_UPDATE:
        OnUpdateLink();
        return true;
    case IDC_LNK_HELP:
        OpenPage(L"ONLINEHELP");
        return true;
    case IDC_LNK_ABOUT:
        ShowAbout();
        return true;
    case IDC_LNK_CONTACT:
        OpenPage(L"CONTACTUS");
        return true;
    default:
        break;
    }
    // External buttons and links are matched last; a click on either opens the slot's page.
    for (const ExternalLinkSlot& slot : kExternalLinkSlots) {
        if (slot.buttonId == id || slot.linkId == id) {
            OpenPage(slot.pageKey);
            return true;
        }
    }
    return false;
}

// WM_SHOWWINDOW and WM_DESTROY return false, so default handling still runs after them.
bool CRegistryCleanerDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    switch (message) {
    case WM_SHOWWINDOW:
        if (wParam && !m_shown) {
            m_shown = true;
            // After the show itself, so that the window is up when a scan starts.
            ::PostMessageW(m_hwnd, UM_MAIN_WINDOW_SHOWN, 0, 0);
        }
        return false;
    case UM_MAIN_WINDOW_SHOWN:
        OnFirstShow();
        return true;
    case UM_RUN_AUTO_UPDATE:
        m_seams.runUpdateDialog(m_hwnd, UpdateDialogMode::Automatic);
        return true;
    case UM_PAGE_HEADER_CHANGED:
        RefreshHeader();
        return true;
    case UM_START_SCAN:
    case UM_SPLASH_DONE:
    case UM_SHOW_PAGE:
    case UM_CHECK_UPDATES:
        OnInstanceRequest(message, wParam);
        return true;
    case WM_TIMER:
        if (wParam != kStartScanTimerId)
            return false;
        OnStartScanTimer();
        return true;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are used by the system and must be masked before
        // comparing.
        if ((wParam & 0xFFF0) != kAboutSystemCommand)
            return false;
        ShowAbout();
        return true;
    case WM_PAINT:
        // Handled only while minimised; otherwise normal painting goes on.
        return PaintMinimised();
    case WM_QUERYDRAGICON:
        result = reinterpret_cast<LRESULT>(m_bigIcon.get());
        return true;
    case WM_CLOSE:
        OnClose();
        return true;
    case WM_DESTROY:
        ::KillTimer(m_hwnd, kStartScanTimerId);
        if (MainWindow() == this)
            SetMainWindow(nullptr);
        return false;
    default:
        (void)lParam;
        return false;
    }
}

// The scan starts before the start page is applied, so the m_busy check skips the start page while
// a scan keeps the window busy. Auto update is posted, so it runs after this handler returns.
void CRegistryCleanerDlg::OnFirstShow()
{
    // Closed once this window is up and active: destroying the active splash
    // before would hand the activation to nothing, which Wine waits on for
    // seconds.
    if (m_app.Splash || SplashScreenWindow()) {
        CloseSplashScreen();
        m_app.Splash = nullptr;
    }
    if (IsGeneralOptionSet(Setting::StartScan) || m_app.StartScanRequested) {
        LogInfo(m_batch.get(), L"Scan requested at start");
        StartRequestedScan();
    }
    if (IsGeneralOptionSet(Setting::AutoUpdates))
        ::PostMessageW(m_hwnd, UM_RUN_AUTO_UPDATE, 0, 0);
    // A scan started above keeps its page.
    if (m_app.StartPage != kPageOverview && !m_busy)
        ShowPage(m_app.StartPage);
}

// One-shot timer shared by the first-show delay and UM_START_SCAN requests. It starts a scan only
// once the window has been shown and is not busy.
void CRegistryCleanerDlg::OnStartScanTimer()
{
    ::KillTimer(m_hwnd, kStartScanTimerId);
    if (m_app.StartScanRequested && m_shown && !m_busy)
        StartRequestedScan();
}

// The flag is cleared first, so a later timer cannot start the same request twice. The selection
// start is preferred, then the default start, else only a log entry.
void CRegistryCleanerDlg::StartRequestedScan()
{
    m_app.StartScanRequested = false;
    ShowMainPage(MainPage::RegistryScan);
    LogInfo(m_batch.get(), L"Starting a scan");
    // The options page's Start: its boxes when it has them, else the default.
    if (m_pages.scan.startFromSelection)
        m_pages.scan.startFromSelection();
    else if (m_pages.scan.startDefault)
        m_pages.scan.startDefault();
    else
        LogInfo(m_batch.get(), L"The registry scan page starts no scan in this build");
}

// Splash done is honoured even while busy. Every other request only brings the window forward
// while busy. A start-scan request goes through the timer, with kStartScanTimerMs as its delay.
void CRegistryCleanerDlg::OnInstanceRequest(UINT message, WPARAM wParam)
{
    // Any process can post these: take only what the protocol defines.
    if (!IsAcceptedInstanceRequest(message, wParam)) {
        LogInfo(m_batch.get(), FormatText(L"Refused request %u with wParam %llu", message,
                                          static_cast<unsigned long long>(wParam)));
        return;
    }
    if (message == UM_SPLASH_DONE) {
        LogInfo(m_batch.get(), L"Request: splash done");
        ::ShowWindow(m_hwnd, SW_SHOWNORMAL);
        CloseSplashScreen();
        m_app.Splash = nullptr;
        return;
    }
    // While busy another page or a scan could undo what runs (a restore
    // during a repair): the request only brought the window forward.
    if (m_busy) {
        LogInfo(m_batch.get(), FormatText(L"Busy: request %u only brings the window forward", message));
        ::SetForegroundWindow(m_hwnd);
        return;
    }
    switch (message) {
    case UM_START_SCAN:
        LogInfo(m_batch.get(), L"Request: start scan");
        m_app.StartScanRequested = true;
        ::SetTimer(m_hwnd, kStartScanTimerId, kStartScanTimerMs, nullptr);
        break;
    case UM_SHOW_PAGE:
        LogInfo(m_batch.get(), FormatText(L"Request: show page %u", static_cast<unsigned>(wParam)));
        ShowPage(static_cast<int>(wParam));
        break;
    case UM_CHECK_UPDATES:
        LogInfo(m_batch.get(), L"Request: check updates");
        if (m_initialised && !m_seams.isUpdateDialogOpen())
            m_seams.runUpdateDialog(m_hwnd, UpdateDialogMode::Manual);
        break;
    }
}

// Does nothing while busy. When an update dialog is already open, it shows a message instead of a
// second dialog.
void CRegistryCleanerDlg::OnUpdateLink()
{
    if (m_busy)
        return;
    if (m_seams.isUpdateDialogOpen()) {
        MessageBox(GetText(L"NOUPDATESMSG"), MB_OK | MB_ICONINFORMATION);
        return;
    }
    m_seams.runUpdateDialog(m_hwnd, UpdateDialogMode::Manual);
}

// A failure to open, or an exception, is logged and not passed on.
void CRegistryCleanerDlg::OpenPage(std::wstring_view pageKey)
{
    LogInfo(m_batch.get(), L"Opening the brand page " + std::wstring(pageKey));
    try {
        if (!m_seams.openBrandPage(pageKey))
            LogInfo(m_batch.get(), L"The brand page was not opened");
    } catch (...) {
        LogCaughtException(m_batch.get(), L"OpenBrandPage");
    }
}

void CRegistryCleanerDlg::ShowAbout()
{
    // lnkAbout is disabled while busy; the system menu's entry may still
    // show the box, which changes nothing.
    m_seams.showAbout(m_hwnd);
}

// While busy, the locked page (the current page or one nested inside it) explains why, and the
// window stays open. Otherwise the scan is stopped and the selection saved before the dialog ends
// with IDOK.
void CRegistryCleanerDlg::OnClose()
{
    if (m_busy) {
        if (const ILockedPage* locked = LockedPageOf(&m_pages.Page(m_current)))
            MessageBox(locked->GetLockedMessage(), MB_OK | MB_ICONINFORMATION);
        LogInfo(m_batch.get(), L"Busy: the main window stays open");
        return;
    }
    LogInfo(m_batch.get(), L"Closing the main window");
    if (m_pages.scan.stop)
        m_pages.scan.stop();
    if (m_pages.scan.saveSelection)
        m_pages.scan.saveSelection();
    End(IDOK);
}

// Centres the big icon in the client area. For example, a 36-pixel-wide client and a 32-pixel icon
// give x = (36 - 32 + 1) / 2 = 2.
bool CRegistryCleanerDlg::PaintMinimised()
{
    if (!::IsIconic(m_hwnd))
        return false;
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hwnd, &paint);
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    const int width = ::GetSystemMetrics(SM_CXICON), height = ::GetSystemMetrics(SM_CYICON);
    if (m_bigIcon)
        ::DrawIconEx(dc, (client.right - width + 1) / 2, (client.bottom - height + 1) / 2, m_bigIcon.get(), width,
                     height, 0, nullptr, DI_NORMAL);
    ::EndPaint(m_hwnd, &paint);
    return true;
}

// Goes through the seam, so the message box can be replaced.
int CRegistryCleanerDlg::MessageBox(const std::wstring& text, UINT type)
{
    return m_seams.messageBox(m_hwnd, text, type);
}

// The MainWindow step registers the class, then runs the window modally on the stack; Run returns
// only when the window closes.
void InstallMainWindowHooks(CStartupHookTable& hooks)
{
    hooks.Set(StartupStep::Splash, [](CRegistryCleanerApp& app, std::wstring_view) { app.Splash = ShowSplashScreen(); });
    hooks.Set(StartupStep::MainWindow, [](CRegistryCleanerApp& app, std::wstring_view) {
        CRegistryCleanerDlg::RegisterWindowClass();
        CRegistryCleanerDlg window(app);
        window.Run();
    });
}
