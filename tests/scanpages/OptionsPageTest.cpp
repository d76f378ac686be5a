// The scan options page: boxes from the category table, labels and
// pictures that follow them, select all, saving, and Start.
#include "ScanPagesFixture.h"
#include "app/HealthStatus.h"
#include "config/LocalizationKelvane.h"
#include "config/Settings.h"
#include "scan/ScanCategoryTable.h"
#include "dialogs/RegOptionsPageIds.h"
#include "dialogs/RegScanButtonsPageIds.h"

using namespace uitest;

namespace scanpages {
namespace {

using OptionsPageTest = ScanPagesTest;

TEST_F(OptionsPageTest, BoxesFollowTheCategoryTableAndPicturesFollowTheBoxes)
{
    // Set in the table before the page is made, so the page reads these ticks when it is created.
    SetCategorySelected(2, false);
    SetCategorySelected(9, false);
    ShowScanPage();
    EXPECT_EQ(Page().Holder().CurrentPage(), &Options());
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        SCOPED_TRACE(c);
        // SetUp selects every category except REGPROBLEM_FILE_PATH, and this test unticks 2 and 9;
        // those three start unticked.
        const bool expected = c != 2 && c != 9 && c != REGPROBLEM_FILE_PATH;
        EXPECT_EQ(Options().IsTicked(c), expected);
        EXPECT_EQ(Options().CategoryPicture(c), CategoryPictureName(c, expected));
        EXPECT_EQ(Text(OptionsItem(IDC_LBL_CATEGORY0 + c)), CategoryName(c));
        // The file/path category keeps its box and label, but both are hidden.
        EXPECT_EQ(IsVisible(Options().CategoryBox(c)), c != REGPROBLEM_FILE_PATH);
        EXPECT_EQ(IsVisible(OptionsItem(IDC_LBL_CATEGORY0 + c)), c != REGPROBLEM_FILE_PATH);
    }
    // The picture of an unticked box has the "_DISABLED" suffix.
    EXPECT_EQ(Options().CategoryPicture(2), L"IMG_SCAN_ICON_FONT_DISABLED");
    // No scan recorded yet.
    EXPECT_EQ(Text(OptionsItem(IDC_STATIC_LASTSCANNED)), GetText(L"OV_NOSCAN"));
    EXPECT_EQ(Text(OptionsItem(IDC_LBL_OP_ERRORSFOUND)), GetText(L"OP_FOUND", {{L"NUM_ERRS", 0}}));
    // With no scan recorded, the time label holds a single space rather than being empty.
    EXPECT_EQ(Text(OptionsItem(IDC_LBL_SCANNEDTIME)), L" ");
    EXPECT_FALSE(IsChecked(OptionsItem(IDC_CHK_SELECTALL)));
    // Every tab button is hidden before any scan.
    for (int id : {IDC_BTN_SCAN_OPTS, IDC_BTN_SCAN_STATUS, IDC_BTN_RESULTS})
        EXPECT_FALSE(IsVisible(Control(Page().Handle(), id))) << id;
    CheckShown(L"options", L"two-unticked");

    // A label click toggles its box; the picture and select-all follow.
    MouseClick(OptionsItem(IDC_LBL_CATEGORY0 + 2));
    EXPECT_TRUE(Options().IsTicked(2));
    EXPECT_EQ(Options().CategoryPicture(2), L"IMG_SCAN_ICON_FONT");
    EXPECT_FALSE(IsChecked(OptionsItem(IDC_CHK_SELECTALL)));
    // Ticking 9 leaves every visible box ticked, which checks select-all even though the hidden
    // file/path box is still unticked.
    Click(Options().CategoryBox(9));
    EXPECT_TRUE(Options().IsTicked(9));
    EXPECT_TRUE(IsChecked(OptionsItem(IDC_CHK_SELECTALL))) << "every box but file/path references is ticked";
    // Unticking any visible box clears select-all again, and that box's picture switches to the
    // disabled one.
    Click(Options().CategoryBox(0));
    EXPECT_FALSE(IsChecked(OptionsItem(IDC_CHK_SELECTALL)));
    EXPECT_EQ(Options().CategoryPicture(0), L"IMG_SCAN_ICON_ACTIVEX_DISABLED");
}

TEST_F(OptionsPageTest, SelectAllTicksTheHiddenCategoryButSavesItAsNotChosen)
{
    SetCategorySelected(3, false);
    ShowScanPage();
    ASSERT_FALSE(Options().IsTicked(REGPROBLEM_FILE_PATH));

    // Select-all also ticks the hidden file/path box, as the loop over every category shows.
    Click(OptionsItem(IDC_CHK_SELECTALL));
    for (int c = 0; c < kProblemCategoryCount; ++c)
        EXPECT_TRUE(Options().IsTicked(c)) << c;
    // Saving still writes 0 for file/path and 1 for the rest; the default of -5 shows whether a
    // setting was written at all.
    Options().SaveCategorySelection();
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        const int expected = c == REGPROBLEM_FILE_PATH ? 0 : 1;
        EXPECT_EQ(ReadSettingInt(HKEY_LOCAL_MACHINE, ScanCategoryTable()[c].DefaultName.c_str(), -5), expected) << c;
        EXPECT_EQ(ScanCategoryTable()[c].Selected, expected) << c;
    }
    // The selection the page hands on leaves file/path out, whatever its box shows.
    EXPECT_FALSE(Options().Selection()[REGPROBLEM_FILE_PATH]);

    // The select-all label toggles the box first, then every box follows.
    MouseClick(OptionsItem(IDC_LBL_SELECTALL));
    EXPECT_FALSE(IsChecked(OptionsItem(IDC_CHK_SELECTALL)));
    for (int c = 0; c < kProblemCategoryCount; ++c)
        EXPECT_FALSE(Options().IsTicked(c)) << c;
    CheckShown(L"options", L"none-ticked");
    // Saving through the buttons page also stores the boxes: category 4, now unticked, is read
    // back as 0.
    Page().SaveCategorySelection();
    EXPECT_EQ(ReadSettingInt(HKEY_LOCAL_MACHINE, ScanCategoryTable()[4].DefaultName.c_str(), -5), 0);
}

TEST_F(OptionsPageTest, LabelTurnsBoldUnderTheMouseAndWhileItsBoxHasTheFocus)
{
    ShowScanPage();
    CLabel& label = Options().CategoryLabel(5);
    EXPECT_FALSE(label.IsBold());
    Hover(OptionsItem(IDC_LBL_CATEGORY0 + 5));
    // Bold comes from hover handling that arrives through window messages, so it is waited for
    // rather than checked at once.
    EXPECT_TRUE(WaitUntil([&] { return label.IsBold(); }));
    CheckShown(L"options", L"label-hover");
    MoveAway();
    EXPECT_TRUE(WaitUntil([&] { return !label.IsBold(); }));

    ::SetFocus(Options().CategoryBox(5));
    // Lets the focus messages be handled before the label is checked.
    Pump(20);
    EXPECT_TRUE(label.IsBold()) << "the box has no text of its own: its label shows the focus";
    ::SetFocus(Options().CategoryBox(6));
    Pump(20);
    EXPECT_FALSE(label.IsBold());
    EXPECT_TRUE(Options().CategoryLabel(6).IsBold());
}

TEST_F(OptionsPageTest, StartWithNothingTickedWarnsAndKeepsThePreviousScan)
{
    // Category 1 reports both of its items, so the previous scan holds two problems.
    behaviour[1] = {.items = 2, .reportEveryItem = true};
    ShowScanPage();
    RunScanFromOptions();
    CNewRegScan* previous = CurrentScan();
    ASSERT_NE(previous, nullptr);
    ASSERT_EQ(previous->GetTotalProblemCount(), 2);
    // Kept to show that the refused Start does not begin a new scan.
    const unsigned serial = Scanning().ScanSerial();
    Page().ShowOptionsPage();

    ASSERT_TRUE(IsChecked(OptionsItem(IDC_CHK_SELECTALL)));
    // Unchecking select-all unticks every box.
    Click(OptionsItem(IDC_CHK_SELECTALL)); // none ticked
    {
        // The answer lives only in this block; its destructor stops the timer, so no later box is
        // answered.
        MessageBoxAnswer answer(IDOK);
        Click(OptionsItem(IDC_BTN_SCANNOW));
        ASSERT_EQ(answer.Texts().size(), 1u);
        EXPECT_EQ(answer.Texts()[0], GetText(L"OP_SELECTONE"));
    }
    EXPECT_EQ(CurrentScan(), previous);
    EXPECT_EQ(previous->GetTotalProblemCount(), 2);
    EXPECT_EQ(Scanning().ScanSerial(), serial);
    EXPECT_EQ(Page().Holder().CurrentPage(), &Options());
    EXPECT_TRUE(IsVisible(Page().ResultsTab().Handle())) << "the previous results stay reachable";
    EXPECT_FALSE(m_main.busy);
    // The boxes were saved all the same.
    EXPECT_EQ(ScanCategoryTable()[1].Selected, 0);
    // The last-scan block tells of the scan just made.
    EXPECT_EQ(Text(OptionsItem(IDC_STATIC_LASTSCANNED)), GetText(L"OV_TODAY"));
    // The last-scan block shows the two problems of that scan and none fixed.
    EXPECT_EQ(Text(OptionsItem(IDC_LBL_OP_ERRORSFOUND)), GetText(L"OP_FOUND", {{L"NUM_ERRS", 2}}));
    EXPECT_EQ(Text(OptionsItem(IDC_LBL_OP_ERRORSFIXED)), GetText(L"OP_FIXED", {{L"NUM_ERRS", 0}}));
    // The time label is formatted from the recorded last scan, so it no longer holds the single
    // space.
    EXPECT_EQ(Text(OptionsItem(IDC_LBL_SCANNEDTIME)), FormatLastScanTime(ReadLastScan()));
    EXPECT_NE(Text(OptionsItem(IDC_LBL_SCANNEDTIME)), L" ");
    CheckShown(L"options", L"after-scan");
}

} // namespace
} // namespace scanpages
