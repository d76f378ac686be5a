// The main window in process: layouts and external link slots, navigation
// and links, the busy state, closing, the first show, requests of other
// instances, keyboard, the settings page, the about box and the splash.
#include "uicommon/LayoutCheck.h"
#include "uicommon/UiHarness.h"
#include "app/AppMessages.h"
#include "base/Text.h"
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include "dialogs/AboutDlgIds.h"
#include "dialogs/MainWindowIds.h"
#include "dialogs/SettingsButtonsPageIds.h"
#include "dialogs/SplashScreenDlgIds.h"
#include "ui/AboutDlg.h"
#include "ui/GeneralOptions.h"
#include "ui/HeaderOnlyPage.h"
#include "ui/RegistryCleanerDlg.h"
#include "ui/SettingsButtonsPage.h"
#include "ui/SplashScreenDlg.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <set>

using namespace uitest;

namespace {

// The window's own behaviour is tested over pages that show only their
// header; the pages have tests of their own.
CMainPageTable HeaderOnlyPages()
{
    using Size = CHeaderOnlyPage::Size;
    CMainPageTable table;
    // Each page sits at its MainPage value used as an index. The Settings sub-pages must stay in
    // the order general, ignore list, log details, scheduler, because the settings test expects
    // sub-page 0 to be the general one.
    auto set = [&](MainPage page, std::unique_ptr<CBaseTabPage> made) {
        table.pages[static_cast<size_t>(page)] = std::move(made);
    };
    set(MainPage::Overview, std::make_unique<CHeaderOnlyPage>(L"pgOverView", L"OV_HEAD", L"IMG_BKGND_OVERVIEW"));
    set(MainPage::Statistics, std::make_unique<CHeaderOnlyPage>(L"pgStatistics", L"ST_HEAD", L"IMG_BKGND_STATS"));
    set(MainPage::Restore, std::make_unique<CHeaderOnlyPage>(L"pgBackupRestore", L"RESTORE_HEAD",
                                                             L"IMG_BKGND_BACKUPRESTORE", L"IMG_LOGO_RESTORE"));
    set(MainPage::Utilities, std::make_unique<CHeaderOnlyPage>(L"pgUtilities", L"NAV_UTILITIES"));
    set(MainPage::RegistryScan, std::make_unique<CHeaderOnlyPage>(L"pgScan", L"RS_HEAD", L"IMG_BKGND_SCANOPTS",
                                                                  L"IMG_LOGO_SCANOPTS"));
    set(MainPage::Settings,
        std::make_unique<CSettingsButtonsPage>(CSettingsButtonsPage::SubPages{
            std::make_unique<CHeaderOnlyPage>(L"pgGeneralSettings", L"GS_HEAD", L"IMG_BKGND_GENSETTINGS",
                                              L"IMG_LOGO_SETTINGS", Size::SubPage),
            std::make_unique<CHeaderOnlyPage>(L"pgIgnoreList", L"IG_HEAD", L"IMG_BKGND_IGNORELIST",
                                              L"IMG_LOGO_IGNORELIST", Size::SubPage),
            std::make_unique<CHeaderOnlyPage>(L"pgLogDetails", L"LD_HEAD", L"IMG_BKGND_LOGDETAILS",
                                              L"IMG_LOGO_LOGDETAILS", Size::SubPage),
            std::make_unique<CHeaderOnlyPage>(L"pgScheduler", L"MS_HEAD", L"IMG_BKGND_SCHEDULE", L"IMG_LOGO_SCHEDULE",
                                              Size::SubPage),
        }));
    return table;
}


// The installation a user of the window sees; set before any text is formatted.
void SetTestInstallation()
{
    // The label tests expect "Ver " followed by this Version, and the settings key path belongs to
    // this test brand alone.
    CInstallation& installation = Installation();
    installation.ProgramName = L"Kelvane";
    installation.Version = L"4.2.0";
    installation.Brand = L"KelvaneMainWinTest";
    installation.SettingsKeyPath = L"SOFTWARE\\KelvaneMainWinTest\\KVREG\\";
}

// A page that refuses to be left while it works.
class LockedPage : public CHeaderOnlyPage, public ILockedPage {
public:
    // The window shows GetLockedMessage through its message box seam when it is asked to close
    // while this page is current and busy.
    LockedPage() : CHeaderOnlyPage(L"pgLocked", L"NAV_UTILITIES") {}
    std::wstring GetLockedMessage() const override { return L"Please wait until the work is done."; }
};

// Collects what the window's seams were asked to do. The first-show test resets it to empty before
// each case.
struct Recorded {
    std::vector<std::wstring> brandPages;
    std::vector<UpdateDialogMode> updates;
    std::vector<std::wstring> boxes;
    std::vector<std::wstring> scanCalls;
    int abouts = 0;
    bool updateDialogOpen = false;
};

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest()
    {
        SetTestInstallation();
        // An option that is absent from the map reads as false, so only AutoUpdates and StartScan
        // can be switched on.
        SetGeneralOptionSource([this](const IntSetting& option) -> std::optional<bool> {
            auto found = options.find(option.name);
            return found == options.end() ? std::optional<bool>(false) : std::optional<bool>(found->second);
        });
    }
    ~MainWindowTest() override
    {
        // The window goes first, while the option source still points at this fixture; clearing
        // the source afterwards leaves no global lambda that holds a dead this.
        window.reset();
        SetGeneralOptionSource({});
    }

    // Opens the window modeless in the layout with the number of external links.
    HWND Open(int layout, int externalLinks)
    {
        // The window reads both values when it is created, so they must be set before Create.
        app.Layout = layout;
        app.ExternalLinkCount = externalLinks;
        MainWindowSeams seams;
        // Each seam records its request instead of opening a browser page, a dialog or a message
        // box. openBrandPage reports success, and messageBox always answers IDOK.
        seams.openBrandPage = [this](std::wstring_view key) {
            record.brandPages.emplace_back(key);
            return true;
        };
        seams.runUpdateDialog = [this](HWND, UpdateDialogMode mode) { record.updates.push_back(mode); };
        seams.isUpdateDialogOpen = [this] { return record.updateDialogOpen; };
        seams.messageBox = [this](HWND, const std::wstring& text, UINT) {
            record.boxes.push_back(text);
            return IDOK;
        };
        // Unless a test sets realAbout, the about box is only counted, so it never opens a modal
        // loop that would block the test.
        if (!realAbout)
            seams.showAbout = [this](HWND) { ++record.abouts; };
        // Called by the window to build its pages. The four scan calls record their names in the
        // order of the ScanPageCalls fields: selection, default, save, stop.
        seams.makePages = [this] {
            CMainPageTable table = HeaderOnlyPages();
            if (lockedUtilities)
                table.pages[static_cast<size_t>(MainPage::Utilities)] = std::make_unique<LockedPage>();
            auto note = [this](const wchar_t* what) { return [this, what] { record.scanCalls.push_back(what); }; };
            table.scan = ScanPageCalls{note(L"selection"), note(L"default"), note(L"save"), note(L"stop")};
            return table;
        };
        // The class has to be registered before Create can make a window of it.
        CRegistryCleanerDlg::RegisterWindowClass();
        window = std::make_unique<CRegistryCleanerDlg>(app, std::move(seams));
        HWND hwnd = window->Create();
        // Only a non-fatal check is made here: the caller's ASSERT_TRUE on the returned null stops
        // the test.
        EXPECT_NE(hwnd, nullptr) << "error " << ::GetLastError();
        if (!hwnd)
            return nullptr;
        BringToFront(hwnd);
        // Lets the window handle its pending messages before the test inspects it.
        Pump(100);
        MoveAway();
        return hwnd;
    }

    HWND Item(int id) const { return Control(window->Handle(), id); }
    std::wstring Heading() const { return Text(Item(IDC_LBL_HEADING)); }
    // A page counts as shown only when the window reports it as current and its window is visible.
    // Either check alone could pass while the other page state is stale.
    bool PageShown(MainPage page) const
    {
        return window->CurrentPage() == page && IsVisible(window->Page(page).Handle());
    }

    CRegistryCleanerApp app;
    std::map<std::wstring, bool> options{{L"AutoUpdates", false}, {L"StartScan", false}};
    bool lockedUtilities = false;
    bool realAbout = false;
    Recorded record;
    std::unique_ptr<CRegistryCleanerDlg> window;
};

// A screenshot of the window, when it fits on the screen: the test display
// (1280 x 1024) cannot show the whole main window at 192 dpi.
void Shot(HWND hwnd, const wchar_t* control, const wchar_t* state)
{
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    // Compares the window rectangle with the primary screen size, so a window that runs off any
    // edge is skipped rather than captured in part.
    if (r.left < 0 || r.top < 0 || r.right > ::GetSystemMetrics(SM_CXSCREEN) ||
        r.bottom > ::GetSystemMetrics(SM_CYSCREEN))
        return;
    ExpectShot(CaptureClient(hwnd), L"mainwin", control, state);
}

const wchar_t* LayoutName(int layout)
{
    // Only layouts 0, 1 and 2 are passed in this file.
    static const wchar_t* names[] = {L"layout0", L"layout1", L"layout2"};
    return names[layout];
}

} // namespace

TEST_F(MainWindowTest, OnlyTheBrandsNumberOfExternalLinkSlotsIsShown)
{
    struct Case {
        int layout;
        int links;
        int slots; // slots the layout's template holds
    };
    // slots is 3, 5 or 7 for layouts 0, 1 and 2. For layout 1 with 4 links, slots 1 to 5 exist,
    // slot 5 is hidden, and slots 6 and 7 are not created.
    for (const Case& c : {Case{0, 0, 3}, Case{0, 3, 3}, Case{1, 4, 5}, Case{1, 5, 5}, Case{2, 6, 7}, Case{2, 7, 7}}) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << ", " << c.links << " links");
        HWND hwnd = Open(c.layout, c.links);
        ASSERT_TRUE(hwnd);
        for (int slot = 1; slot <= 7; ++slot) {
            const ExternalLinkSlot& ids = kExternalLinkSlots[slot - 1];
            HWND button = ::GetDlgItem(hwnd, ids.buttonId);
            HWND link = ::GetDlgItem(hwnd, ids.linkId);
            EXPECT_EQ(button != nullptr, slot <= c.slots) << "slot " << slot;
            // Layout 0 has buttons only; a text link exists only in layouts 1 and 2.
            EXPECT_EQ(link != nullptr, c.layout > 0 && slot <= c.slots) << "slot " << slot;
            const bool shown = slot <= c.links;
            if (button) {
                EXPECT_EQ(IsVisible(button), shown) << "button of slot " << slot;
            }
            if (link) {
                EXPECT_EQ(IsVisible(link), shown) << "link of slot " << slot;
                EXPECT_EQ(Text(link), GetText(FormatText(L"EXTERNAL_LINK%d", slot)));
            }
        }
        ExpectSoundLayout(hwnd);
        // A screenshot is taken only when every slot is in use, which gives one picture per
        // layout.
        if (c.links == c.slots)
            Shot(hwnd, L"window", LayoutName(c.layout));
        // The window is destroyed at the end of each case, so the next Open builds a fresh one in
        // the new layout.
        window.reset();
    }
}

TEST_F(MainWindowTest, EveryNavigationButtonAndLinkReachesItsPage)
{
    HWND hwnd = Open(2, 7);
    ASSERT_TRUE(hwnd);
    EXPECT_TRUE(PageShown(MainPage::Overview));
    EXPECT_EQ(Heading(), GetText(L"OV_HEAD"));
    // The window makes itself known through MainWindow() so that pages can reach it.
    EXPECT_EQ(MainWindow(), window.get()) << "registered for the pages";
    EXPECT_EQ(Text(Item(IDC_LBL_VERSION)), L"Ver 4.2.0");
    // The utilities button has to show NAV_UTILITIES rather than NAV_UTILITIES_V2.
    EXPECT_EQ(Text(Item(IDC_NAV_UTILITIES)), GetText(L"NAV_UTILITIES")) << "NoVersion2";

    struct Case {
        int id;
        MainPage page;
        const wchar_t* header;
        const wchar_t* shot;
    };
    // The settings button shows GS_HEAD because the settings page opens on its general sub-page.
    // The statistics link is not a navigation button, so no button is selected while statistics is
    // shown.
    const Case cases[] = {
        {IDC_NAV_REGSCAN, MainPage::RegistryScan, L"RS_HEAD", L"scan"},
        {IDC_NAV_RESTORE, MainPage::Restore, L"RESTORE_HEAD", L"restore"},
        {IDC_NAV_SETTINGS, MainPage::Settings, L"GS_HEAD", L"settings"},
        {IDC_NAV_UTILITIES, MainPage::Utilities, L"NAV_UTILITIES", L"utilities"},
        {IDC_LNK_STATISTICS, MainPage::Statistics, L"ST_HEAD", L"statistics"},
        {IDC_NAV_OVERVIEW, MainPage::Overview, L"OV_HEAD", L"overview"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "control " << c.id);
        MouseClick(Item(c.id));
        EXPECT_TRUE(PageShown(c.page));
        EXPECT_EQ(Heading(), GetText(c.header));
        for (int nav : {IDC_NAV_OVERVIEW, IDC_NAV_REGSCAN, IDC_NAV_RESTORE, IDC_NAV_SETTINGS, IDC_NAV_UTILITIES}) {
            auto* button = dynamic_cast<CTabSelectorBtn*>(CWindow::FromHandle(Item(nav)));
            ASSERT_TRUE(button);
            EXPECT_EQ(button->Selected(), nav == c.id) << "navigation button " << nav;
        }
        ExpectSoundLayout(hwnd);
        Shot(hwnd, L"page", c.shot);
    }

    // Pages asked for by number: 4 and unknown numbers change nothing.
    window->ShowPage(kPageRestore);
    EXPECT_TRUE(PageShown(MainPage::Restore));
    // Only page numbers the window knows switch pages; 4 and -1 leave Restore current.
    window->ShowPage(4);
    window->ShowPage(-1);
    EXPECT_TRUE(PageShown(MainPage::Restore));
    window->ShowStatisticsPage();
    EXPECT_TRUE(PageShown(MainPage::Statistics));
}

TEST_F(MainWindowTest, LinksOpenBrandPagesTheUpdateDialogAndTheAboutBox)
{
    HWND hwnd = Open(2, 7);
    ASSERT_TRUE(hwnd);
    Click(Item(IDC_LNK_HELP));
    Click(Item(IDC_LNK_CONTACT));
    // Each slot's button and link open the same brand page, so every key appears twice, in the
    // order of kExternalLinkSlots.
    for (const ExternalLinkSlot& slot : kExternalLinkSlots) {
        Click(Item(slot.buttonId));
        Click(Item(slot.linkId));
    }
    EXPECT_EQ(record.brandPages,
              (std::vector<std::wstring>{L"ONLINEHELP", L"CONTACTUS", L"TK_BAR02", L"TK_BAR02", L"TK_BAR03", L"TK_BAR03",
                                         L"TK_BAR01", L"TK_BAR01", L"TK_BAR05", L"TK_BAR05", L"TK_BAR09", L"TK_BAR09",
                                         L"TK_BAR08", L"TK_BAR08", L"TK_BAR04", L"TK_BAR04"}));

    Click(Item(IDC_LNK_UPDATE));
    EXPECT_EQ(record.updates, std::vector<UpdateDialogMode>{UpdateDialogMode::Manual});
    EXPECT_TRUE(record.boxes.empty());
    // While an update dialog is already open, the link shows NOUPDATESMSG instead of starting a
    // second dialog.
    record.updateDialogOpen = true;
    Click(Item(IDC_LNK_UPDATE));
    EXPECT_EQ(record.updates.size(), 1u) << "no second update dialog";
    EXPECT_EQ(record.boxes, std::vector<std::wstring>{GetText(L"NOUPDATESMSG")});

    Click(Item(IDC_LNK_ABOUT));
    EXPECT_EQ(record.abouts, 1);
    ::SendMessageW(hwnd, WM_SYSCOMMAND, 0x0010, 0);
    // The system menu command and the about link both go through the showAbout seam; the menu
    // entry's text is the ABOUT string.
    EXPECT_EQ(record.abouts, 2) << "the system menu's about entry";
    HMENU menu = ::GetSystemMenu(hwnd, FALSE);
    wchar_t entry[64]{};
    ::GetMenuStringW(menu, 0x0010, entry, 64, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(entry), GetText(L"ABOUT"));
}

TEST_F(MainWindowTest, BusyDisablesNavigationAndRefusesRequestsAndClosing)
{
    lockedUtilities = true;
    HWND hwnd = Open(0, 3);
    ASSERT_TRUE(hwnd);
    Click(Item(IDC_NAV_UTILITIES));
    ASSERT_TRUE(PageShown(MainPage::Utilities));
    window->SetBusy(true);
    EXPECT_TRUE(window->IsBusy());
    // Busy disables navigation and the links that change the window's state, but help, contact and
    // the external link buttons stay usable.
    for (int id : {IDC_NAV_OVERVIEW, IDC_NAV_REGSCAN, IDC_NAV_RESTORE, IDC_NAV_SETTINGS, IDC_NAV_UTILITIES,
                   IDC_LNK_STATISTICS, IDC_LNK_UPDATE, IDC_LNK_ABOUT})
        EXPECT_FALSE(IsEnabled(Item(id))) << "control " << id;
    for (int id : {IDC_LNK_HELP, IDC_LNK_CONTACT, IDC_EXT_BUTTON1})
        EXPECT_TRUE(IsEnabled(Item(id))) << "control " << id;
    Shot(hwnd, L"window", L"busy");

    // Other instances' requests only bring the window forward.
    ::PostMessageW(hwnd, UM_SHOW_PAGE, kPageRestore, 0);
    ::PostMessageW(hwnd, UM_START_SCAN, 0, 0);
    ::PostMessageW(hwnd, UM_CHECK_UPDATES, 0, 0);
    Pump(300);
    // Posted requests from other instances are dropped while the window is busy: the page stays,
    // and no scan or update call is made.
    EXPECT_TRUE(PageShown(MainPage::Utilities));
    EXPECT_TRUE(record.scanCalls.empty());
    EXPECT_TRUE(record.updates.empty());

    // Alt+F4 on the locked page: its message, and the window stays.
    BringToFront(hwnd);
    PressKey(VK_F4, kAlt);
    Pump(100);
    // Closing while the locked page is current shows that page's message and keeps the window.
    EXPECT_EQ(record.boxes, std::vector<std::wstring>{L"Please wait until the work is done."});
    ASSERT_TRUE(::IsWindow(hwnd));
    // Busy on a page that does not lock: no message, and the window still stays.
    window->ShowPage(kPageRestore);
    ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
    // On a page without a lock, closing while busy still does nothing, and no message is shown.
    EXPECT_EQ(record.boxes.size(), 1u);
    ASSERT_TRUE(::IsWindow(hwnd));

    window->SetBusy(false);
    for (int id : {IDC_NAV_OVERVIEW, IDC_LNK_STATISTICS, IDC_LNK_UPDATE, IDC_LNK_ABOUT})
        EXPECT_TRUE(IsEnabled(Item(id))) << "control " << id;
    ::PostMessageW(hwnd, UM_SHOW_PAGE, kPageSettings, 0);
    // Once the window is idle again, a posted page request is obeyed.
    Pump(50);
    EXPECT_TRUE(PageShown(MainPage::Settings));
}

TEST_F(MainWindowTest, IdleCloseStopsTheScanPageSavesItsSelectionAndEnds)
{
    HWND hwnd = Open(0, 3);
    ASSERT_TRUE(hwnd);
    // Enter and Escape never close the window.
    BringToFront(hwnd);
    // Enter, Escape and the IDOK and IDCANCEL commands are all swallowed, and they leave the scan
    // page untouched.
    PressKey(VK_RETURN);
    PressKey(VK_ESCAPE);
    ::SendMessageW(hwnd, WM_COMMAND, IDOK, 0);
    ::SendMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
    Pump(50);
    ASSERT_TRUE(::IsWindow(hwnd));
    EXPECT_TRUE(record.scanCalls.empty());

    ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
    Pump(50);
    EXPECT_FALSE(::IsWindow(hwnd));
    // An idle close stops the scan page before saving its selection, then destroys the window and
    // unregisters it.
    EXPECT_EQ(record.scanCalls, (std::vector<std::wstring>{L"stop", L"save"}));
    EXPECT_EQ(MainWindow(), nullptr) << "unregistered with the window";
}

TEST_F(MainWindowTest, FirstShowStartsTheRequestedScanTheUpdateCheckAndTheStartPage)
{
    struct Case {
        const char* name;
        bool startScanOption;
        bool scanRequested;
        bool autoUpdates;
        int startPage;
        MainPage shown;
        std::vector<std::wstring> scanCalls;
        size_t updates;
    };
    // "option t" is a scan requested by the application rather than by the option, here together
    // with automatic updates. Page 4 is not a known start page, so the window falls back to the
    // overview. An update check on first show always runs in Automatic mode.
    const Case cases[] = {
        {"plain", false, false, false, kPageOverview, MainPage::Overview, {}, 0},
        {"StartScan option", true, false, false, kPageOverview, MainPage::RegistryScan, {L"selection"}, 0},
        {"option t", false, true, true, kPageOverview, MainPage::RegistryScan, {L"selection"}, 1},
        {"page restore", false, false, true, kPageRestore, MainPage::Restore, {}, 1},
        {"page 4", false, false, false, 4, MainPage::Overview, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options[L"StartScan"] = c.startScanOption;
        options[L"AutoUpdates"] = c.autoUpdates;
        app.StartScanRequested = c.scanRequested;
        app.StartPage = c.startPage;
        record = {};
        ASSERT_TRUE(Open(0, 3));
        Pump(700); // the first-show timer too: it must not start a second scan
        EXPECT_TRUE(PageShown(c.shown));
        EXPECT_EQ(record.scanCalls, c.scanCalls);
        EXPECT_EQ(record.updates.size(), c.updates);
        if (c.updates) {
            EXPECT_EQ(record.updates[0], UpdateDialogMode::Automatic);
        }
        // The first show consumes the application's scan request, so a later show does not start
        // it again.
        EXPECT_FALSE(app.StartScanRequested);
        window.reset();
    }
}

TEST_F(MainWindowTest, InstanceRequestsSwitchPagesAndStartScansWhenIdle)
{
    HWND hwnd = Open(0, 3);
    ASSERT_TRUE(hwnd);
    ::PostMessageW(hwnd, UM_SHOW_PAGE, kPageRestore, 0);
    Pump(50);
    EXPECT_TRUE(PageShown(MainPage::Restore));
    // Each of these numbers is refused, and Restore stays current.
    for (WPARAM refused : {WPARAM{4}, WPARAM{7}, WPARAM{0x10002}}) {
        ::PostMessageW(hwnd, UM_SHOW_PAGE, refused, 0);
        Pump(50);
        EXPECT_TRUE(PageShown(MainPage::Restore)) << refused;
    }
    ::PostMessageW(hwnd, UM_START_SCAN, 0, 0);
    // The posted request is handled asynchronously, so the test waits for the first scan call
    // rather than pumping for a fixed time.
    EXPECT_TRUE(WaitUntil([&] { return !record.scanCalls.empty(); }));
    EXPECT_EQ(record.scanCalls, std::vector<std::wstring>{L"selection"});
    EXPECT_TRUE(PageShown(MainPage::RegistryScan));
    ::PostMessageW(hwnd, UM_CHECK_UPDATES, 0, 0);
    Pump(50);
    EXPECT_EQ(record.updates, std::vector<UpdateDialogMode>{UpdateDialogMode::Manual});

    // The overview's scan button.
    window->ShowPage(kPageOverview);
    // The default scan switches to the scan page itself and calls the default entry, not the
    // selection entry.
    window->StartDefaultScan();
    EXPECT_TRUE(PageShown(MainPage::RegistryScan));
    EXPECT_EQ(record.scanCalls.back(), L"default");
}

TEST_F(MainWindowTest, TabReachesEveryNavigationButtonAndLinkAndSpaceActivates)
{
    HWND hwnd = Open(1, 5);
    ASSERT_TRUE(hwnd);
    BringToFront(hwnd);
    ::SetFocus(Item(IDC_NAV_OVERVIEW));
    std::set<int> reached;
    // Sixty Tab presses are more than enough to go round every stop. Focus may rest on a child of
    // a page, so only controls whose root window is the main window count.
    for (int i = 0; i < 60; ++i) {
        HWND focus = ::GetFocus();
        if (focus && ::GetAncestor(focus, GA_ROOT) == hwnd)
            reached.insert(::GetDlgCtrlID(focus));
        PressKey(VK_TAB);
    }
    std::vector<int> wanted = {IDC_NAV_OVERVIEW, IDC_NAV_REGSCAN, IDC_NAV_RESTORE, IDC_NAV_SETTINGS,
                               IDC_NAV_UTILITIES, IDC_LNK_STATISTICS, IDC_LNK_UPDATE, IDC_LNK_HELP,
                               IDC_LNK_ABOUT, IDC_LNK_CONTACT};
    // With 5 links in layout 1, only the first five slots' text links are expected to take focus;
    // the slot buttons are not required.
    for (int slot = 0; slot < 5; ++slot)
        wanted.push_back(kExternalLinkSlots[slot].linkId);
    for (int id : wanted)
        EXPECT_TRUE(reached.count(id)) << "Tab never reached control " << id;

    ::SetFocus(Item(IDC_NAV_RESTORE));
    // Space on a focused navigation button switches pages just as a click does.
    PressKey(VK_SPACE);
    EXPECT_TRUE(PageShown(MainPage::Restore));
    ::SetFocus(Item(IDC_NAV_SETTINGS));
    Shot(hwnd, L"window", L"focus");
}

TEST_F(MainWindowTest, SettingsPageShowsTheSubPageOfEachTabAndItsHeader)
{
    HWND hwnd = Open(0, 3);
    ASSERT_TRUE(hwnd);
    Click(Item(IDC_NAV_SETTINGS));
    auto& settings = dynamic_cast<CSettingsButtonsPage&>(window->Page(MainPage::Settings));
    struct Case {
        int id;
        const wchar_t* header;
        const wchar_t* shot;
    };
    const Case cases[] = {{IDC_TAB_IGNORE_LIST, L"IG_HEAD", L"ignore"},
                          {IDC_TAB_LOG_DETAILS, L"LD_HEAD", L"logs"},
                          {IDC_TAB_SCHEDULER, L"MS_HEAD", L"schedule"},
                          {IDC_TAB_GENERAL_SETTINGS, L"GS_HEAD", L"general"}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        HWND tab = ::GetDlgItem(settings.Handle(), c.id);
        ASSERT_TRUE(tab);
        EXPECT_EQ(Text(tab), GetText(c.header));
        MouseClick(tab);
        // The cases start with the ignore list, so case i shows sub-page i + 1; the last case,
        // general, wraps round to sub-page 0.
        const size_t index = i == 3 ? 0 : i + 1;
        EXPECT_EQ(settings.CurrentPage(), &settings.SubPage(index));
        EXPECT_TRUE(IsVisible(settings.SubPage(index).Handle()));
        EXPECT_TRUE(settings.Tab(index).Selected());
        EXPECT_EQ(Heading(), GetText(c.header));
        RECT area = CControl(settings.SubPage(index).Handle()).RectInParent();
        // In the settings page's dialog units, the sub-page starts 26 units down, below the tab
        // row, and is 330 by 250 units.
        RECT expected{0, 26, 330, 250};
        ::MapDialogRect(settings.Handle(), &expected);
        EXPECT_TRUE(::EqualRect(&area, &expected)) << "the sub-page fills the area below the tabs";
        ExpectSoundLayout(hwnd);
        Shot(hwnd, L"settings", c.shot);
    }
    // The page area is the size every page is made for.
    RECT page = CControl(window->Page(MainPage::Settings).Handle()).RectInParent();
    RECT expected{144, 49, 144 + 330, 49 + 250};
    ::MapDialogRect(hwnd, &expected);
    // Only the size is compared: the page must be 330 by 250 dialog units of the main window
    // wherever it sits.
    EXPECT_EQ(page.right - page.left, expected.right - expected.left);
    EXPECT_EQ(page.bottom - page.top, expected.bottom - expected.top);
}

TEST_F(MainWindowTest, PageSwitchingKeepsTheNumberOfGdiObjects)
{
    HWND hwnd = Open(2, 7);
    ASSERT_TRUE(hwnd);
    // RDW_UPDATENOW paints every page synchronously after each switch, so drawing resources are
    // made and released within each cycle.
    auto cycle = [&] {
        for (int id : {IDC_NAV_REGSCAN, IDC_NAV_RESTORE, IDC_NAV_SETTINGS, IDC_NAV_UTILITIES, IDC_LNK_STATISTICS,
                       IDC_NAV_OVERVIEW}) {
            Click(Item(id));
            ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        }
        Pump(50);
    };
    cycle(); // pictures and fonts are made on first use
    // The count is taken only after the first cycle, so objects that are created once and then
    // kept are not counted as growth.
    const DWORD before = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    cycle();
    cycle();
    EXPECT_EQ(::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS), before);
}

TEST_F(MainWindowTest, MinimisedWindowKeepsItsIconAndComesBackOnRequest)
{
    HWND hwnd = Open(0, 3);
    ASSERT_TRUE(hwnd);
    EXPECT_TRUE(::SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
    EXPECT_TRUE(::SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0));
    // The drag icon answered while minimised is the same handle as the big window icon.
    EXPECT_EQ(::SendMessageW(hwnd, WM_QUERYDRAGICON, 0, 0), ::SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
    ::ShowWindow(hwnd, SW_MINIMIZE);
    Pump(100);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    ::UpdateWindow(hwnd); // the minimised painting must not fail
    ::ShowWindow(hwnd, SW_RESTORE);
    Pump(100);
    // After restoring, the page that was current before minimising is visible again.
    EXPECT_TRUE(IsVisible(window->Page(MainPage::Overview).Handle()));
}

TEST(AboutBox, ShowsVersionAndCopyrightAndClosesWithItsButtons)
{
    SetTestInstallation();
    // Both the OK command and the close button must end the box and destroy its window.
    for (int button : {IDOK, IDC_ABOUT_CLOSE}) {
        CAboutDlg about(nullptr);
        HWND hwnd = about.Create();
        ASSERT_TRUE(hwnd);
        ::ShowWindow(hwnd, SW_SHOW);
        BringToFront(hwnd);
        Pump(50);
        EXPECT_EQ(Text(Control(hwnd, IDC_ABOUT_VERSION)), L"Ver 4.2.0");
        const std::wstring copyright = Text(Control(hwnd, IDC_ABOUT_COPYRIGHT));
        EXPECT_NE(copyright.find(L"Kelvane"), std::wstring::npos) << "names the company";
        EXPECT_EQ(Text(Control(hwnd, IDC_ABOUT_CLOSE)), GetText(L"CLOSE"));
        ExpectSoundLayout(hwnd);
        if (button == IDOK)
            Shot(hwnd, L"about", L"shown");
        Click(Control(hwnd, button));
        EXPECT_FALSE(::IsWindow(hwnd));
    }
}

TEST_F(MainWindowTest, SplashShowsUntilTheMainWindowHasInitialised)
{
    app.Splash = ShowSplashScreen();
    ASSERT_TRUE(app.Splash);
    HWND splash = app.Splash;
    Pump(50);
    EXPECT_TRUE(IsVisible(splash));
    EXPECT_EQ(Text(Control(splash, IDC_SPLASH_COPYRIGHT)), GetText(L"COPYRIGHTS"));
    ExpectSoundLayout(splash);
    Shot(splash, L"splash", L"shown");
    // A second call returns the existing splash window instead of making another one.
    EXPECT_EQ(ShowSplashScreen(), splash) << "one splash at most";

    ASSERT_TRUE(Open(0, 3));
    // Opening the main window destroys the splash and clears both app.Splash and the splash window
    // handle.
    EXPECT_FALSE(::IsWindow(splash));
    EXPECT_EQ(app.Splash, nullptr);
    EXPECT_EQ(SplashScreenWindow(), nullptr);
}

namespace {
// Written by the timer callback inside the modal loop and read by the test after the loop returns.
HWND g_aboutSeen = nullptr;
bool g_ownerDisabled = false;
// Runs inside the about box's modal loop: notes the box and closes it.
void CALLBACK CloseAboutBox(HWND main, UINT, UINT_PTR id, DWORD)
{
    HWND popup = ::GetLastActivePopup(main);
    // Until the box is up, the last active popup is the main window itself. The callback then
    // returns with the timer still running, so it tries again on the next tick.
    if (popup == main || !::IsWindowVisible(popup))
        return;
    ::KillTimer(main, id);
    g_aboutSeen = popup;
    // A disabled owner shows that the box runs modally over the main window.
    g_ownerDisabled = !::IsWindowEnabled(main);
    ::SendMessageW(::GetDlgItem(popup, IDC_ABOUT_CLOSE), BM_CLICK, 0, 0);
}
} // namespace

TEST_F(MainWindowTest, AboutLinkRunsTheAboutBoxOverTheWindow)
{
    realAbout = true;
    HWND hwnd = Open(0, 3);
    ASSERT_TRUE(hwnd);
    g_aboutSeen = nullptr;
    ::SetTimer(hwnd, 0x4A11, 200, CloseAboutBox);
    // Click returns only after the modal loop ends, and by then the timer has seen the box and
    // closed it.
    Click(Item(IDC_LNK_ABOUT));
    ASSERT_TRUE(g_aboutSeen) << "no about box";
    EXPECT_TRUE(g_ownerDisabled) << "the box is modal to the main window";
    EXPECT_FALSE(::IsWindow(g_aboutSeen));
    EXPECT_TRUE(IsEnabled(hwnd));
    ::SetTimer(hwnd, 0x4A11, 200, CloseAboutBox);
    g_aboutSeen = nullptr;
    ::SendMessageW(hwnd, WM_SYSCOMMAND, 0x0010, 0);
    // The timer is armed again before the system command because the first box killed it.
    EXPECT_TRUE(g_aboutSeen) << "the system menu's entry";
    EXPECT_TRUE(::IsWindow(hwnd));
}

TEST(MainWindowTexts, EveryKeyTheWindowsShowIsInTheBuiltInTable)
{
    SetTestInstallation();
    // A missing key would show as |KEY| on screen.
    for (const wchar_t* key :
         {L"NAV_OVERVIEW", L"NAV_REGISTRYSCAN", L"NAV_RESTORE", L"NAV_SETTINGS", L"NAV_UTILITIES", L"NAV_UTILITIES_V2",
          L"ST_HEAD", L"SMRTUPDATES", L"HELP", L"ABOUT", L"CONTACT", L"VERSION", L"NAVIGATIONTOOL", L"EXTERNAL_LINK1",
          L"EXTERNAL_LINK2", L"EXTERNAL_LINK3", L"EXTERNAL_LINK4", L"EXTERNAL_LINK5", L"EXTERNAL_LINK6",
          L"EXTERNAL_LINK7", L"NOUPDATESMSG", L"COPYRIGHTS", L"CLOSE", L"OK", L"OV_HEAD", L"RS_HEAD", L"RESTORE_HEAD",
          L"GS_HEAD", L"IG_HEAD", L"LD_HEAD", L"MS_HEAD"}) {
        const std::wstring text = GetText(key);
        // The key is narrowed one character at a time for the failure message, which works for
        // these ASCII keys.
        EXPECT_FALSE(text.empty() || text.front() == L'|') << "missing " << std::string(key, key + wcslen(key));
    }
}
