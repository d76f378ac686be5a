// The general settings page against the registry and the task scheduler of
// the test prefix: live options before Save, what Save and Defaults store,
// the start-up task, the language list and the restart, failed writes.
#include "SettingsFixture.h"
#include "ui/GeneralSettingsPage.h"
#include "ui/GeneralOptions.h"
#include "app/ProgramTasks.h"
#include "config/LocalizationKelvane.h"
#include "config/Settings.h"
#include "base/LoggingExceptions.h"
#include "base/Text.h"
#include "dialogs/GeneralSettingsPageIds.h"

using namespace uitest;

namespace {

// Row indices in the order RowValueName reports them in the first test: RunOnStartup is row 0,
// SplashScreen 1, AutoRepair 4 and StartScan 8. The control ids of a row's box and label are the
// row added to the first id.
constexpr int kRunOnStartupRow = 0, kSplashRow = 1, kAutoRepairRow = 4, kStartScanRow = 8;

class GeneralSettingsPageTest : public SettingsWindowTest {
protected:
    GeneralSettingsPageTest()
    {
        // The languages are added in the constructor body, after the page member is built but
        // before any test shows it, so the list the page fills on showing holds all three.
        AddLanguage(L"EN", L"English", L"English");
        AddLanguage(L"DE", L"Deutsch", L"German");
        AddLanguage(L"NL", L"Nederlands", L"Dutch");
    }
    // Language hooks set in a test can capture that test's locals by reference, as the restart
    // test does, so they are cleared here before those locals are gone.
    ~GeneralSettingsPageTest() override { SetProgramLanguageHooks({}); }

    void Open()
    {
        ShowPage(page);
        // The pointer is moved off the page so that no label starts out hovered, which would make
        // its text bold and change the screenshots.
        MoveAway();
    }
    // The boxes show no caption: it names the registry value.
    void ExpectLayout()
    {
        LayoutOptions options;
        // Every row's box is left out of the layout check. The row count times consecutive ids
        // covers all nine boxes.
        for (int row = 0; row < CGeneralSettingsPage::kRowCount; ++row)
            options.ignored.push_back(IDC_GS_RUN_ON_STARTUP + row);
        ExpectSoundLayout(hostWindow, options);
    }
    // Box and label ids run on from the first row's id, so row 4 is IDC_GS_RUN_ON_STARTUP + 4.
    HWND Box(int row) { return Control(page.Handle(), IDC_GS_RUN_ON_STARTUP + row); }
    HWND RowLabel(int row) { return Control(page.Handle(), IDC_GS_LBL_ON_STARTUP + row); }
    HWND Languages() { return Control(page.Handle(), IDC_GS_LANGUAGE); }
    // -1 means no value is stored under that name, which the failed-write test uses to show that a
    // row was never written.
    int Stored(const wchar_t* name) { return ReadSettingInt(HKEY_LOCAL_MACHINE, name, -1); }
    std::wstring StartupTask() { return StartupTaskName(CurrentProgramTaskContext()); }
    std::wstring ComboText(int item)
    {
        // The 128-character buffer assumes each "Native (English)" entry fits.
        wchar_t text[128] = L"";
        ::SendMessageW(Languages(), CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text));
        return text;
    }
    void ChooseLanguage(const std::wstring& code)
    {
        // Item data holds an index into page.Languages(), not the sorted position. So each item is
        // mapped back to its code, and the one matching the code is selected. With no match, the
        // selection stays as it was.
        for (int item = 0, n = static_cast<int>(::SendMessageW(Languages(), CB_GETCOUNT, 0, 0)); item < n; ++item) {
            const auto index = ::SendMessageW(Languages(), CB_GETITEMDATA, item, 0);
            if (page.Languages()[static_cast<size_t>(index)].Code == code)
                ::SendMessageW(Languages(), CB_SETCURSEL, item, 0);
        }
    }

    CGeneralSettingsPage page;
};

TEST_F(GeneralSettingsPageTest, RowsLoadFromTheRegistryAndTheLiveBoxesCountBeforeSave)
{
    WriteSettingInt(HKEY_LOCAL_MACHINE, L"AutoRepair", 1);
    WriteSettingInt(HKEY_LOCAL_MACHINE, L"SplashScreen", 1);
    WriteSettingString(nullptr, HKEY_LOCAL_MACHINE, L"StartScan", L"abc"); // reads as 0
    Open();

    // Rows with nothing stored show the defaults used by the Defaults test ({1,1,0,0,0,1,1,1,0}).
    // SplashScreen and AutoRepair come from the stored 1. StartScan is the string "abc", which
    // reads as 0, so it is unticked.
    const wchar_t* names[] = {L"RunOnStartup", L"SplashScreen", L"ColseARepair", L"MinOnScan", L"AutoRepair",
                              L"RestorePoint", L"AutoUpdates", L"PromptUpdates", L"StartScan"};
    const bool ticked[] = {true, true, false, false, true, true, true, true, false};
    for (int row = 0; row < CGeneralSettingsPage::kRowCount; ++row) {
        EXPECT_EQ(page.RowValueName(row), names[row]);
        EXPECT_EQ(IsChecked(Box(row)), ticked[row]) << ToUtf8(names[row]);
        // Right after loading, the boxes match what the page read, so no row is marked as changed.
        EXPECT_FALSE(page.IsRowHighlighted(row));
    }
    EXPECT_EQ(Text(RowLabel(kAutoRepairRow)), GetText(L"GS_REPAIR"));
    ExpectShot(CaptureClient(hostWindow), L"settings", L"general", L"loaded");
    ExpectLayout();

    // A click on the label unticks the box: the program reads the box, the registry keeps 1.
    MouseClick(RowLabel(kAutoRepairRow));
    EXPECT_FALSE(IsChecked(Box(kAutoRepairRow)));
    EXPECT_FALSE(IsGeneralOptionSet(Setting::AutoRepair));
    EXPECT_EQ(Stored(L"AutoRepair"), 1);
    EXPECT_TRUE(page.IsRowHighlighted(kAutoRepairRow));
    // The changed row is marked by this colour on its label until Save or a tick back.
    EXPECT_EQ(page.RowLabel(kAutoRepairRow).TextColor(), RGB(0xC0, 0x38, 0x00));
    // While the pointer is over the label, its text is bold.
    EXPECT_EQ(page.RowLabel(kAutoRepairRow).Font().lfWeight, FW_BOLD);
    ExpectShot(CaptureClient(hostWindow), L"settings", L"general", L"unsaved-hover");
    ExpectLayout(); // the bold text fits too
    MoveAway();
    // The font goes back to normal only once the pointer has left, so the test waits for it rather
    // than checking at once.
    EXPECT_TRUE(WaitUntil([&] { return page.RowLabel(kAutoRepairRow).Font().lfWeight == FW_NORMAL; }));

    // The splash screen is read before any window exists: it stays what is stored.
    Click(Box(kSplashRow));
    // The box was unticked, yet the option still reads set from the stored 1.
    EXPECT_TRUE(IsGeneralOptionSet(Setting::SplashScreen));
    EXPECT_TRUE(page.IsRowHighlighted(kSplashRow));
    // Ticking back clears the mark.
    MouseClick(RowLabel(kAutoRepairRow));
    EXPECT_TRUE(IsGeneralOptionSet(Setting::AutoRepair));
    EXPECT_FALSE(page.IsRowHighlighted(kAutoRepairRow));

    // Without the page the registry counts again.
    Click(Box(kAutoRepairRow));
    ::DestroyWindow(page.Handle());
    // The box was unticked again before the page was destroyed. Once the page is gone, the option
    // follows the stored 1 and no longer the box.
    EXPECT_TRUE(IsGeneralOptionSet(Setting::AutoRepair));
}

TEST_F(GeneralSettingsPageTest, SaveStoresEveryRowTheStartupTaskAndShowsTheOverview)
{
    Open();
    EXPECT_FALSE(TaskExists(StartupTask()));
    Click(Box(kAutoRepairRow));
    Click(Box(kStartScanRow));
    Click(Control(page.Handle(), IDC_GS_SAVE));

    EXPECT_EQ(Stored(L"AutoRepair"), 1);
    EXPECT_EQ(Stored(L"StartScan"), 1);
    // RunOnStartup was never clicked. It is stored as 1 because its default box is ticked, and
    // ColseARepair as 0 for the same reason.
    EXPECT_EQ(Stored(L"RunOnStartup"), 1);
    EXPECT_EQ(Stored(L"ColseARepair"), 0);
    for (int row = 0; row < CGeneralSettingsPage::kRowCount; ++row)
        EXPECT_FALSE(page.IsRowHighlighted(row)) << row;
    EXPECT_TRUE(TaskExists(StartupTask())) << "RunOnStartup ticked makes the task";
    // A successful Save refreshes the overview once, switches to the overview page and shows no
    // message box.
    EXPECT_EQ(mainWindow.overviewRefreshes, 1);
    EXPECT_EQ(mainWindow.pagesShown, std::vector<int>{kPageOverview});
    EXPECT_TRUE(boxes.empty());

    // Unticking the start-up row and saving again must store 0 and remove the task the first Save
    // made.
    Click(Box(kRunOnStartupRow));
    Click(Control(page.Handle(), IDC_GS_SAVE));
    EXPECT_EQ(Stored(L"RunOnStartup"), 0);
    EXPECT_FALSE(TaskExists(StartupTask())) << "unticked and saved deletes the task";
}

TEST_F(GeneralSettingsPageTest, DefaultsTickTheDefaultsAndRecreateTheStartupTask)
{
    // Every row is stored as the opposite of its default, so the Defaults click must change all
    // nine.
    for (const wchar_t* name : {L"RunOnStartup", L"SplashScreen", L"RestorePoint", L"AutoUpdates", L"PromptUpdates"})
        WriteSettingInt(HKEY_LOCAL_MACHINE, name, 0);
    for (const wchar_t* name : {L"ColseARepair", L"MinOnScan", L"AutoRepair", L"StartScan"})
        WriteSettingInt(HKEY_LOCAL_MACHINE, name, 1);
    Open();
    EXPECT_FALSE(IsChecked(Box(kRunOnStartupRow)));

    Click(Control(page.Handle(), IDC_GS_DEFAULTS));
    const int defaults[] = {1, 1, 0, 0, 0, 1, 1, 1, 0};
    for (int row = 0; row < CGeneralSettingsPage::kRowCount; ++row) {
        EXPECT_EQ(IsChecked(Box(row)), defaults[row] != 0) << row;
        // Defaults writes to the registry at once, without a Save click. Each stored value equals
        // the default, so RunOnStartup gives 1.
        EXPECT_EQ(Stored(page.RowValueName(row).c_str()), defaults[row]) << row;
    }
    // A real work item again, as the scheduler keeps it.
    EXPECT_TRUE(TaskExists(StartupTask()));
    wchar_t windows[MAX_PATH] = L"";
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    // The start-up task must exist as a .job file in the Tasks folder under the Windows directory.
    const std::wstring job = std::wstring(windows) + L"\\Tasks\\" + StartupTask() + L".job";
    EXPECT_NE(::GetFileAttributesW(job.c_str()), INVALID_FILE_ATTRIBUTES) << ToUtf8(job);
    EXPECT_TRUE(mainWindow.pagesShown.empty()) << "Defaults stays on the page";
    ExpectShot(CaptureClient(hostWindow), L"settings", L"general", L"defaults");
}

TEST_F(GeneralSettingsPageTest, LanguageListIsSortedByNativeNameAndShowsTheRunningOne)
{
    Open();
    ASSERT_EQ(::SendMessageW(Languages(), CB_GETCOUNT, 0, 0), 3);
    // Items are sorted by native name: Deutsch, English, Nederlands. Each shows as "Native
    // (English name)".
    EXPECT_EQ(ComboText(0), L"Deutsch (German)");
    EXPECT_EQ(ComboText(1), L"English (English)");
    EXPECT_EQ(ComboText(2), L"Nederlands (Dutch)");
    // Sorted position 1 holds English, so the running language is selected by code and not by the
    // order in which the languages were added.
    EXPECT_EQ(::SendMessageW(Languages(), CB_GETCURSEL, 0, 0), 1) << "the running language, EN";
    EXPECT_TRUE(IsEnabled(Languages()));
}

// With only one language there is nothing to choose, which is what the one test of this fixture
// checks.
class SingleLanguageTest : public SettingsWindowTest {
protected:
    SingleLanguageTest() { AddLanguage(L"EN", L"English", L"English"); }
    CGeneralSettingsPage page;
};

TEST_F(SingleLanguageTest, OneLanguageLeavesTheListDisabled)
{
    ShowPage(page);
    HWND list = Control(page.Handle(), IDC_GS_LANGUAGE);
    EXPECT_EQ(::SendMessageW(list, CB_GETCOUNT, 0, 0), 1);
    EXPECT_FALSE(IsEnabled(list));
    EXPECT_EQ(::SendMessageW(list, CB_GETCURSEL, 0, 0), 0);
}

TEST_F(GeneralSettingsPageTest, OnlyAnotherLanguageRestartsTheProgram)
{
    int restarts = 0;
    bool restartStarts = true;
    // The first hook reports the running language as EN. The second counts each restart and
    // returns whether the new process started, and the loop sets that result per case.
    SetProgramLanguageHooks({[] { return std::wstring(L"EN"); }, [&] {
                                 ++restarts;
                                 return restartStarts;
                             }});
    Open();
    struct Case {
        const wchar_t* code;
        bool starts;
        int restarts;
        std::wstring storedLanguage;
        size_t closes;
    } cases[] = {
        {L"EN", true, 0, L"(none)", 0}, // the running one again: nothing to do
        {L"NL", false, 1, L"NL", 0},    // the start failed (the restart said why): the window stays
        {L"DE", true, 2, L"DE", 1},     // started: the main window closes
    };
    // The cases run in sequence on the same page and window, so restarts and closes are running
    // totals: 0, 1, 2 restarts and 0, 0, 1 closes.
    for (const Case& c : cases) {
        restartStarts = c.starts;
        ChooseLanguage(c.code);
        Click(Control(page.Handle(), IDC_GS_SAVE));
        // Pumping lets the close posted after a started restart reach the host before it is
        // counted.
        Pump(20);
        EXPECT_EQ(restarts, c.restarts) << ToUtf8(c.code);
        // The language is stored under Misc\Lang in HKEY_CURRENT_USER. It is stored even when the
        // restart fails (NL), but not when the running language is chosen again (EN).
        EXPECT_EQ(ReadSettingString(L"Misc", HKEY_CURRENT_USER, L"Lang", L"(none)"), c.storedLanguage) << ToUtf8(c.code);
        EXPECT_EQ(hostMessages.size(), c.closes) << ToUtf8(c.code);
    }
}

TEST_F(GeneralSettingsPageTest, FailedWritesAreReportedAndTheirRowsStayUnsaved)
{
    GeneralSettingsStore failing = RealGeneralSettingsStore();
    // Only the AutoRepair write fails. Every other name is written to the real registry.
    failing.writeOption = [](const wchar_t* name, int value) {
        return std::wstring(name) != L"AutoRepair" && WriteSettingInt(HKEY_LOCAL_MACHINE, name, value);
    };
    failing.setStartupTask = [](bool) { throw CErrorCodeException(ERROR_ACCESS_DENIED, ERRKIND_WIN32); };
    // The store in effect is swapped for the failing one and put back right after Save, so the
    // checks below read through the real store.
    const GeneralSettingsStore previous = ReplaceGeneralSettingsStore(failing);
    Open();
    Click(Box(kRunOnStartupRow));
    Click(Box(kAutoRepairRow));
    Click(Box(kStartScanRow));
    Click(Control(page.Handle(), IDC_GS_SAVE));
    ReplaceGeneralSettingsStore(previous);

    ASSERT_EQ(boxes.size(), 1u);
    const std::wstring& text = boxes[0].text;
    // The box text starts with the save-failed line and then names each row that failed: the
    // repair label and the start-up failure with the system's reason.
    EXPECT_EQ(text.rfind(GetText(L"GS_SAVE_FAILED"), 0), 0u) << ToUtf8(text);
    EXPECT_NE(text.find(GetText(L"GS_REPAIR")), std::wstring::npos) << ToUtf8(text);
    EXPECT_NE(text.find(GetText(L"GS_STARTUP_FAILED", {{L"REASON", ExceptionText(CErrorCodeException(ERROR_ACCESS_DENIED, ERRKIND_WIN32))}})),
              std::wstring::npos)
        << ToUtf8(text);
    EXPECT_TRUE(page.IsRowHighlighted(kAutoRepairRow));
    // The task failed to change, so the RunOnStartup value is not written (-1) and its row stays
    // marked.
    EXPECT_TRUE(page.IsRowHighlighted(kRunOnStartupRow)) << "the task was not changed, so neither is the option";
    // StartScan's write succeeded, so it is stored and unmarked even though other rows failed in
    // the same Save.
    EXPECT_FALSE(page.IsRowHighlighted(kStartScanRow));
    EXPECT_EQ(Stored(L"StartScan"), 1);
    EXPECT_EQ(Stored(L"AutoRepair"), -1);
    EXPECT_EQ(Stored(L"RunOnStartup"), -1);
    EXPECT_TRUE(mainWindow.pagesShown.empty()) << "the page stays to show what is not saved";
    ExpectShot(CaptureClient(hostWindow), L"settings", L"general", L"write-failed");
}

TEST_F(GeneralSettingsPageTest, WorksByKeyboardAlone)
{
    Open();
    ::SetFocus(Box(kRunOnStartupRow));
    Pump();
    // Tab visits every box, the language list and both buttons, in that order.
    std::vector<HWND> visited{::GetFocus()};
    // Eleven Tabs from the first box give twelve focus stops: nine boxes, the language list, Save
    // and Defaults.
    for (int i = 0; i < CGeneralSettingsPage::kRowCount + 2; ++i) {
        PressKey(VK_TAB);
        visited.push_back(::GetFocus());
    }
    for (int row = 0; row < CGeneralSettingsPage::kRowCount; ++row)
        EXPECT_EQ(visited[row], Box(row)) << row;
    EXPECT_EQ(visited[9], Languages());
    EXPECT_EQ(visited[10], Control(page.Handle(), IDC_GS_SAVE));
    EXPECT_EQ(visited[11], Control(page.Handle(), IDC_GS_DEFAULTS));

    ::SetFocus(Box(kStartScanRow));
    // StartScan defaults to unticked, so Space ticks it and marks the row as changed.
    PressKey(VK_SPACE);
    EXPECT_TRUE(IsChecked(Box(kStartScanRow)));
    EXPECT_TRUE(page.IsRowHighlighted(kStartScanRow));
    ExpectShot(CaptureClient(hostWindow), L"settings", L"general", L"keyboard-focus");
    ::SetFocus(Control(page.Handle(), IDC_GS_SAVE));
    PressKey(VK_SPACE);
    // Space on the focused Save button stores the row and clears its mark, the same as a click.
    EXPECT_EQ(Stored(L"StartScan"), 1);
    EXPECT_FALSE(page.IsRowHighlighted(kStartScanRow));
}

} // namespace
