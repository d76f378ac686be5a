/*
 * Tests the results page against real scans of planted registry entries. The tests cover what each
 * row says, how groups, risk counts and ticks behave, and how ignoring works. They also cover the
 * Repair Now path through backups, restore points, logs and statistics, automatic repair, and use
 * by keyboard alone. Each test plants problems, calls ScanAndShow, and then acts through clicks,
 * keys or popup answers. It checks the page, the registry, files in the scratch folder and the
 * main window's call log. Popups are answered by an observer that is installed before the action
 * that raises them.
 */
#include "ResultsFixture.h"
#include "dialogs/RegScanResultsPageIds.h"
#include "base/Text.h"
#include "backup/BackupSet.h"
#include "common/FixedClock.h"
#include "common/TestFiles.h"
#include "config/LocalizationKelvane.h"
#include "app/HealthStatus.h"
#include "base/Clock.h"
#include "config/Settings.h"
#include "exclusions/ExclusionLists.h"
#include "logs/Statistics.h"
#include "registry/NtRegPath.h"
#include "scan/NewRegScan.h"
#include "scan/RestorePoint.h"
#include "ui/ProblemItemText.h"
#include <gmock/gmock.h>
#include <shlwapi.h>
#include <algorithm>

using namespace results;
using ::testing::HasSubstr;

namespace {

// True when any text contains `part`, so a check can name just a piece of a row.
bool Contains(const std::vector<std::wstring>& texts, const std::wstring& part)
{
    return std::any_of(texts.begin(), texts.end(), [&](const std::wstring& t) { return t.find(part) != std::wstring::npos; });
}

// Full paths of the files in `folder` that match `pattern`, in the order FindFirstFileW gives
// them; empty when nothing matches or the folder is missing.
std::vector<std::wstring> FindFiles(const std::wstring& folder, const wchar_t* pattern)
{
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW data{};
    HANDLE find = ::FindFirstFileW((folder + L"\\" + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return found;
    do
        found.push_back(folder + L"\\" + data.cFileName);
    while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return found;
}

// One text per line, for failure messages.
std::wstring Joined(const std::vector<std::wstring>& texts)
{
    std::wstring all;
    for (const std::wstring& t : texts)
        all += t + L"\n";
    return all;
}

} // namespace

// ---- what the list shows ----

TEST_F(ResultsPageTest, EachProblemShowsItsTextFormWithRegistryTextLiteral)
{
    // Segments are added until the key has at least 150 characters, which takes it past both the
    // 70th and the 140th character.
    std::wstring longKey = L"HKEY_CURRENT_USER\\Software";
    while (longKey.size() < 150)
        longKey += L"\\Segment" + std::to_wstring(longKey.size());
    struct Case {
        int category;
        Planted problem;
        std::wstring shows; // a part of the row's text
    } cases[] = {
        // A structured code with an empty value name and data names the default value.
        {0, {L"HKEY_CLASSES_ROOT\\CLSID\\{1}\\InprocServer32", L"", L"C:\\x.dll", 0x05000000 | 0x10 | 2},
         L"Value: (Default)=C:\\x.dll"},
        // Category texts without a code: COM data cut before its first comma...
        {0, {L"HKEY_CLASSES_ROOT\\Thing\\DefaultIcon", L"", L"C:\\icons.dll,3"}, L"DefaultIcon<br>(Default)=C:\\icons.dll"},
        // ...but not for an AppID value or a key ending in CLSID.
        {0, {L"HKEY_CLASSES_ROOT\\AppID\\{2}", L"AppID", L"{3},keep"}, L"AppID={3},keep"},
        {0, {L"HKEY_CLASSES_ROOT\\Gone.Thing\\CLSID", L"", L"{4},keep"}, L"(Default)={4},keep"},
        {1, {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Uninst\\Gone", L"UninstallString", L"C:\\Gone\\unins.exe"},
         L"the uninstall program C:\\Gone\\unins.exe no longer exists"},
        {3, {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\SharedDLLs", L"C:\\gone\\shared.dll", L"1"},
         L"Key: HKEY_LOCAL_MACHINE/SOFTWARE/SharedDLLs<br>C:\\gone\\shared.dll"},
        {9, {L"HKEY_CURRENT_USER\\Software\\Empty\\Key", L"", L""}, L"Key: HKEY_CURRENT_USER/Software/Empty/Key"},
        {14, {L"HKEY_CLASSES_ROOT\\TypeLib\\{5}\\1.0\\0\\win32", L"@", L"C:\\lib.tlb"}, L"(Default)=C:\\lib.tlb"},
        {10, {L"HKEY_CLASSES_ROOT\\.gone", L"", L"gonefile"}, L"(Default)=gonefile"},
        // Registry text never becomes markup.
        {13, {L"HKEY_CURRENT_USER\\AppEvents\\<b>x", L"v", L"<font color=#ffffff>hidden"},
         L"AppEvents/&lt;b&gt;x<br>v=&lt;font color=#ffffff&gt;hidden"},
        // A long key gets a blank before the part after the 70th and the 140th character.
        {7, {longKey, L"v", L"d"}, L"Key: " + ProblemDisplayKey(longKey)},
    };
    // All cases go into one scan, so every category's text is rendered in the same list.
    for (const Case& c : cases)
        Plant(c.category, c.problem);
    ScanAndShow();
    const std::vector<std::wstring> rows = RowTexts();
    for (const Case& c : cases)
        EXPECT_TRUE(Contains(rows, c.shows)) << "category " << c.category << ": " << c.shows << "\nrows:\n" << Joined(rows);
    // The COM cut drops ",3" from the icon data, so the full data must not appear anywhere.
    EXPECT_FALSE(Contains(rows, L"icons.dll,3"));
    const std::wstring shownKey = ProblemDisplayKey(longKey);
    // A key of at least 150 characters crosses both split points, so exactly two blanks are added.
    EXPECT_EQ(std::count(shownKey.begin(), shownKey.end(), L' '), 2) << shownKey;
    // The details of every category without a code come from its language text.
    EXPECT_TRUE(Contains(rows, GetText(L"SR_DETAILS_EMPTYKEYS", {{L"PROBLEM_TXT", L""}})));
    EXPECT_TRUE(Contains(rows, GetText(L"SR_DETAILS_CLSIDTYPELIB", {{L"PROBLEM_TXT", L""}})));

    // Group 13 holds the markup case; it is opened so that the shot shows the escaped text.
    Expand(GroupRow(13));
    Shot(L"texts");
}

// Categories 0 and 6 count as high, 1 and 10 as medium, and 3 and 9 as low, giving 3, 2 and 3 of 8
// problems. Groups must follow the category number, not the order of planting.
TEST_F(ResultsPageTest, GroupsComeInCategoryOrderWithRiskCountsAndEveryProblemTicked)
{
    PlantValue(6, L"run1");                 // high
    PlantValue(0, L"com1");                 // high
    PlantValue(0, L"com2");
    PlantValue(1, L"uninstall1");           // medium
    PlantValue(10, L"assoc1");              // medium
    PlantValue(3, L"dll1");                 // low
    PlantValue(9, L"empty1");               // low
    PlantValue(9, L"empty2");
    ScanAndShow();

    std::vector<int> groups;
    for (const auto& category : page->Categories())
        if (category->Listed > 0)
            groups.push_back(category->Category());
    EXPECT_EQ(groups, (std::vector<int>{0, 1, 3, 6, 9, 10}));
    EXPECT_EQ(GroupRow(0), 0);
    EXPECT_EQ(PageText(IDC_RESULTS_HIGHCOUNT), L"3");
    EXPECT_EQ(PageText(IDC_RESULTS_MEDCOUNT), L"2");
    EXPECT_EQ(PageText(IDC_RESULTS_LOWCOUNT), L"3");
    EXPECT_EQ(PageText(IDC_RESULTS_ERRORSFOUND), GetText(L"SR_ERRORSFOUND", {{L"NUM_ERRS", L"8"}}));
    EXPECT_EQ(PageText(IDC_RESULTS_SCANSTATUS), GetText(L"SR_STATUS", {{L"STATUS_MSG", L"Scan completed"}}));
    EXPECT_EQ(page->ListedCount(), 8);
    for (CNewRegProblem* problem : ListedProblems())
        EXPECT_TRUE(problem->Has(CNewRegProblem::ProblemSelected));
    const CHTMLListRows& rows = page->List().Rows();
    for (int i = 0; i < rows.Count(); ++i) {
        if (rows.Item(i).Type == HTMLLIST_ITEM::Group) {
            EXPECT_FALSE(rows.Item(i).Expanded) << "groups start collapsed";
        }
    }
    EXPECT_TRUE(uitest::IsVisible(PageItem(IDC_RESULTS_REPAIRNOW)));
    EXPECT_FALSE(uitest::IsVisible(PageItem(IDC_RESULTS_WAITTEXT)));
    EXPECT_FALSE(uitest::IsVisible(PageItem(IDC_RESULTS_LOADING)));
    Shot(L"loaded");
    Expand(GroupRow(0));
    Shot(L"expanded");
}

// The table is in category order. The checks at the bounds show that Medium starts at 0.9f and
// High at 50.0f.
TEST_F(ResultsPageTest, RiskClassesFollowTheCategoryWeights)
{
    const ProblemRisk expected[kProblemCategoryCount] = {
        ProblemRisk::High,   ProblemRisk::Medium, ProblemRisk::Medium, ProblemRisk::Low,    ProblemRisk::Medium,
        ProblemRisk::Low,    ProblemRisk::High,   ProblemRisk::Low,    ProblemRisk::Medium, ProblemRisk::Low,
        ProblemRisk::Medium, ProblemRisk::Medium, ProblemRisk::High,   ProblemRisk::Medium, ProblemRisk::High};
    for (int c = 0; c < kProblemCategoryCount; ++c)
        EXPECT_EQ(RiskOfCategory(c), expected[c]) << "category " << c;
    // The medium bound is 0.9 in single precision, a little below 0.9.
    EXPECT_EQ(RiskOfWeight(0.9f), ProblemRisk::Medium);
    EXPECT_EQ(RiskOfWeight(0.89f), ProblemRisk::Low);
    EXPECT_EQ(RiskOfWeight(49.99f), ProblemRisk::Medium);
    EXPECT_EQ(RiskOfWeight(50.0f), ProblemRisk::High);
}

// A group check of 1 means every problem is ticked. Unticking one problem, then the other, moves
// the group to 2 and then to 0, and a click on the group's box ticks both again, so the category's
// Ticked becomes 2.
TEST_F(ResultsPageTest, GroupTickFollowsItsProblems)
{
    PlantValue(4, L"a");
    PlantValue(4, L"b");
    ScanAndShow();
    const int group = GroupRow(4);
    const auto& rows = page->List().Rows();
    EXPECT_EQ(rows.Item(group).Check, 1);
    ClickCheck(group + 1);
    EXPECT_EQ(rows.Item(group).Check, 2) << "some ticked";
    EXPECT_FALSE(rows.Item(group + 1).ProblemData()->Has(CNewRegProblem::ProblemSelected));
    ClickCheck(group + 2);
    EXPECT_EQ(rows.Item(group).Check, 0) << "none ticked";
    ClickCheck(group);
    EXPECT_EQ(rows.Item(group).Check, 1) << "the group's box ticks all";
    EXPECT_TRUE(rows.Item(group + 1).ProblemData()->Has(CNewRegProblem::ProblemSelected));
    EXPECT_EQ(page->Categories()[4]->Ticked, 2);
}

// Only the flag is set and nothing is queued, so the scan finds nothing.
TEST_F(ResultsPageTest, AScanThatFoundNothingListsNothingAndOffersNoRepair)
{
    planted[2] = true;
    ScanAndShow();
    EXPECT_EQ(page->List().Rows().Count(), 0);
    EXPECT_FALSE(uitest::IsVisible(PageItem(IDC_RESULTS_REPAIRNOW)));
    EXPECT_EQ(PageText(IDC_RESULTS_HIGHCOUNT), L"0");
    EXPECT_EQ(PageText(IDC_RESULTS_ERRORSFOUND), GetText(L"SR_ERRORSFOUND", {{L"NUM_ERRS", L"0"}}));
    Shot(L"empty");
}

// The health label is compared with DescribeHealthStatus at each stage, so the page must refresh
// it after the repair to match the new rating.
TEST_F(ResultsPageTest, HealthLabelsShowTheStoredRatingAndFollowTheRepair)
{
    for (int i = 0; i < 8; ++i)
        PlantValue(6, L"run" + std::to_wstring(i)); // startup items: 800 points, poor
    SetClockForTesting(nullptr); // the rating needs a recent scan
    ScanAndShow();
    ASSERT_EQ(DescribeHealthStatus(true).status, kHealthPoor);
    EXPECT_EQ(PageText(IDC_STATIC_HEALTHSTATUS_TEXT), DescribeHealthStatus(true).text);
    PressRepairNow();
    ASSERT_EQ(DescribeHealthStatus(true).status, kHealthVeryGood);
    EXPECT_EQ(PageText(IDC_STATIC_HEALTHSTATUS_TEXT), DescribeHealthStatus(true).text);
    EXPECT_TRUE(uitest::IsVisible(PageItem(IDC_STATIC_HEALTHSTATUS_TEXT)));
    EXPECT_TRUE(uitest::IsVisible(PageItem(IDC_RESULTS_HEALTHSTATUS)));
    EXPECT_EQ(PageText(IDC_RESULTS_HEALTHSTATUS), GetText(L"OV_SYSHEALTH"));
}

// ---- showing again, ignoring ----

TEST_F(ResultsPageTest, ShowingAgainKeepsTheTicksUntilTheNextScan)
{
    // One problem is unticked, the page is left and shown again, and then a real rescan follows.
    PlantValue(4, L"a");
    PlantValue(4, L"b");
    ScanAndShow();
    CNewRegProblem* first = ListedProblems()[0];
    ClickCheck(RowOf(first));
    ASSERT_FALSE(first->Has(CNewRegProblem::ProblemSelected));

    ShowAgain();
    EXPECT_FALSE(first->Has(CNewRegProblem::ProblemSelected)) << "a re-shown page keeps the user's ticks";
    EXPECT_EQ(page->Categories()[4]->Ticked, 1);

    // A new scan builds new problems, so the earlier untick does not carry over.
    ScanAndShow();
    for (CNewRegProblem* problem : ListedProblems())
        EXPECT_TRUE(problem->Has(CNewRegProblem::ProblemSelected)) << "a new scan ticks everything";
    EXPECT_EQ(page->ListedCount(), 2);
}

TEST_F(ResultsPageTest, IgnoringACategorysOnlyProblemRemovesItsGroupAndReachesTheIgnoreFile)
{
    // Category 5 sorts before 8, so ListedProblems()[0] is the help entry, as the ASSERT confirms.
    PlantValue(5, L"help1", L"C:\\gone\\help.chm");
    PlantValue(8, L"shortcut1");
    ScanAndShow();
    CNewRegProblem* help = ListedProblems()[0];
    ASSERT_EQ(help->Category(), 5);
    // As category 5's only problem, the ignored row takes its group with it; the problem is
    // unticked and one entry joins the user ignore list.
    ClickIgnore(RowOf(help));
    EXPECT_EQ(GroupRow(5), -1);
    EXPECT_EQ(RowOf(help), -1);
    EXPECT_FALSE(help->Has(CNewRegProblem::ProblemSelected));
    ASSERT_EQ(UserIgnoreList().size(), 1u);
    EXPECT_EQ(UserIgnoreList()[0].category, 5);

    ShowAgain();
    EXPECT_EQ(RowOf(help), -1) << "an ignored problem stays off the list";
    EXPECT_FALSE(help->Has(CNewRegProblem::ProblemSelected));

    ASSERT_TRUE(SaveExclusionLists()); // what the program does at exit
    const std::string file = ReadFileBytes(dir.Path() + L"\\ignore.wls");
    // The ignore file holds the category on one line and key\value|data on the next, each ending
    // in CRLF, in UTF-8.
    EXPECT_NE(file.find("5\r\n" + ToUtf8(kProbeRoot + L"\\help1|C:\\gone\\help.chm") + "\r\n"), std::string::npos);

    // The rescan builds new problems; the ignore list keeps category 5 out while category 8 still
    // shows.
    ScanAndShow();
    EXPECT_EQ(GroupRow(5), -1) << "the next scan leaves it out";
    EXPECT_NE(GroupRow(8), -1);
}

TEST_F(ResultsPageTest, AnIgnoredEntryWithLineBreaksIsCutAndStillMatches)
{
    // The data breaks lines with both CRLF and LF.
    PlantValue(4, L"multi", L"first line\r\nsecond line\nthird");
    ScanAndShow();
    ClickIgnore(RowOf(ListedProblems()[0]));
    ASSERT_EQ(UserIgnoreList().size(), 1u);
    // The ignore text keeps the data only up to its first line break.
    EXPECT_EQ(UserIgnoreList()[0].text, kProbeRoot + L"\\multi|first line");
    ASSERT_TRUE(SaveExclusionLists());
    // The save and reload show that the cut entry survives the file and still keeps the problem
    // off a rescan.
    LoadExclusionLists();
    ASSERT_EQ(UserIgnoreList().size(), 1u) << "the file keeps one record of two lines";
    ScanAndShow();
    EXPECT_EQ(page->ListedCount(), 0);
}

// ---- Repair Now ----

TEST_F(ResultsPageTest, RepairDeletesTheTickedEntriesThroughABackupAndShowsTheStatistics)
{
    // Two values go into category 4 and one into 6, and an empty subkey goes into 9, which is
    // removed as a key.
    PlantValue(4, L"keep");
    PlantValue(4, L"gone1");
    PlantValue(6, L"gone2");
    UniqueRegKey sub;
    ::RegCreateKeyW(HKEY_CURRENT_USER, (kProbeSubKey + L"\\EmptyOne").c_str(), sub.put());
    // The handle is closed at once; only the key's existence matters to the scan.
    sub.reset();
    Plant(9, {kProbeRoot + L"\\EmptyOne", L"", L"", 0, true});
    ScanAndShow();
    ClickCheck(RowOf(ListedProblems()[0])); // "keep"
    ASSERT_EQ(ListedProblems()[0]->ValueName(), L"keep");

    // OK is ready for any popup, yet none may come, because SetUp's options leave restore points
    // off.
    AnswerPopups(IDOK);
    PressRepairNow();
    EXPECT_TRUE(popups.empty());
    EXPECT_TRUE(ProbeValueExists(L"keep"));
    EXPECT_FALSE(ProbeValueExists(L"gone1"));
    EXPECT_FALSE(ProbeValueExists(L"gone2"));
    EXPECT_FALSE(KeyExists(kProbeRoot + L"\\EmptyOne"));
    // The main window sees busy on, the statistics page, busy off, and then an overview refresh,
    // in that order.
    EXPECT_EQ(mainWindow.calls, (std::vector<std::wstring>{L"SetBusy(true)", L"ShowStatisticsPage", L"SetBusy(false)",
                                                          L"RefreshOverview"}));
    EXPECT_EQ(ReadFixedCounter(4), 1);
    EXPECT_EQ(ReadFailedCounter(4), 1) << "the unticked one";
    EXPECT_EQ(ReadFixedCounter(6), 1);
    EXPECT_EQ(ReadFixedCounter(9), 1);
    // The repair records its action among the brand's HKLM settings.
    EXPECT_EQ(ReadSettingString(nullptr, HKEY_LOCAL_MACHINE, L"actionperformed", L""), L"Errors Fixed");
    EXPECT_EQ(CurrentScan(), nullptr) << "the scan object is destroyed";
    EXPECT_EQ(page->List().Rows().Count(), 0) << "the list let go of it first";
    EXPECT_FALSE(uitest::IsVisible(PageItem(IDC_RESULTS_REPAIRNOW)));
    EXPECT_EQ(PageText(IDC_RESULTS_SCANSTATUS), GetText(L"SR_STATUS", {{L"STATUS_MSG", GetText(L"FIXEDERRORS")}}));
    EXPECT_TRUE(hostMessages.empty()) << "ColseARepair is off";

    // One backup .reg file, read as UTF-16, holds what was deleted: a removed value and the
    // removed key, but not the kept value.
    const std::vector<std::wstring> backups = FindFiles(dir.Path() + L"\\Backup", L"*.reg");
    ASSERT_EQ(backups.size(), 1u);
    const std::wstring reg = ReadUtf16File(backups[0]);
    EXPECT_THAT(reg, HasSubstr(L"\"gone1\"="));
    EXPECT_THAT(reg, HasSubstr(L"EmptyOne]"));
    EXPECT_THAT(reg, ::testing::Not(HasSubstr(L"\"keep\"=")));
    Shot(L"repaired");
}

// Catches the page in mid-repair. The click starts the worker, the test waits for the main window
// to turn busy, and then it checks the wait text, the animation, the hidden Repair Now button and
// the disabled list.
TEST_F(ResultsPageTest, RepairWaitsWithTextAndAnimationWhileTheWorkerRuns)
{
    PlantValue(4, L"gone");
    ScanAndShow();
    bool sawWait = false;
    uitest::Click(PageItem(IDC_RESULTS_REPAIRNOW));
    // The repair pauses half a second between its passes.
    uitest::WaitUntil([&] { return mainWindow.busy; }, 5000);
    // The checks run only if the repair is still going when busy is seen; if that moment is
    // missed, sawWait fails the test below.
    if (page->Repairing() && mainWindow.busy) {
        sawWait = true;
        EXPECT_EQ(PageText(IDC_RESULTS_WAITTEXT), GetText(L"SR_FWAIT"));
        EXPECT_TRUE(uitest::IsVisible(PageItem(IDC_RESULTS_WAITTEXT)));
        EXPECT_TRUE(uitest::IsVisible(PageItem(IDC_RESULTS_LOADING)));
        EXPECT_FALSE(uitest::IsVisible(PageItem(IDC_RESULTS_REPAIRNOW)));
        EXPECT_FALSE(uitest::IsEnabled(page->List().Hwnd()));
        EXPECT_EQ(page->GetLockedMessage(), GetText(L"FIXINGINFO"));
        Shot(L"repairing");
    }
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(sawWait);
    EXPECT_FALSE(uitest::IsVisible(PageItem(IDC_RESULTS_LOADING)));
}

// Each refusal raises a popup and changes nothing: no value is deleted, the main window gets no
// call, no repair runs, and the scan is still held.
TEST_F(ResultsPageTest, RepairNowRefusesWithoutRightsOrTicks)
{
    PlantValue(4, L"a");
    ScanAndShow();
    AnswerPopups(IDOK);

    // The admin check is replaced for one click and then restored, so the second refusal comes
    // from having nothing ticked.
    CRegScanResultsPage::SetAdminCheck([] { return false; });
    uitest::Click(PageItem(IDC_RESULTS_REPAIRNOW));
    CRegScanResultsPage::SetAdminCheck(nullptr);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].message, GetText(L"REQUIRE_ADMIN_MSG"));

    // The only listed problem is unticked, leaving nothing to repair.
    ClickCheck(RowOf(ListedProblems()[0]));
    uitest::Click(PageItem(IDC_RESULTS_REPAIRNOW));
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_EQ(popups[1].message, GetText(L"SR_SELECTONE"));
    EXPECT_TRUE(uitest::IsVisible(PageItem(IDC_RESULTS_REPAIRNOW)));
    EXPECT_TRUE(uitest::IsVisible(PageItem(IDC_RESULTS_HEALTHSTATUS)));

    EXPECT_TRUE(ProbeValueExists(L"a"));
    EXPECT_TRUE(mainWindow.calls.empty());
    EXPECT_FALSE(page->Repairing());
    EXPECT_NE(CurrentScan(), nullptr);
}

namespace {

// SRSetRestorePointW of a system whose restore points are switched off.
BOOL WINAPI RestorePointsOff(PRESTOREPOINTINFOW, PSTATEMGRSTATUS status)
{
    status->nStatus = ERROR_SERVICE_DISABLED;
    return FALSE;
}

} // namespace

// Runs Cancel first and then OK, with fresh plants in each round. With the RestorePoint option on
// and restore points reported off, one two-button popup asks whether to go on. Cancel keeps both
// values and logs each one as skipped, and OK deletes both.
TEST_F(ResultsPageTest, TheRestorePointQuestionDecidesWhetherAnythingIsDeleted)
{
    for (const INT_PTR answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
        PlantValue(4, L"a");
        PlantValue(4, L"b");
        options[Setting::RestorePoint.name] = true;
        RestorePointHooks hooks;
        hooks.load = [](UniqueModule&) -> SetRestorePointProc { return &RestorePointsOff; };
        SetRestorePointHooks(hooks);
        ScanAndShow();
        AnswerPopups(answer);
        PressRepairNow();

        ASSERT_EQ(popups.size(), 1u) << "the question comes in the program's popup";
        EXPECT_EQ(popups[0].message, GetText(L"RESTORE_PT_OFF"));
        EXPECT_TRUE(popups[0].firstButtonShown && popups[0].secondButtonShown);
        EXPECT_EQ(ProbeValueExists(L"a"), answer == IDCANCEL);
        EXPECT_EQ(ProbeValueExists(L"b"), answer == IDCANCEL);
        // The log file is named from the fixed clock's time.
        const std::wstring log = ReadUtf16File(dir.Path() + L"\\LOGS\\LOGS_03_05_2013_14_07_09_PM.log");
        // Only the text from "Repairs Started on" onwards is searched; if the marker is missing,
        // find gives npos, min clamps it to the size, and the result is empty.
        const std::wstring repair = log.substr(std::min(log.size(), log.find(L"Repairs Started on")));
        if (answer == IDCANCEL) {
            EXPECT_THAT(repair, HasSubstr(L"000001: Skipped Repairing "));
            EXPECT_THAT(repair, HasSubstr(L"000002: Skipped Repairing "));
            EXPECT_EQ(ReadFailedCounter(4), 2) << "every ticked problem counts as not repaired";
        } else {
            EXPECT_EQ(ReadFixedCounter(4), 2);
        }
        EXPECT_EQ(CurrentScan(), nullptr);
        popups.clear();
        mainWindow.calls.clear();
        // Empties the scanners' queues so the second round reports only its own plants.
        ClearPlanted();
        // The next round: a new scan log and backup name would clash with
        // this round's, so both start afresh.
        DeleteTree(dir.Path() + L"\\LOGS");
        DeleteTree(dir.Path() + L"\\Backup");
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kProbeSubKey.c_str());
    }
}

// A backup folder named for the fixed clock's second already exists, so the backup cannot begin.
// The page must show the backup error, delete nothing and stay ready. Once the folder is removed,
// a second press repairs the same scan.
TEST_F(ResultsPageTest, ABackupThatCannotStartChangesNothingAndLeavesRepairNowToTryAgain)
{
    PlantValue(4, L"a");
    ScanAndShow();
    // The backup set of this second is there already, so it cannot begin.
    const std::wstring taken = dir.CreateDir(L"Backup\\" + BackupNameForTime(FixedClock()));
    AnswerPopups(IDOK);
    PressRepairNow();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].message, GetText(L"SR_BACKUPFAILED", {{L"FOLDER", dir.Path() + L"\\Backup"}}));
    EXPECT_TRUE(ProbeValueExists(L"a"));
    EXPECT_TRUE(mainWindow.calls.empty()) << "never busy, no statistics page";
    EXPECT_TRUE(uitest::IsVisible(PageItem(IDC_RESULTS_REPAIRNOW)));
    EXPECT_TRUE(uitest::IsEnabled(page->List().Hwnd()));
    EXPECT_FALSE(uitest::IsVisible(PageItem(IDC_RESULTS_WAITTEXT)));
    EXPECT_EQ(PageText(IDC_RESULTS_SCANSTATUS), GetText(L"SR_STATUS", {{L"STATUS_MSG", L"Scan completed"}}));
    // The scan is still held, and the retry at the end relies on that.
    ASSERT_NE(CurrentScan(), nullptr);
    Shot(L"backup-failed");

    ::RemoveDirectoryW(taken.c_str());
    PressRepairNow();
    EXPECT_FALSE(ProbeValueExists(L"a")) << "Repair Now works again";
    EXPECT_EQ(CurrentScan(), nullptr);
}

// With the close option on, the repair ends with WM_CLOSE to the main window, which the host
// records and swallows; by then busy must be off.
TEST_F(ResultsPageTest, CloseAfterRepairClosesTheMainWindow)
{
    PlantValue(4, L"a");
    options[Setting::CloseAfterRepair.name] = true;
    ScanAndShow();
    PressRepairNow();
    // The close may come after the page is idle, so the test waits for it.
    uitest::WaitUntil([&] { return !hostMessages.empty(); });
    EXPECT_EQ(hostMessages, (std::vector<UINT>{WM_CLOSE}));
    EXPECT_FALSE(mainWindow.busy) << "idle first, so that the window may close";
}

// ---- automatic repair ----

TEST_F(ResultsPageTest, AutoRepairStartsAboutFourSecondsAfterItsPopup)
{
    PlantValue(4, L"a");
    options[Setting::AutoRepair.name] = true;
    ScanAndShow();
    AnswerPopups(0); // let it run out
    // StartAutoRepair puts up the timed popup, which the observer records and leaves to run out.
    page->StartAutoRepair();
    ASSERT_TRUE(uitest::WaitUntil([&] { return !popups.empty(); }));
    const DWORD shown = popups[0].shownAt;
    EXPECT_TRUE(popups[0].timed);
    EXPECT_FALSE(popups[0].firstButtonShown || popups[0].secondButtonShown) << "a timed popup has no buttons";
    EXPECT_EQ(popups[0].message, GetText(L"SR_AUTOREPAIRMSG"));
    // Allows up to 30 seconds for the popup to expire and the repair to finish, which releases the
    // scan.
    ASSERT_TRUE(uitest::WaitUntil([&] { return CurrentScan() == nullptr; }, 30000));
    // The repair cannot have started before the popup ran out.
    EXPECT_GE(::GetTickCount() - shown, 3500u);
    EXPECT_FALSE(ProbeValueExists(L"a"));
}

TEST_F(ResultsPageTest, EscapeCancelsTheAutoRepairPopup)
{
    PlantValue(4, L"a");
    options[Setting::AutoRepair.name] = true;
    ScanAndShow();
    // This observer records only the message, marked as timed, then takes a shot and presses
    // Escape on the popup.
    CMessageDlg::SetObserver([this](CMessageDlg& popup) {
        popups.push_back({popup.Record().message, true});
        uitest::ExpectShot(uitest::CaptureClient(popup.Handle()), L"results", L"dlgMsgPopup", L"auto-repair");
        uitest::BringToFront(popup.Handle());
        uitest::PressKey(VK_ESCAPE);
    });
    page->StartAutoRepair();
    ASSERT_TRUE(uitest::WaitUntil([&] { return !popups.empty(); }));
    // Pumping past the popup's time shows that Escape cancelled it for good: no repair starts and
    // the main window gets no call.
    uitest::Pump(5000); // past the popup's time
    EXPECT_TRUE(ProbeValueExists(L"a"));
    EXPECT_FALSE(page->Repairing());
    EXPECT_TRUE(mainWindow.calls.empty());
    EXPECT_TRUE(uitest::IsVisible(PageItem(IDC_RESULTS_REPAIRNOW)));
}

// ---- keyboard ----

TEST_F(ResultsPageTest, KeyboardAloneUnticksIgnoresAndRepairs)
{
    PlantValue(4, L"keep");
    PlantValue(4, L"ignored");
    PlantValue(4, L"gone");
    ScanAndShow();
    // With the menu seam returning true, the context-menu key on "ignored" adds it to the ignore
    // list, as the checks below confirm.
    CHTMLListCtrl::SetMenuSeam([](HWND, POINT, const std::wstring&) { return true; });
    uitest::BringToFront(host->Handle());
    ::SetFocus(page->List().Hwnd());
    uitest::PressKey(VK_HOME);  // the group
    uitest::PressKey(VK_RIGHT); // opens it
    uitest::PressKey(VK_DOWN);  // "keep"
    uitest::PressKey(VK_SPACE); // unticked
    uitest::PressKey(VK_DOWN);  // "ignored"
    uitest::PressKey(VK_APPS); // the context-menu key
    CHTMLListCtrl::SetMenuSeam(nullptr);
    ASSERT_EQ(UserIgnoreList().size(), 1u);
    EXPECT_THAT(UserIgnoreList()[0].text, HasSubstr(L"\\ignored|"));

    // Tab leaves the list for Repair Now.
    uitest::PressKey(VK_TAB);
    ASSERT_EQ(::GetFocus(), PageItem(IDC_RESULTS_REPAIRNOW));
    uitest::PressKey(VK_TAB);
    EXPECT_EQ(::GetFocus(), page->List().Hwnd()) << "and comes back round";
    // Shift+Tab from the list goes back to Repair Now, and Space presses it.
    uitest::PressKey(VK_TAB, uitest::kShift);
    uitest::PressKey(VK_SPACE);
    ASSERT_TRUE(WaitUntilIdle());
    // "keep" was unticked and "ignored" left the list, so only "gone" is deleted.
    EXPECT_TRUE(ProbeValueExists(L"keep"));
    EXPECT_TRUE(ProbeValueExists(L"ignored"));
    EXPECT_FALSE(ProbeValueExists(L"gone"));
}
