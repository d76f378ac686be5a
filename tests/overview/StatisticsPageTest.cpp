// The statistics page over counters written as a scan and a repair write
// them: a scan stopped in the middle, a repair that left unticked problems,
// Clear, OK back to the overview, and being shown again.
#include "PageFixture.h"
#include "ui/Label.h"
#include "ui/StatisticsPage.h"
#include "app/HealthStatus.h"
#include "base/Clock.h"
#include "common/FixedClock.h"
#include "config/LocalizationKelvane.h"
#include "config/Settings.h"
#include "logs/Statistics.h"
#include "scan/ScanCategoryTable.h"
#include "dialogs/StatisticsPageIds.h"

using namespace uitest;

namespace {

// The fixed clock is set after the base SetUp; the base TearDown resets it.
class StatisticsPageTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        SetClockForTesting(&FixedClock);
    }
    HWND Page() const { return m_page.Handle(); }
    std::wstring TextOf(int id) const { return Text(Control(Page(), id)); }
    // Found, fixed and failed of a category's row.
    std::vector<std::wstring> Row(int category) const
    {
        // Each column's controls have consecutive ids by category, so category c's found cell is
        // IDC_ST_FOUND_FIRST + c.
        return {TextOf(IDC_ST_FOUND_FIRST + category), TextOf(IDC_ST_FIXED_FIRST + category),
                TextOf(IDC_ST_FAILED_FIRST + category)};
    }

    // A scan of every category but 7 stopped while it scanned help files
    // (category 5): 4 COM entries, 2 uninstall entries, 3 help files so far.
    static void RecordStoppedScan()
    {
        RecordScanStart();
        ScanOutcome scan;
        scan.selectedMask = kAllCategoriesMask & ~(1u << REGPROBLEM_FILE_PATH);
        scan.problemCounts[REGPROBLEM_COM] = 4;
        scan.problemCounts[REGPROBLEM_UNINSTALL] = 2;
        scan.problemCounts[REGPROBLEM_HELP_FILE] = 3;
        // Categories that the stopped scan never reached keep their count of 0, as the startup row
        // below checks.
        scan.stopCategory = REGPROBLEM_HELP_FILE;
        RecordScanDone(scan);
    }

    CStatisticsPage m_page;
    CBaseTabPage m_other{IDD_OVTEST_BLANK, L"pgOther"};
};

using Cells = std::vector<std::wstring>;

} // namespace

TEST_F(StatisticsPageTest, FourteenRowsWithTheirHeadingsAndNames)
{
    Show(m_page);
    EXPECT_EQ(m_page.GetHeaderText(), GetText(L"ST_HEAD"));
    EXPECT_EQ(TextOf(IDC_ST_HEADING_ERRORS), GetText(L"ST_ERRORS"));
    EXPECT_EQ(TextOf(IDC_ST_HEADING_CLEANED), GetText(L"ST_CLEANED"));
    EXPECT_EQ(TextOf(IDC_ST_HEADING_IGNORED), GetText(L"ST_FAILED"));
    EXPECT_EQ(TextOf(IDC_ST_HEALTHHEADING), GetText(L"OV_SYSHEALTH"));
    EXPECT_EQ(TextOf(IDC_ST_CLEAR), GetText(L"ST_CLEARSTATISTICS"));
    EXPECT_EQ(TextOf(IDC_ST_OK), GetText(L"OK"));
    int rows = 0;
    // Every category but file paths has a name control; with that one skipped, the loop must count
    // 14 rows.
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        HWND name = ::GetDlgItem(Page(), IDC_ST_NAME_FIRST + c);
        if (c == REGPROBLEM_FILE_PATH) {
            EXPECT_EQ(name, nullptr);
            continue;
        }
        ++rows;
        // Each name is the localized text of its category's key from the scan category table.
        EXPECT_EQ(Text(name), GetText(ScanCategoryStatic(c).LocalizationKey)) << c;
    }
    EXPECT_EQ(rows, 14);
    // Nothing recorded yet.
    EXPECT_EQ(Row(REGPROBLEM_COM), (Cells{L"0", L"0", L"0"}));
    EXPECT_EQ(TextOf(IDC_ST_TOTALFOUND), GetText(L"ST_ERRORSFOUND", {{L"NUM_ERRS", 0}}));
    EXPECT_EQ(m_page.ShownStatus(), kHealthUnknown);
    EXPECT_EQ(TextOf(IDC_ST_HEALTHTEXT), GetText(L"UNKNOWN"));
    ExpectSoundLayout();
    ExpectShot(CaptureClient(m_host.Handle()), L"overview", L"statistics", L"empty");
}

TEST_F(StatisticsPageTest, AStoppedScanThenARepairWithUntickedProblemsThenClear)
{
    RecordStoppedScan();
    Show(m_page);
    EXPECT_EQ(Row(REGPROBLEM_COM), (Cells{L"4", L"0", L"0"}));
    EXPECT_EQ(Row(REGPROBLEM_UNINSTALL), (Cells{L"2", L"0", L"0"}));
    EXPECT_EQ(Row(REGPROBLEM_HELP_FILE), (Cells{L"3", L"0", L"0"})) << "the count found before the stop";
    EXPECT_EQ(Row(REGPROBLEM_STARTUP), (Cells{L"0", L"0", L"0"})) << "never reached";
    // 4 + 2 + 3 = 9 found in all.
    EXPECT_EQ(TextOf(IDC_ST_TOTALFOUND), GetText(L"ST_ERRORSFOUND", {{L"NUM_ERRS", 9}}));
    EXPECT_EQ(TextOf(IDC_ST_TOTALFIXED), GetText(L"ST_ERRORSCLEANED", {{L"NUM_ERRS", 0}}));
    EXPECT_EQ(m_page.ShownStatus(), kHealthUnknown) << "an unfinished scan rates nothing";
    ExpectSoundLayout();
    ExpectShot(CaptureClient(m_host.Handle()), L"overview", L"statistics", L"stopped");

    // The repair: one COM entry left unticked, one uninstall entry failed.
    RepairOutcome repair;
    // Fixed 3 + 1 + 3 = 7 is the cleaned total expected below; the failed counts fill the third
    // column of each row.
    repair.fixed[REGPROBLEM_COM] = 3;
    repair.failed[REGPROBLEM_COM] = 1;
    repair.fixed[REGPROBLEM_UNINSTALL] = 1;
    repair.failed[REGPROBLEM_UNINSTALL] = 1;
    repair.fixed[REGPROBLEM_HELP_FILE] = 3;
    RecordRepairDone(repair);
    // Shown again after another page: read afresh.
    m_holder->AddPage(m_other, RECT{0, 0, 10, 10});
    m_holder->ShowPage(m_other);
    m_holder->ShowPage(m_page);
    // Lets the reshown page finish its pending messages before the cells are read.
    Pump(30);
    EXPECT_EQ(Row(REGPROBLEM_COM), (Cells{L"4", L"3", L"1"}));
    EXPECT_EQ(Row(REGPROBLEM_UNINSTALL), (Cells{L"2", L"1", L"1"}));
    EXPECT_EQ(Row(REGPROBLEM_HELP_FILE), (Cells{L"3", L"3", L"0"}));
    EXPECT_EQ(TextOf(IDC_ST_TOTALFIXED), GetText(L"ST_ERRORSCLEANED", {{L"NUM_ERRS", 7}}));
    ExpectShot(CaptureClient(m_host.Handle()), L"overview", L"statistics", L"repaired");

    Click(Control(Page(), IDC_ST_CLEAR));
    // The "errs" machine value reads -1 rather than the default 0, so Clear wrote it.
    EXPECT_EQ(ReadSettingInt(HKEY_LOCAL_MACHINE, L"errs", 0), -1);
    EXPECT_EQ(Row(REGPROBLEM_COM), (Cells{L"0", L"0", L"0"}));
    EXPECT_EQ(Row(REGPROBLEM_HELP_FILE), (Cells{L"0", L"0", L"0"}));
    EXPECT_EQ(TextOf(IDC_ST_TOTALFOUND), GetText(L"ST_ERRORSFOUND", {{L"NUM_ERRS", 0}}));
    EXPECT_EQ(TextOf(IDC_ST_TOTALFIXED), GetText(L"ST_ERRORSCLEANED", {{L"NUM_ERRS", 0}}));
    EXPECT_EQ(m_page.ShownStatus(), kHealthUnknown);
    // ComputeHealthStatus also gives unknown, so Clear reset the stored data and not only what the
    // page shows.
    EXPECT_EQ(ComputeHealthStatus(), kHealthUnknown);
    ExpectShot(CaptureClient(m_host.Handle()), L"overview", L"statistics", L"cleared");
}

TEST_F(StatisticsPageTest, AFinishedScanIsRatedWithTheSmallPicture)
{
    RecordScanStart();
    ScanOutcome scan;
    // All categories are ticked and no stop category is set, unlike RecordStoppedScan, so the scan
    // counts as finished and gets a rating.
    scan.selectedMask = kAllCategoriesMask;
    scan.problemCounts[REGPROBLEM_FILE_ASSOC] = 70; // score 350
    RecordScanDone(scan);
    Show(m_page);
    EXPECT_EQ(m_page.ShownStatus(), kHealthFair);
    EXPECT_EQ(TextOf(IDC_ST_HEALTHTEXT), GetText(L"FAIR"));
    auto* text = dynamic_cast<CLabel*>(CWindow::FromHandle(Control(Page(), IDC_ST_HEALTHTEXT)));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->TextColor(), RGB(234, 183, 0));
    EXPECT_EQ(text->AttachedLocation().Components().back().name, L"StatusFair");
    EXPECT_TRUE(IsVisible(Control(Page(), IDC_ST_HEALTHPICTURE)));
    ExpectSoundLayout();
    ExpectShot(CaptureClient(m_host.Handle()), L"overview", L"statistics", L"fair");
}

TEST_F(StatisticsPageTest, ByKeyboardClearAndBackToTheOverview)
{
    RecordStoppedScan();
    Show(m_page);
    HWND clear = Control(Page(), IDC_ST_CLEAR);
    HWND ok = Control(Page(), IDC_ST_OK);
    ::SetFocus(clear);
    Pump();
    ASSERT_EQ(::GetFocus(), clear);
    // Space activates the focused Clear button; the screenshot is taken while focus is still on
    // it.
    PressKey(VK_SPACE);
    ExpectShot(CaptureClient(m_host.Handle()), L"overview", L"statistics", L"clearfocused");
    EXPECT_EQ(ReadSettingInt(HKEY_LOCAL_MACHINE, L"errs", 0), -1);
    PressKey(VK_TAB);
    EXPECT_EQ(::GetFocus(), ok);
    PressKey(VK_RETURN);
    EXPECT_EQ(m_main.pagesShown, std::vector<int>{kPageOverview});
    PressKey(VK_TAB);
    EXPECT_EQ(::GetFocus(), clear) << "the two buttons are the page's only stops";
    // A mouse click on OK records the same request a second time.
    Click(ok);
    EXPECT_EQ(m_main.pagesShown, (std::vector<int>{kPageOverview, kPageOverview}));
}
