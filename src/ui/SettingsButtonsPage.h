#pragma once
// The settings page of the main window: four tab buttons (general settings,
// ignore list, log details, schedule) and the sub-page of the selected one.
// The header the main window shows is the shown sub-page's.
#include "ui/BaseTabPage.h"
#include "ui/SubPageStdTabHolder.h"
#include "ui/TabSelectorBtn.h"
#include <array>
#include <memory>

class CSettingsButtonsPage : public CBaseTabPage, public CSubPageStdTabHolder, public IPageWithHeader {
public:
    static constexpr size_t kTabCount = 4;

    using SubPages = std::array<std::unique_ptr<CBaseTabPage>, kTabCount>;

    CSettingsButtonsPage();
    // With other sub-pages in tab order (the main window's tests).
    explicit CSettingsButtonsPage(SubPages pages);
    ~CSettingsButtonsPage() override;

    std::wstring GetHeaderText() const override;
    std::wstring GetHeaderImage() const override;

    CTabSelectorBtn& Tab(size_t index) { return m_tabs[index]; }
    CBaseTabPage& SubPage(size_t index) const { return *m_pages[index]; }

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;

private:
    std::array<std::unique_ptr<CBaseTabPage>, kTabCount> m_pages;
    std::array<CTabSelectorBtn, kTabCount> m_tabs;
};

// The sub-pages in tab order: general settings, ignore list, log details,
// schedule.
std::array<std::unique_ptr<CBaseTabPage>, CSettingsButtonsPage::kTabCount> MakeSettingsSubPages();
