// The scanning page following real scans of the test scanners: live
// counts and labels under the timer, stop, the end of a scan, the busy
// state and the way on to the results.
#include "ScanPagesFixture.h"
#include "config/LocalizationKelvane.h"
#include "config/Settings.h"
#include "logs/Statistics.h"
#include "scan/ScanCategoryTable.h"
#include "dialogs/RegScanButtonsPageIds.h"
#include "dialogs/RegScanningPageIds.h"

using namespace uitest;

namespace scanpages {
namespace {

using ScanningPageTest = ScanPagesTest;

// Builds the label shown after a count is known, for example "Name (60)".
std::wstring Counted(const std::wstring& name, int count)
{
    return name + L" (" + std::to_wstring(count) + L")";
}

TEST(AbbreviateRootNameTest, ShortensTheFourRootsSpelledExactly)
{
    // Only the four roots in upper case at the very start are shortened; lower case,
    // HKEY_CURRENT_CONFIG, a root inside a path and the empty string are left as they are, and a
    // bare "HKEY_USERS" becomes "HKU".
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes", L"HKLM\\SOFTWARE\\Classes"},
        {L"HKEY_CURRENT_USER\\Software", L"HKCU\\Software"},
        {L"HKEY_USERS\\.DEFAULT", L"HKU\\.DEFAULT"},
        {L"HKEY_CLASSES_ROOT\\CLSID", L"HKCR\\CLSID"},
        {L"hkey_current_user\\Software", L"hkey_current_user\\Software"},
        {L"HKEY_CURRENT_CONFIG\\System", L"HKEY_CURRENT_CONFIG\\System"},
        {L"C:\\Windows\\HKEY_USERS", L"C:\\Windows\\HKEY_USERS"},
        {L"HKEY_USERS", L"HKU"},
        {L"", L""},
    };
    for (const auto& [location, shown] : cases)
        EXPECT_EQ(AbbreviateRootName(location), shown) << location;
}

TEST_F(ScanningPageTest, TimerShowsLiveCountsLabelsAndTheLocation)
{
    // 60 items of 25 ms take about 1.5 s, leaving the timer time to show live counts; each item is
    // reported.
    behaviour[1] = {.items = 60, .sleepPerItem = 25, .reportEveryItem = true,
                    .location = L"HKEY_CURRENT_USER\\Software"};
    // The location in lower case is used to check that the scanned-item label does not shorten it.
    behaviour[3] = {.items = 40, .sleepPerItem = 25, .location = L"hkey_current_user\\Software"};
    SetCategorySelected(5, false);
    ShowScanPage();
    Click(OptionsItem(IDC_BTN_SCANNOW));
    // Checked straight after the click with no wait, so the scan must already be marked as running
    // when Start returns.
    ASSERT_TRUE(Scanning().IsScanning());
    EXPECT_EQ(Page().Holder().CurrentPage(), &Scanning());
    EXPECT_TRUE(m_main.busy);
    EXPECT_EQ(Page().GetLockedMessage(), GetText(L"SCANNINGINFO"));
    for (int id : {IDC_BTN_SCAN_STATUS, IDC_BTN_RESULTS})
        EXPECT_FALSE(IsEnabled(Control(Page().Handle(), id))) << id;
    EXPECT_FALSE(IsEnabled(OptionsItem(IDC_BTN_SCANNOW)));

    // Category 1 reports while it runs: the timer, not its end, shows it.
    ASSERT_TRUE(WaitUntil([&] { return Scanning().LiveCounts()[1] >= 3 && Scanning().IsScanning(); }, 5000));
    ASSERT_TRUE(WaitUntil([&] { return Text(ScanningItem(IDC_LBL_SCANITEM)) == L"HKCU\\Software"; }, 2000));
    const std::wstring label = Text(ScanningItem(IDC_LBL_SCANCATEGORY0 + 1));
    // rfind with position 0 is a prefix test: the label starts with the name and " (", whatever
    // count follows.
    EXPECT_EQ(label.rfind(CategoryName(1) + L" (", 0), 0u) << label;
    EXPECT_EQ(Scanning().CategoryStyle(1), std::wstring(L"StatusPoor"));
    EXPECT_EQ(Scanning().StatusPicture(1), L"IMG_SCANICON_ERRORS");
    EXPECT_EQ(Scanning().CategoryLabel(1).TextColor(), RGB(195, 10, 10));
    EXPECT_EQ(Scanning().LiveCounts()[5], -1) << "not part of the scan";
    EXPECT_EQ(Scanning().LiveCounts()[7], -1);
    EXPECT_EQ(Scanning().LiveCounts()[14], 0) << "part of the scan, not reached";
    EXPECT_EQ(Scanning().CategoryStyle(14), std::wstring(L"StatusNotYetTested"));
    EXPECT_EQ(Scanning().CategoryStyle(5), std::wstring(L"StatusUnknown"));
    EXPECT_EQ(Scanning().CategoryPicture(5), CategoryPictureName(5, false));
    EXPECT_EQ(Scanning().CategoryPicture(14), CategoryPictureName(14, true));
    EXPECT_TRUE(Scanning().Animation().Playing());
    CheckShown(L"scanning", L"running");

    // A second start (another instance asking) leaves the running scan be.
    CNewRegScan* running = CurrentScan();
    // A start while a scan is running keeps the same scan object, and the serial stays at 1.
    Page().StartDefaultScan();
    EXPECT_EQ(CurrentScan(), running);
    EXPECT_TRUE(Scanning().IsScanning());
    EXPECT_TRUE(m_main.busy);
    EXPECT_EQ(Scanning().ScanSerial(), 1u);

    // The same root spelled in lower case is shown as it is.
    ASSERT_TRUE(WaitUntil([&] { return Text(ScanningItem(IDC_LBL_SCANITEM)) == L"hkey_current_user\\Software"; },
                          5000));
    ASSERT_TRUE(WaitForScanEnd());
    // At the end, each scanned category's label shows its final count: 60 for category 1, and 0
    // for category 3, which reported nothing.
    EXPECT_EQ(Text(ScanningItem(IDC_LBL_SCANCATEGORY0 + 1)), Counted(CategoryName(1), 60));
    EXPECT_EQ(Text(ScanningItem(IDC_LBL_SCANCATEGORY0 + 3)), Counted(CategoryName(3), 0));
    EXPECT_EQ(Scanning().StatusPicture(3), L"IMG_SCANICON_GOOD");
    EXPECT_EQ(Scanning().LiveCounts()[1], 60);
    EXPECT_EQ(Text(ScanningItem(IDC_LBL_RS_ERRORSFOUND)), GetText(L"RS_IENTRIES", {{L"NUM_ERRS", 60}}));
    // A category left out of the scan shows its bare name, with no count.
    EXPECT_EQ(Text(ScanningItem(IDC_LBL_SCANCATEGORY0 + 5)), CategoryName(5)) << "skipped: no count";
}

TEST_F(ScanningPageTest, ScanWithProblemsEndsOnTheScanningPageWithTheWayOn)
{
    // Category 0 reports three problems; category 12 throws on its first item and reports nothing.
    behaviour[0] = {.items = 3, .reportEveryItem = true};
    behaviour[12] = {.items = 4, .throwInPerformTest = true};
    ShowScanPage();
    RunScanFromOptions();

    EXPECT_EQ(Scanning().ScanStatusText(), GetText(L"SCANCOMPLETED"));
    EXPECT_EQ(Text(ScanningItem(IDC_LBL_CATEGORY)), GetText(L"SCANCOMPLETED"));
    // The summary counts the three problems of category 0.
    EXPECT_EQ(Text(ScanningItem(IDC_LBL_COMPLETEDERRORSFOUND)), GetText(L"RS_OVERMSG", {{L"NUM_ERRS", 3}}));
    EXPECT_TRUE(IsVisible(ScanningItem(IDC_LBL_COMPLETEDERRORSFOUND)));
    EXPECT_TRUE(IsVisible(ScanningItem(IDC_LBL_CLICKNEXT)));
    EXPECT_EQ(Text(ScanningItem(IDC_LBL_CLICKNEXT)), GetText(L"RS_OVERMSGNEXT"));
    EXPECT_FALSE(IsVisible(ScanningItem(IDC_LBL_SCANITEM)));
    EXPECT_FALSE(IsVisible(ScanningItem(IDC_BTN_STOPSCAN)));
    EXPECT_TRUE(IsVisible(ScanningItem(IDC_BTN_NEXT)));
    EXPECT_TRUE(IsVisible(ScanningItem(IDC_BTN_BACK)));
    EXPECT_FALSE(Scanning().Animation().Playing());
    EXPECT_FALSE(IsVisible(Scanning().Animation().Handle()));
    EXPECT_EQ(Scanning().ScanSerial(), 1u);
    EXPECT_EQ(Scanning().StatusPicture(12), L"IMG_SCANICON_GOOD") << "a scanner that throws still ends";
    EXPECT_EQ(Page().Holder().CurrentPage(), &Scanning()) << "AutoRepair is off";
    EXPECT_TRUE(IsVisible(Page().ScanStatusTab().Handle()));
    EXPECT_TRUE(IsVisible(Page().ResultsTab().Handle()));
    EXPECT_TRUE(IsEnabled(Page().ResultsTab().Handle()));
    EXPECT_TRUE(IsEnabled(OptionsItem(IDC_BTN_SCANNOW)));
    EXPECT_FALSE(m_main.busy);
    // Busy is set exactly once at the start and cleared exactly once at the end.
    EXPECT_EQ(m_main.busyCalls, (std::vector<bool>{true, false}));
    // The scan asked the main window only for the registry scan page, and only once.
    EXPECT_EQ(m_main.pagesShown, std::vector<int>{kPageRegistryScan});
    EXPECT_EQ(m_main.overviewRefreshes, 1);
    // The "errs" setting holds the total number of problems found.
    EXPECT_EQ(ReadSettingInt(HKEY_LOCAL_MACHINE, L"errs", -9), 3);
    // Three COM problems weigh 300: a good rating while the scan is live.
    EXPECT_EQ(Scanning().HealthPicture(), L"IMG_PCSTATUSSMALL_GOOD");
    // Totals per category: 3 for category 0, 0 for category 1, which ran but found nothing, and -1
    // for file/path, which is not scanned.
    EXPECT_EQ(ReadTotalCounter(0), 3);
    EXPECT_EQ(ReadTotalCounter(1), 0);
    EXPECT_EQ(ReadTotalCounter(REGPROBLEM_FILE_PATH), -1);
    CheckShown(L"scanning", L"done-found");

    // Next leads to the results, the status tab returns to the scanning page, and Back goes to the
    // options.
    Click(ScanningItem(IDC_BTN_NEXT));
    EXPECT_EQ(Page().Holder().CurrentPage(), &Page().ResultsPage());
    EXPECT_TRUE(Page().ResultsTab().Selected());
    CheckShown(L"results-slot", L"shown");
    Click(Page().ScanStatusTab().Handle());
    EXPECT_EQ(Page().Holder().CurrentPage(), &Scanning());
    Click(ScanningItem(IDC_BTN_BACK));
    EXPECT_EQ(Page().Holder().CurrentPage(), &Options());

    // Leaving and coming back: the result tabs stay while the scan has
    // problems; the options page is shown.
    m_main.ShowPage(kPageOverview);
    Page().ShowScanningPage();
    m_main.ShowPage(kPageRegistryScan);
    EXPECT_EQ(Page().Holder().CurrentPage(), &Options());
    EXPECT_TRUE(IsVisible(Page().ResultsTab().Handle()));
    // Once the scan is released it has no problems to show, so coming back hides both result tabs.
    ReleaseCurrentScan();
    m_main.ShowPage(kPageOverview);
    m_main.ShowPage(kPageRegistryScan);
    EXPECT_FALSE(IsVisible(Page().ResultsTab().Handle()));
    EXPECT_FALSE(IsVisible(Page().ScanStatusTab().Handle()));
}

TEST_F(ScanningPageTest, ScanFindingNothingHidesTheTabsAndAutoRepairStaysIdle)
{
    // Five items with no reports, so the scan finds nothing.
    behaviour[4] = {.items = 5};
    SetOption(Setting::AutoRepair, true);
    ShowScanPage();
    RunScanFromOptions();
    EXPECT_EQ(Text(ScanningItem(IDC_LBL_COMPLETEDERRORSFOUND)), GetText(L"RS_OVERMSG", {{L"NUM_ERRS", 0}}));
    EXPECT_FALSE(IsVisible(ScanningItem(IDC_LBL_CLICKNEXT)));
    EXPECT_FALSE(IsVisible(ScanningItem(IDC_BTN_NEXT)));
    EXPECT_TRUE(IsVisible(ScanningItem(IDC_BTN_BACK)));
    EXPECT_FALSE(IsVisible(Page().ScanStatusTab().Handle()));
    EXPECT_FALSE(IsVisible(Page().ResultsTab().Handle()));
    // With nothing found, AutoRepair does not move to the results; the scanning page stays.
    EXPECT_EQ(Page().Holder().CurrentPage(), &Scanning());
    EXPECT_FALSE(m_main.busy);
    // The stored total is 0.
    EXPECT_EQ(ReadSettingInt(HKEY_LOCAL_MACHINE, L"errs", -9), 0);
    CheckShown(L"scanning", L"done-nothing");
}

TEST_F(ScanningPageTest, AutoRepairOpensTheResultsAsSoonAsProblemsWereFound)
{
    // Two reports are enough for AutoRepair to open the results page on its own at the end of the
    // scan.
    behaviour[6] = {.items = 2, .reportEveryItem = true};
    SetOption(Setting::AutoRepair, true);
    ShowScanPage();
    RunScanFromOptions();
    EXPECT_EQ(Page().Holder().CurrentPage(), &Page().ResultsPage());
    EXPECT_TRUE(IsVisible(Page().ResultsTab().Handle()));
    EXPECT_FALSE(m_main.busy);
}

TEST_F(ScanningPageTest, StopDuringCategoryFourLeavesTheRestUntestedAndComplementsTheStatistics)
{
    for (int c = 0; c < 4; ++c)
        behaviour[c] = {.items = 1, .reportEveryItem = true};
    // 400 items of 10 ms take about four seconds, so the stop arrives while category 4 is still
    // running.
    behaviour[4] = {.items = 400, .sleepPerItem = 10, .reportEveryItem = true};
    ShowScanPage();
    Click(OptionsItem(IDC_BTN_SCANNOW));
    // Waits until category 4 has reported at least twice, so the stop falls inside that category.
    ASSERT_TRUE(WaitUntil([&] { return Scanning().LiveCounts()[4] >= 2; }, 8000));
    EXPECT_EQ(Text(ScanningItem(IDC_LBL_CATEGORY)), GetText(L"RS_CATEGORY", {{L"CATEGORY_TXT", CategoryName(4)}}));
    EXPECT_EQ(Scanning().CategoryStyle(4), std::wstring(L"StatusPoor"));
    {
        // Yes answers the stop question, which the answer records as its only text.
        MessageBoxAnswer answer(IDYES);
        Click(ScanningItem(IDC_BTN_STOPSCAN));
        ASSERT_EQ(answer.Texts().size(), 1u);
        EXPECT_EQ(answer.Texts()[0], GetText(L"RS_ABORTMSG"));
    }
    ASSERT_TRUE(WaitForScanEnd());
    const int found = CurrentScan()->Scanner(4)->GetProblemCount();
    // Fewer than 400 problems shows the stop cut category 4 short.
    EXPECT_LT(found, 400);
    EXPECT_EQ(Text(ScanningItem(IDC_LBL_CATEGORY)), GetText(L"ABORT"));
    EXPECT_EQ(Scanning().ScanStatusText(), GetText(L"ABORT"));
    for (int c = 5; c < kProblemCategoryCount; ++c) {
        // The categories after 4 were never reached: they are not yet tested, except file/path,
        // which was never part of the scan and stays unknown.
        const std::wstring expected = c == REGPROBLEM_FILE_PATH ? L"StatusUnknown" : L"StatusNotYetTested";
        EXPECT_EQ(Scanning().CategoryStyle(c), expected) << c;
    }
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(ReadTotalCounter(c), 1) << c;
    // A stopped category's total is stored as the bitwise complement of its count: found = 7 gives
    // ~7 = -8, and categories never reached hold ~0 = -1.
    EXPECT_EQ(ReadTotalCounter(4), ~found);
    for (int c = 5; c < kProblemCategoryCount; ++c)
        EXPECT_EQ(ReadTotalCounter(c), ~0) << c;
    // Categories 0 to 3 report one problem each, so the total is 4 plus what category 4 found
    // before the stop.
    EXPECT_EQ(ReadSettingInt(HKEY_LOCAL_MACHINE, L"errs", -9), 4 + found);
    EXPECT_EQ(Scanning().HealthPicture(), L"IMG_PCSTATUSSMALL_UNKNOWN") << "a stopped scan rates nothing";
    EXPECT_FALSE(m_main.busy);
    CheckShown(L"scanning", L"stopped");
}

TEST_F(ScanningPageTest, YesAfterTheScanEndedChangesNothing)
{
    behaviour[2] = {.items = 30, .sleepPerItem = 10, .reportEveryItem = true};
    ShowScanPage();
    Click(OptionsItem(IDC_BTN_SCANNOW));
    {
        // The question stays open until the scan is over.
        MessageBoxAnswer answer(IDYES, [&] { return !Scanning().IsScanning(); });
        Click(ScanningItem(IDC_BTN_STOPSCAN));
        EXPECT_EQ(answer.Texts().size(), 1u);
    }
    EXPECT_FALSE(Scanning().IsScanning());
    // The cancel flag was never set: the scan ends as completed with all 30 problems counted.
    EXPECT_FALSE(CurrentScan()->StateFlags() & CNewRegScan::ScanCancel);
    EXPECT_EQ(Scanning().ScanStatusText(), GetText(L"SCANCOMPLETED"));
    EXPECT_EQ(ReadTotalCounter(2), 30);
    EXPECT_TRUE(IsVisible(ScanningItem(IDC_BTN_NEXT)));
    EXPECT_FALSE(IsVisible(ScanningItem(IDC_BTN_STOPSCAN)));
}

TEST_F(ScanningPageTest, MinimiseOnScanMinimisesTheWindowUntilTheScanEnds)
{
    behaviour[8] = {.items = 20, .sleepPerItem = 20};
    SetOption(Setting::MinimizeOnScan, true);
    ShowScanPage();
    Click(OptionsItem(IDC_BTN_SCANNOW));
    // The window is minimised as soon as Start is clicked and restored once the scan ends.
    EXPECT_TRUE(::IsIconic(m_main.window));
    ASSERT_TRUE(WaitForScanEnd());
    EXPECT_FALSE(::IsIconic(m_main.window));

    SetOption(Setting::MinimizeOnScan, false);
    Page().ShowOptionsPage();
    Click(OptionsItem(IDC_BTN_SCANNOW));
    // With the option off, Start does not minimise the window.
    EXPECT_FALSE(::IsIconic(m_main.window));
    ASSERT_TRUE(WaitForScanEnd());
}

TEST_F(ScanningPageTest, DefaultScanTakesEveryCategoryButFilePathsWhateverTheBoxesSay)
{
    SetCategorySelected(3, false);
    ShowScanPage();
    m_main.ShowPage(kPageOverview);
    Page().StartDefaultScan();
    EXPECT_EQ(m_main.holder->CurrentPage(), &Page());
    ASSERT_TRUE(WaitForScanEnd());
    // Bit c of the state flags is set for each category in the scan; every bit is set except
    // REGPROBLEM_FILE_PATH's, even though box 3 is unticked.
    const uint32_t flags = CurrentScan()->StateFlags();
    for (int c = 0; c < kProblemCategoryCount; ++c)
        EXPECT_EQ((flags >> c) & 1, c == REGPROBLEM_FILE_PATH ? 0u : 1u) << c;
    EXPECT_FALSE(Options().IsTicked(3)) << "the boxes are not touched";

    // A second scan is a new scan for the results page.
    Page().StartDefaultScan();
    ASSERT_TRUE(WaitForScanEnd());
    // Each start counts as a new scan: the serial goes from 1 to 2.
    EXPECT_EQ(Scanning().ScanSerial(), 2u);
}

// Tab to a box, Space ticks it; Tab to Start, Space starts; Space on Next
// opens the results.
TEST_F(ScanningPageTest, KeyboardAloneChoosesScansAndGoesOn)
{
    // Category 10 reports twice, so the scan ends with problems and Next is shown.
    behaviour[10] = {.items = 2, .reportEveryItem = true};
    SetCategorySelected(10, false);
    ShowScanPage();
    BringToFront(m_main.window);
    ::SetFocus(Options().CategoryBox(0));
    Pump(20);
    // One Tab at a time: each press is waited for, so none is still on
    // its way when the focus arrives.
    auto tabTo = [&](HWND target) {
        // Stops after 40 presses, so a target that can never take the focus fails the ASSERT
        // instead of looping without end.
        for (int i = 0; i < 40 && ::GetFocus() != target; ++i) {
            HWND before = ::GetFocus();
            PressKey(VK_TAB);
            WaitUntil([&] { return ::GetFocus() != before; }, 1000);
        }
        return ::GetFocus() == target;
    };
    ASSERT_TRUE(tabTo(Options().CategoryBox(10)));
    PressKey(VK_SPACE);
    EXPECT_TRUE(WaitUntil([&] { return Options().IsTicked(10); }, 1000));
    ASSERT_TRUE(tabTo(OptionsItem(IDC_BTN_SCANNOW)));
    CheckShown(L"options", L"keyboard-start");
    PressKey(VK_SPACE);
    ASSERT_TRUE(WaitForScanEnd());
    // When the scan ends, the focus is on Next, so Space alone opens the results.
    EXPECT_EQ(::GetFocus(), ScanningItem(IDC_BTN_NEXT));
    PressKey(VK_SPACE);
    EXPECT_TRUE(WaitUntil([&] { return Page().Holder().CurrentPage() == &Page().ResultsPage(); }, 1000));
}

} // namespace
} // namespace scanpages
