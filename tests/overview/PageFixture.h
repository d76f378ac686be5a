#pragma once
// What the page tests share: settings under a brand of their own, a data
// folder, the installation's tip and partner codes, a stand-in main window
// shown with the real art, and a holder that shows pages in it.
#include "OverviewTestIds.h"
#include "common/Scratch.h"
#include "uicommon/LayoutCheck.h"
#include "uicommon/UiHarness.h"
#include "ui/MainWindow.h"
#include "ui/TabPageHolder.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Records what the pages ask of the main window.
class StandInMainWindow : public IMainWindow {
public:
    HWND window = nullptr;
    std::vector<int> pagesShown;
    int statisticsShown = 0;
    int scansStarted = 0;
    int refreshes = 0;
    bool busy = false;

    HWND Handle() const noexcept override { return window; }
    void ShowPage(int page) override { pagesShown.push_back(page); }
    void ShowStatisticsPage() override { ++statisticsShown; }
    void SetBusy(bool value) override { busy = value; }
    bool IsBusy() const noexcept override { return busy; }
    void RefreshOverview() override { ++refreshes; }
    void StartDefaultScan() override { ++scansStarted; }
};

class PageTest : public ::testing::Test {
protected:
    static constexpr const wchar_t* kBrand = L"KelvaneOverviewTests";

    void SetUp() override;
    void TearDown() override;

    // Adds the page to the holder (the fixture's when none is given) over
    // the whole client area and shows it.
    void Show(CBaseTabPage& page, CTabPageHolder* holder = nullptr);
    // Writes the machine value "Lang" (the language the pages use).
    void SetLanguage(const std::wstring& code);
    // Writes a file into the data folder.
    void WriteDataFile(const std::wstring& name, const std::string& content);
    const std::wstring& DataFolder() const { return m_data.Path(); }
    // The layout check at the run's DPI.
    void ExpectSoundLayout() { uitest::ExpectSoundLayout(m_host.Handle()); }

    uitest::TestDialog m_host{IDD_OVTEST_HOST, L"dlgMainWindow", L"IMG_BKGND_MAIN_APP"};
    StandInMainWindow m_main;
    std::unique_ptr<CTabPageHolder> m_holder;

private:
    static void CleanSettings();
    ScratchDir m_data{L"OverviewData"};
    std::wstring m_savedData, m_savedPartner, m_savedTips;
};
