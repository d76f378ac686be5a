/*
 * The utilities tab hosts its sub-pages in m_holder: always the startup page, plus the menu and
 * the three registry defragmentation pages unless NoVersion2 is set. OnInit adds them, sized to
 * the client area, and links each page to the one it opens next. Showing the tab returns to
 * HomePage. Activation is forwarded to the current sub-page, and header and locked-message queries
 * pass to it when it implements the interface.
 */
#include "ui/UtilitiesPage.h"
#include "ui/RegDefragProgressPage.h"
#include "ui/RegDefragResultsPage.h"
#include "ui/RegDefragWarningPage.h"
#include "ui/UtiStartupsPage.h"
#include "ui/UtilitiesMainPage.h"
#include "base/WindowMessages.h"
#include "config/Installation.h"
#include "dialogs/UtilitiesPageIds.h"

CUtilitiesPage::CUtilitiesPage() : CBaseTabPage(IDD_UTILITIES_PAGE, L"pgUtilities"), m_holder(*this)
{
    m_startups = std::make_unique<CUtiStartupsPage>();
    if (!Installation().NoVersion2) {
        m_menu = std::make_unique<CUtilitiesMainPage>();
        m_warning = std::make_unique<CRegDefragWarningPage>();
        m_progress = std::make_unique<CRegDefragProgressPage>();
        m_results = std::make_unique<CRegDefragResultsPage>();
    }
}

CUtilitiesPage::~CUtilitiesPage() = default;

// The menu is created under the same condition as the defragmentation pages, so without them the
// startup page is home and has no Back.
CBaseTabPage& CUtilitiesPage::HomePage() const noexcept
{
    if (m_menu)
        return *m_menu;
    return *m_startups;
}

bool CUtilitiesPage::OnInit()
{
    RECT area{};
    ::GetClientRect(m_hwnd, &area);
    m_holder.AddPage(*m_startups, area);
    if (m_menu) {
        m_holder.AddPage(*m_menu, area);
        m_holder.AddPage(*m_warning, area);
        m_holder.AddPage(*m_progress, area);
        m_holder.AddPage(*m_results, area);
        m_menu->SetTools(&m_holder, m_warning.get(), m_startups.get());
        m_warning->SetHolder(&m_holder, m_progress.get());
        m_progress->SetHolder(&m_holder, m_results.get());
        m_results->SetHolder(&m_holder);
        m_startups->SetHolder(&m_holder, true);
    } else {
        m_startups->SetHolder(&m_holder, false);
    }
    return CBaseTabPage::OnInit();
}

void CUtilitiesPage::OnShowing()
{
    // Opening the utilities page starts again from its first page. (While a
    // defragmentation runs the main window is busy and cannot leave it.)
    m_homeActivated = false;
    // ShowPage already activates the page, so m_homeActivated makes OnMessage skip its own post. A
    // second UM_PAGE_ACTIVATED would make the startup page queue a reload right behind its first
    // load.
    if (m_holder.CurrentPage() != &HomePage()) {
        m_holder.ShowPage(HomePage()); // tells the page it is shown
        m_holder.ClearBackStack();
        m_homeActivated = true;
    }
}

bool CUtilitiesPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (message == UM_PAGE_ACTIVATED) {
        // The sub-page shown learns it is on screen again (the startup list
        // reloads, the menu takes the focus).
        if (CBaseTabPage* page = m_holder.CurrentPage()) {
            if (!m_homeActivated)
                ::PostMessageW(page->Handle(), UM_PAGE_ACTIVATED, 0, 0);
            ::SetFocus(page->Handle());
        }
        // Reset so only the activation right after OnShowing is skipped.
        m_homeActivated = false;
        result = 0;
        return true;
    }
    return CBaseTabPage::OnMessage(message, wParam, lParam, result);
}

std::wstring CUtilitiesPage::GetHeaderText() const
{
    // Empty when there is no current page or it does not implement IPageWithHeader; dynamic_cast
    // of null yields null.
    if (auto* page = dynamic_cast<IPageWithHeader*>(m_holder.CurrentPage()))
        return page->GetHeaderText();
    return {};
}

std::wstring CUtilitiesPage::GetHeaderImage() const
{
    if (auto* page = dynamic_cast<IPageWithHeader*>(m_holder.CurrentPage()))
        return page->GetHeaderImage();
    return {};
}

std::wstring CUtilitiesPage::GetLockedMessage() const
{
    if (auto* page = dynamic_cast<ILockedPage*>(m_holder.CurrentPage()))
        return page->GetLockedMessage();
    return {};
}
