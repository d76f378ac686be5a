#pragma once
// The utilities page of the main window: a holder of the tools' pages. With
// the second version the menu comes first and leads to the defragmentation
// pages and the startup manager; without it the startup manager is the
// whole page.
#include "ui/BaseTabPage.h"
#include "ui/SubPageStdTabHolder.h"
#include <memory>

class CUtiStartupsPage;
class CUtilitiesMainPage;
class CRegDefragWarningPage;
class CRegDefragProgressPage;
class CRegDefragResultsPage;

class CUtilitiesPage : public CBaseTabPage, public IPageWithHeader, public ILockedPage {
public:
    // The sub-pages are made by the installation's NoVersion2 at the time.
    CUtilitiesPage();
    ~CUtilitiesPage() override;

    // The shown sub-page's header (and logo).
    std::wstring GetHeaderText() const override;
    std::wstring GetHeaderImage() const override;
    // The shown sub-page's message while it must not be left.
    std::wstring GetLockedMessage() const override;

    CSubPageStdTabHolder& Holder() noexcept { return m_holder; }
    // The page shown when the utilities page is opened.
    CBaseTabPage& HomePage() const noexcept;
    CUtiStartupsPage& StartupsPage() const noexcept { return *m_startups; }
    // Null without the second version.
    CUtilitiesMainPage* MenuPage() const noexcept { return m_menu.get(); }
    CRegDefragWarningPage* DefragWarningPage() const noexcept { return m_warning.get(); }
    CRegDefragProgressPage* DefragProgressPage() const noexcept { return m_progress.get(); }
    CRegDefragResultsPage* DefragResultsPage() const noexcept { return m_results.get(); }

protected:
    bool OnInit() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnShowing() override;

private:
    CSubPageStdTabHolder m_holder;
    std::unique_ptr<CUtiStartupsPage> m_startups;
    std::unique_ptr<CUtilitiesMainPage> m_menu;
    std::unique_ptr<CRegDefragWarningPage> m_warning;
    std::unique_ptr<CRegDefragProgressPage> m_progress;
    std::unique_ptr<CRegDefragResultsPage> m_results;
    bool m_homeActivated = false; // OnShowing showed the first page (and told it)
};
