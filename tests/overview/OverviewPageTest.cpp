// The overview page in its real template: the last-scan texts and the health
// rating before any scan, after a scan and after its repair, as days pass;
// the scan button; the quick tips from the data folder and their links.
#include "PageFixture.h"
#include "ui/Label.h"
#include "ui/OverViewPage.h"
#include "ui/XHTMLStatic.h"
#include "app/HealthStatus.h"
#include "app/SuiteBinding.h"
#include "base/Clock.h"
#include "common/FixedClock.h"
#include "config/LocalizationKelvane.h"
#include "logs/Statistics.h"
#include "suite/FakeSuite.h"
#include "dialogs/OverViewPageIds.h"

using namespace uitest;

namespace {

// Looks the control up by id and casts its window object to CLabel; a control that is missing or
// of another class throws runtime_error naming the id, so the test fails with that message instead
// of dereferencing null.
CLabel& LabelOf(HWND page, int id)
{
    auto* label = dynamic_cast<CLabel*>(CWindow::FromHandle(Control(page, id)));
    if (!label)
        throw std::runtime_error("no label " + std::to_string(id));
    return *label;
}

// The theme style a label is attached under (the last part of its location).
std::wstring StyleOf(HWND page, int id)
{
    const auto& parts = LabelOf(page, id).AttachedLocation().Components();
    return parts.empty() ? std::wstring() : parts.back().name;
}

std::wstring Count(const wchar_t* textId, int count)
{
    return GetText(textId, {{L"NUM_ERRS", count}});
}

// A clock source for SetClockForTesting: the fixed clock moved to day 6, one day after the day 5
// that the expected last-scan time text shows. Only wDay changes.
SYSTEMTIME NextDay()
{
    SYSTEMTIME t = FixedClock();
    t.wDay = 6;
    return t;
}

// Day 26 is 21 days after day 5, the count that the OV_DAYSAGO text is expected to carry.
SYSTEMTIME ThreeWeeksLater()
{
    SYSTEMTIME t = FixedClock();
    t.wDay = 26;
    return t;
}

// Text and URL go into the XML unescaped, so callers can pass markup or entity references that
// reach the parser exactly as written.
std::string TipFile(const std::string& text, const std::string& url)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tips><Tip><Text>" + text + "</Text><URL>" + url +
           "</URL></Tip></Tips>\n";
}

// Records what the tip area would open.
class OpenedLinks {
public:
    // While the object lives, link opening goes to a lambda that records each URL and reports
    // success without starting anything. The lambda captures this, so links may be opened only
    // during the object's lifetime.
    OpenedLinks()
    {
        m_previous = CXHTMLStatic::SetShellOpener([this](HWND, const std::wstring& url) {
            opened.push_back(url);
            return true;
        });
    }
    // Restores the opener saved at construction, so later tests see the opener that was set
    // before.
    ~OpenedLinks() { CXHTMLStatic::SetShellOpener(m_previous); }
    std::vector<std::wstring> opened;

private:
    CXHTMLStatic::ShellOpener m_previous;
};

// Each test gets a fresh COverViewPage. m_other is a blank page that tests switch to and back
// from, so m_page is shown again and its texts follow the current clock and statistics.
class OverviewPageTest : public PageTest {
protected:
    HWND Page() const { return m_page.Handle(); }
    std::wstring TextOf(int id) const { return Text(Control(Page(), id)); }
    // Tip downloading is switched off before Show, so the tips come from a file already written to
    // the data folder, if there is one.
    void ShowWithoutDownload()
    {
        m_page.SetDownloadTips(false);
        Show(m_page);
    }

    COverViewPage m_page;
    CBaseTabPage m_other{IDD_OVTEST_BLANK, L"pgOther"};
};

} // namespace

TEST_F(OverviewPageTest, BeforeAnyScanNothingIsRated)
{
    ShowWithoutDownload();
    EXPECT_EQ(m_page.GetHeaderText(), GetText(L"OV_HEAD"));
    EXPECT_EQ(TextOf(IDC_OV_LASTSCANTEXT), GetText(L"OV_LASTREGSCAN"));
    EXPECT_EQ(TextOf(IDC_OV_LASTSCANDAYS), GetText(L"OV_NOSCAN"));
    EXPECT_EQ(StyleOf(Page(), IDC_OV_LASTSCANDAYS), L"StatusUnknown");
    EXPECT_EQ(TextOf(IDC_OV_LASTSCANTIME), L"");
    EXPECT_EQ(TextOf(IDC_OV_ERRORSFOUND), Count(L"OV_FOUNDTODATE", 0));
    EXPECT_EQ(TextOf(IDC_OV_ERRORSFIXED), Count(L"OV_FIXEDTODATE", 0));
    EXPECT_EQ(m_page.ShownStatus(), kHealthUnknown);
    EXPECT_EQ(TextOf(IDC_OV_STATUSTEXT), GetText(L"UNKNOWN"));
    EXPECT_EQ(LabelOf(Page(), IDC_OV_STATUSTEXT).TextColor(), RGB(134, 134, 134));
    EXPECT_TRUE(IsVisible(Control(Page(), IDC_OV_STATUSPICTURE)));
    EXPECT_EQ(TextOf(IDC_OV_SCANNOW), GetText(L"STARTSCAN"));
    // No tip file: no tip area.
    EXPECT_FALSE(m_page.TipsLoaded());
    EXPECT_FALSE(IsVisible(Control(Page(), IDC_OV_QUICKTIP)));
    EXPECT_FALSE(IsVisible(Control(Page(), IDC_OV_QUICKTIPHEADING)));
    ExpectSoundLayout();
    ExpectShot(CaptureClient(m_host.Handle()), L"overview", L"overview", L"noscan");
}

TEST_F(OverviewPageTest, AfterAScanAndItsRepairAsTheDaysPass)
{
    // The fixed clock is set before the scan is recorded, so the scan carries the time that the
    // last-scan time text is expected to show.
    SetClockForTesting(&FixedClock);
    RecordScanStart();
    ScanOutcome scan;
    // Every category but file paths is ticked; the 8 startup and 40 uninstall problems make the 48
    // found to date expected below.
    scan.selectedMask = kAllCategoriesMask & ~(1u << REGPROBLEM_FILE_PATH);
    scan.problemCounts[REGPROBLEM_STARTUP] = 8;
    scan.problemCounts[REGPROBLEM_UNINSTALL] = 40;
    RecordScanDone(scan);
    ShowWithoutDownload();

    EXPECT_EQ(TextOf(IDC_OV_LASTSCANDAYS), GetText(L"OV_TODAY"));
    EXPECT_EQ(StyleOf(Page(), IDC_OV_LASTSCANDAYS), L"StatusGood");
    EXPECT_EQ(LabelOf(Page(), IDC_OV_LASTSCANDAYS).TextColor(), RGB(245, 10, 10));
    EXPECT_EQ(TextOf(IDC_OV_LASTSCANTIME), L"05 Mar 2013, 14:07:09");
    EXPECT_EQ(TextOf(IDC_OV_ERRORSFOUND), Count(L"OV_FOUNDTODATE", 48));
    EXPECT_EQ(TextOf(IDC_OV_ERRORSFIXED), Count(L"OV_FIXEDTODATE", 0));
    EXPECT_EQ(m_page.ShownStatus(), kHealthPoor);
    EXPECT_EQ(TextOf(IDC_OV_STATUSTEXT), GetText(L"LOW"));
    EXPECT_EQ(StyleOf(Page(), IDC_OV_STATUSTEXT), L"StatusPoor");
    EXPECT_EQ(LabelOf(Page(), IDC_OV_STATUSTEXT).TextColor(), RGB(222, 62, 11));
    ExpectSoundLayout();
    ExpectShot(CaptureClient(m_host.Handle()), L"overview", L"overview", L"scanned");

    // One startup item left unticked; the main window refreshes the page.
    RepairOutcome repair;
    // 7 + 40 = 47 fixed, the count expected below; the failed startup item adds nothing to it.
    repair.fixed[REGPROBLEM_STARTUP] = 7;
    repair.failed[REGPROBLEM_STARTUP] = 1;
    repair.fixed[REGPROBLEM_UNINSTALL] = 40;
    RecordRepairDone(repair);
    // Refresh rereads the counters the repair wrote, which gives the 47 fixed below.
    m_page.Refresh();
    EXPECT_EQ(TextOf(IDC_OV_ERRORSFIXED), Count(L"OV_FIXEDTODATE", 47));
    EXPECT_EQ(m_page.ShownStatus(), kHealthVeryGood);
    EXPECT_EQ(TextOf(IDC_OV_STATUSTEXT), GetText(L"VERYGOOD"));
    EXPECT_EQ(StyleOf(Page(), IDC_OV_STATUSTEXT), L"StatusVeryGood");
    ExpectShot(CaptureClient(m_host.Handle()), L"overview", L"overview", L"repaired");

    // Shown again the next day, and three weeks later (the rating is stale by then).
    m_holder->AddPage(m_other, RECT{0, 0, 10, 10});
    // The clock is changed before the switch so that the reshown page sees the new day.
    SetClockForTesting(&NextDay);
    m_holder->ShowPage(m_other);
    m_holder->ShowPage(m_page);
    EXPECT_EQ(TextOf(IDC_OV_LASTSCANDAYS), GetText(L"YESTERDAY"));
    EXPECT_EQ(LabelOf(Page(), IDC_OV_LASTSCANDAYS).TextColor(), RGB(0, 128, 0));
    EXPECT_EQ(StyleOf(Page(), IDC_OV_LASTSCANDAYS), L"StatusFair");
    EXPECT_EQ(m_page.ShownStatus(), kHealthVeryGood);
    SetClockForTesting(&ThreeWeeksLater);
    m_holder->ShowPage(m_other);
    m_holder->ShowPage(m_page);
    Pump(30);
    EXPECT_EQ(TextOf(IDC_OV_LASTSCANDAYS), GetText(L"OV_DAYSAGO", {{L"NUM_DAYS", 21}}));
    EXPECT_EQ(StyleOf(Page(), IDC_OV_LASTSCANDAYS), L"StatusPoor");
    // Twenty-one days on, the rating turns unknown while the found count keeps its 48: staleness
    // affects the rating, not the counters.
    EXPECT_EQ(m_page.ShownStatus(), kHealthUnknown);
    EXPECT_EQ(TextOf(IDC_OV_ERRORSFOUND), Count(L"OV_FOUNDTODATE", 48));
    ExpectSoundLayout();
    ExpectShot(CaptureClient(m_host.Handle()), L"overview", L"overview", L"stale");

    // Cleared statistics: no scan to rate until the next one.
    ClearStatistics();
    m_page.Refresh();
    EXPECT_EQ(m_page.ShownStatus(), kHealthUnknown);
    EXPECT_EQ(TextOf(IDC_OV_ERRORSFOUND), Count(L"OV_FOUNDTODATE", 0));
}

TEST_F(OverviewPageTest, ScanButtonStartsTheDefaultScanUnlessBusy)
{
    ShowWithoutDownload();
    Click(Control(Page(), IDC_OV_SCANNOW));
    EXPECT_EQ(m_main.scansStarted, 1);
    m_main.busy = true;
    Click(Control(Page(), IDC_OV_SCANNOW));
    EXPECT_EQ(m_main.scansStarted, 1);
}

TEST_F(OverviewPageTest, KeyboardReachesTheScanButtonAndTheTipLink)
{
    // The tip file is written before the page is shown, so the tip area is visible and can take
    // focus.
    WriteDataFile(L"TipofDay_EN.xml", TipFile("Keep a backup.", "https://tips.example.com/backup"));
    OpenedLinks links;
    ShowWithoutDownload();
    HWND scan = Control(Page(), IDC_OV_SCANNOW);
    HWND tip = Control(Page(), IDC_OV_QUICKTIP);
    ::SetFocus(scan);
    Pump();
    // Space on the focused button starts one scan. Tab then reaches the tip, and a second Tab
    // wraps back to the button, so these two are the page's only tab stops.
    PressKey(VK_SPACE);
    EXPECT_EQ(m_main.scansStarted, 1);
    PressKey(VK_TAB);
    EXPECT_EQ(::GetFocus(), tip);
    ExpectShot(CaptureClient(m_host.Handle()), L"overview", L"overview", L"tipfocused");
    PressKey(VK_RETURN);
    // Enter on the focused tip follows its link through the recording opener exactly once.
    EXPECT_EQ(links.opened, std::vector<std::wstring>{L"https://tips.example.com/backup"});
    PressKey(VK_TAB);
    EXPECT_EQ(::GetFocus(), scan);
    PressKey(VK_RETURN);
    EXPECT_EQ(m_main.scansStarted, 2);
}

// A link is appended only for http or https, matched without regard to case, or for GOTO: with a
// name after it. Any URL holding a quote, < or > is dropped so it cannot leave the href value, and
// the tip's own markup passes through unchanged.
TEST(QuickTipMarkup, OnlyLinksThatMayBeFollowedAndStayInsideTheirAttribute)
{
    const std::wstring linked = L"<br><br><b><font color=\"blue\"><a href=\"";
    const struct {
        const wchar_t* url;
        bool link;
    } cases[] = {
        {L"https://tips.example.com/1", true},
        {L"http://tips.example.com/1?a=1&b=2", true},
        {L"HTTPS://TIPS.EXAMPLE.COM/", true},
        {L"GOTO:TK_BAR05", true},
        {L"", false},
        {L"file:///C:/Windows/win.ini", false},
        {L"C:\\Windows\\notepad.exe", false},
        {L"javascript:alert(1)", false},
        {L"mailto:someone@example.com", false},
        {L"https://tips.example.com/\" onclick=\"x", false},
        {L"https://tips.example.com/<b>", false},
        {L"https://tips.example.com/>", false},
        {L"GOTO:", false},
    };
    for (const auto& c : cases) {
        const std::wstring markup = QuickTipMarkup({L"Tip <b>text</b>.", c.url}, L"Read more");
        if (c.link)
            EXPECT_EQ(markup, L"Tip <b>text</b>." + linked + c.url + L"\">Read more</a></font></b>") << c.url;
        else
            EXPECT_EQ(markup, L"Tip <b>text</b>.") << c.url;
    }
}

// The tip URL's %Lang% and %PID% become the language EN and the partner 7 set in the fixture.
// GOTO: links go to the bound FakeSuite, which logs the brand page request, and other links open
// nothing at all.
TEST_F(OverviewPageTest, TipLinksOpenOnlyWebPagesAndBrandPages)
{
    OpenedLinks links;
    FakeSuite fake;
    CScopedSuiteBinding binding(fake.Binding());
    const struct {
        const char* url;
        const wchar_t* opened;      // by the shell
        const wchar_t* brandPage;   // through the suite library
    } cases[] = {
        {"https://tips.example.com/%Lang%/%PID%", L"https://tips.example.com/EN/7", nullptr},
        {"GOTO:TK_BAR05", nullptr, L"EN|KVREG|7|TK_BAR05"},
        {"file:///C:/Windows/win.ini", nullptr, nullptr},
        {"https://tips.example.com/&quot;&gt;&lt;a href=&quot;file:x", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        links.opened.clear();
        fake.log.opened.clear();
        WriteDataFile(L"TipofDay_EN.xml", TipFile("Tidy up.", c.url));
        // Each case gets a new page and holder, so each reads the tip file just written; both are
        // destroyed when the loop body ends.
        COverViewPage page;
        CTabPageHolder holder(m_host);
        page.SetDownloadTips(false);
        Show(page, &holder);
        HWND tip = Control(page.Handle(), IDC_OV_QUICKTIP);
        ASSERT_TRUE(IsVisible(tip));
        ::SetFocus(tip);
        Pump();
        PressKey(VK_RETURN);
        std::vector<std::wstring> expectOpened, expectBrand;
        if (c.opened)
            expectOpened = {c.opened};
        if (c.brandPage)
            expectBrand = {c.brandPage};
        EXPECT_EQ(links.opened, expectOpened);
        EXPECT_EQ(fake.log.opened, expectBrand);
        // When nothing was opened, no link was added, so the markup is the tip text alone.
        if (!c.opened && !c.brandPage)
            EXPECT_EQ(page.TipMarkup(), L"Tidy up.");
    }
}

TEST_F(OverviewPageTest, AnUnreadableTipFileHidesTheTipArea)
{
    // A truncated document, one with no Tip element, an empty file, and one whose DTD declares an
    // entity: none of them loads any tips.
    for (const char* content : {"<Tips><Tip><Text>cut off", "<Tips><Note>no tip here</Note></Tips>", "",
                                "<!DOCTYPE Tips [<!ENTITY x \"y\">]><Tips><Tip><Text>&x;</Text></Tip></Tips>"}) {
        SCOPED_TRACE(content);
        WriteDataFile(L"TipofDay_EN.xml", content);
        COverViewPage page;
        CTabPageHolder holder(m_host);
        page.SetDownloadTips(false);
        Show(page, &holder);
        EXPECT_FALSE(page.TipsLoaded());
        EXPECT_FALSE(IsVisible(Control(page.Handle(), IDC_OV_QUICKTIP)));
    }
}
