#pragma once
// The utilities page inside a stand-in main window: a frame with a page
// holder and a recorder of what the pages ask of the main window.
#include "common/LogCapture.h"
#include "uicommon/LayoutCheck.h"
#include "uicommon/UiHarness.h"
#include "ui/MainWindow.h"
#include "ui/PageMessage.h"
#include "ui/TabPageHolder.h"
#include "ui/UtilitiesPage.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class StandInMainWindow : public IMainWindow {
public:
    HWND Handle() const noexcept override { return window; }
    void ShowPage(int page) override { pages.push_back(page); }
    void ShowStatisticsPage() override {}
    void SetBusy(bool value) override
    {
        busy = value;
        busyCalls.push_back(value);
    }
    bool IsBusy() const noexcept override { return busy; }
    void RefreshOverview() override {}
    void StartDefaultScan() override {}

    HWND window = nullptr;
    bool busy = false;
    std::vector<bool> busyCalls;
    std::vector<int> pages;
};

// What the pages said in message boxes (read by the fixture's stand-in).
std::vector<std::wstring>& PageMessages();

class UtilitiesFixture : public ::testing::Test {
protected:
    // With or without the second version (the installation's NoVersion2).
    void Open(bool version2);
    void TearDown() override;

    // The holder of the utilities' sub-pages.
    CSubPageStdTabHolder& Holder() { return m_page->Holder(); }
    CBaseTabPage* Current() { return Holder().CurrentPage(); }
    HWND Window() const { return m_host->Handle(); }
    // The layout check at this run's DPI of the page shown.
    void ExpectSoundPage(const uitest::LayoutOptions& options = {});
    void Shot(const std::wstring& page, const std::wstring& state);

    LogCapture m_log;
    StandInMainWindow m_main;
    std::unique_ptr<uitest::TestDialog> m_host;
    std::unique_ptr<CTabPageHolder> m_mainHolder;
    std::unique_ptr<CUtilitiesPage> m_page;

private:
    ScopedPageMessage m_messages{[](HWND, const std::wstring& text, UINT) {
        PageMessages().push_back(text);
        return IDOK;
    }};
    bool m_savedNoVersion2 = true;
};
