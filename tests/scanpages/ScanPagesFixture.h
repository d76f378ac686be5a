#pragma once
// The registry scan page in a stand-in main window, scanners of the test's
// own in the scanner table, and answers to the pages' message boxes.
#include "ScanPagesTestIds.h"
#include "uicommon/LayoutCheck.h"
#include "uicommon/UiHarness.h"
#include "ui/MainWindow.h"
#include "ui/RegOptionsPage.h"
#include "ui/RegScanButtonsPage.h"
#include "ui/RegScanningPage.h"
#include "ui/TabPageHolder.h"
#include "common/Scratch.h"
#include "config/Settings.h"
#include "dialogs/RegOptionsPageIds.h"
#include <gtest/gtest.h>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scanpages {

// What the test scanner of a category does.
struct FakeBehaviour {
    int items = 0;
    DWORD sleepPerItem = 0;
    bool reportEveryItem = false;
    bool throwInPerformTest = false;
    std::wstring location = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Fake";
};

// The behaviours the test scanners read (reset for every test).
std::array<FakeBehaviour, kProblemCategoryCount>& Behaviours();

// Records what the pages ask of the main window; shows pages in the host.
class StandInMainWindow : public IMainWindow {
public:
    HWND window = nullptr;
    CTabPageHolder* holder = nullptr;
    CBaseTabPage* scanPage = nullptr;
    CBaseTabPage* otherPage = nullptr;
    std::vector<int> pagesShown;
    std::vector<bool> busyCalls;
    bool busy = false;
    int overviewRefreshes = 0;

    HWND Handle() const noexcept override { return window; }
    void ShowPage(int page) override;
    void ShowStatisticsPage() override {}
    void SetBusy(bool value) override
    {
        busy = value;
        busyCalls.push_back(value);
    }
    bool IsBusy() const noexcept override { return busy; }
    void RefreshOverview() override { ++overviewRefreshes; }
    void StartDefaultScan() override {}
};

// Answers the next message box of this thread with `button` once `when`
// holds (at once without it), keeping the texts of the boxes it saw.
class MessageBoxAnswer {
public:
    explicit MessageBoxAnswer(int button, std::function<bool()> when = {});
    ~MessageBoxAnswer();
    MessageBoxAnswer(const MessageBoxAnswer&) = delete;
    MessageBoxAnswer& operator=(const MessageBoxAnswer&) = delete;

    const std::vector<std::wstring>& Texts() const noexcept { return m_texts; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    int m_button;
    std::function<bool()> m_when;
    std::vector<std::wstring> m_texts;
    HWND m_answered = nullptr;
    UINT_PTR m_timer = 0;
};

class ScanPagesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the scan page in the host and shows it (after the behaviours,
    // options and category ticks are set).
    void ShowScanPage();
    // Clicks Start on the options page and waits until the scan is over.
    void RunScanFromOptions();
    bool WaitForScanEnd(DWORD timeoutMs = 20000);
    // The layout check of the whole page as shown, and its screenshot.
    void CheckShown(const std::wstring& page, const std::wstring& state);

    void SetOption(const IntSetting& option, bool on) { m_options[option.name] = on; }
    static ScanSelection Select(std::initializer_list<int> categories);

    CRegScanButtonsPage& Page() { return *m_page; }
    CRegOptionsPage& Options() { return m_page->OptionsPage(); }
    CRegScanningPage& Scanning() { return m_page->ScanningPage(); }
    HWND OptionsItem(int id) { return uitest::Control(Options().Handle(), id); }
    HWND ScanningItem(int id) { return uitest::Control(Scanning().Handle(), id); }
    std::wstring CategoryName(int category) const;

    std::array<FakeBehaviour, kProblemCategoryCount>& behaviour = Behaviours();
    StandInMainWindow m_main;
    ScratchDir m_dir{L"ScanPages"};
    uitest::TestDialog m_host{IDD_SCANPAGES_HOST, L"dlgMainWindow", L"IMG_BKGND_MAIN_APP"};
    std::unique_ptr<CTabPageHolder> m_holder;
    std::unique_ptr<CRegScanButtonsPage> m_page;
    CBaseTabPage m_other{IDD_SCANPAGES_OTHER, L"pgOther"};
    std::map<std::wstring, bool> m_options;
};

} // namespace scanpages
