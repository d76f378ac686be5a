/*
 * Shows one page at a time in its host dialog and maps pages to their tab windows. AddPage creates
 * and records a page, ShowPage moves m_current from page to page, and TranslateKey, reached
 * through the keyboard registration made in the constructor, turns Ctrl+Tab into a click on a tab.
 */
#include "ui/TabPageHolder.h"
#include "base/WindowMessages.h"
#include <algorithm>

CTabPageHolder::CTabPageHolder(CBaseDlg& host) : m_host(host)
{
    m_host.AddKeyboardHolder(this);
}

CTabPageHolder::~CTabPageHolder()
{
    m_host.RemoveKeyboardHolder(this);
}

void CTabPageHolder::AddPage(CBaseTabPage& page, const RECT& area, CWindow* tab, bool backgroundFromHost)
{
    page.CreatePage(m_host, area, backgroundFromHost);
    m_pages.push_back({&page, tab});
}

RECT CTabPageHolder::AreaOf(int placeholderId) const
{
    // A missing placeholder gives an all-zero rectangle.
    RECT r{};
    HWND placeholder = ::GetDlgItem(m_host.Handle(), placeholderId);
    // GetWindowRect gives screen coordinates; MapWindowPoints treats the RECT as its two corner
    // POINTs to turn them into host client coordinates.
    if (placeholder) {
        ::GetWindowRect(placeholder, &r);
        ::MapWindowPoints(HWND_DESKTOP, m_host.Handle(), reinterpret_cast<POINT*>(&r), 2);
    }
    return r;
}

CWindow* CTabPageHolder::TabOf(const CBaseTabPage& page) const
{
    // Linear search where the first matching entry wins, null when none; PageOf searches the same
    // way by tab.
    auto it = std::find_if(m_pages.begin(), m_pages.end(), [&](const Entry& e) { return e.page == &page; });
    return it == m_pages.end() ? nullptr : it->tab;
}

CBaseTabPage* CTabPageHolder::PageOf(const CWindow& tab) const
{
    auto it = std::find_if(m_pages.begin(), m_pages.end(), [&](const Entry& e) { return e.tab == &tab; });
    return it == m_pages.end() ? nullptr : it->page;
}

bool CTabPageHolder::ShowPage(CBaseTabPage& page)
{
    if (std::none_of(m_pages.begin(), m_pages.end(), [&](const Entry& e) { return e.page == &page; }))
        return false;
    if (m_current == &page) {
        ::RedrawWindow(page.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return true;
    }
    page.OnShowing();
    CBaseTabPage* previous = m_current;
    if (previous) {
        ::ShowWindow(previous->Handle(), SW_HIDE);
        previous->OnHidden();
    }
    m_current = &page;
    ::ShowWindow(page.Handle(), SW_SHOW);
    ::PostMessageW(page.Handle(), UM_PAGE_ACTIVATED, 0, 0);
    ::SetFocus(page.Handle());
    return true;
}

bool CTabPageHolder::TranslateKey(const MSG& message)
{
    // GetKeyState is negative only while the key is down, so this returns unless Ctrl is held.
    if (message.message != WM_KEYDOWN || message.wParam != VK_TAB || ::GetKeyState(VK_CONTROL) >= 0)
        return false;
    HWND host = m_host.Handle();
    // Only keys aimed at the host or a window inside it count, and only while the host is visible.
    if (!host || (message.hwnd != host && !::IsChild(host, message.hwnd)) || !::IsWindowVisible(host))
        return false;
    std::vector<CWindow*> tabs;
    for (const Entry& e : m_pages)
        if (e.tab && e.tab->Handle() && ::IsWindowVisible(e.tab->Handle()) && ::IsWindowEnabled(e.tab->Handle()))
            tabs.push_back(e.tab);
    if (tabs.empty())
        return false;
    CWindow* current = m_current ? TabOf(*m_current) : nullptr;
    auto at = std::find(tabs.begin(), tabs.end(), current);
    const bool back = ::GetKeyState(VK_SHIFT) < 0;
    size_t index = 0;
    // When the current page has no tab among the candidates, Tab starts at the first one and
    // Shift+Tab at the last.
    if (at == tabs.end())
        index = back ? tabs.size() - 1 : 0;
    else {
        const size_t here = static_cast<size_t>(at - tabs.begin());
        // Wraps both ways: with three tabs, Shift from index 0 gives (0 + 3 - 1) % 3 = 2, and
        // forward from index 2 gives 0.
        index = back ? (here + tabs.size() - 1) % tabs.size() : (here + 1) % tabs.size();
    }
    ::SendMessageW(tabs[index]->Handle(), BM_CLICK, 0, 0);
    return true;
}
