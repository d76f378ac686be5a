#pragma once
// Shows one page at a time in an area of its host dialog. Pages are added
// with their tab button (or none); Ctrl+Tab and Ctrl+Shift+Tab inside the
// host click the next or previous visible, enabled tab.
#include "ui/BaseTabPage.h"
#include <vector>

class CTabPageHolder {
public:
    struct Entry {
        CBaseTabPage* page;
        CWindow* tab; // may be null
    };

    // Registers with the host for its keyboard (host outlives the holder's use).
    explicit CTabPageHolder(CBaseDlg& host);
    virtual ~CTabPageHolder();
    CTabPageHolder(const CTabPageHolder&) = delete;
    CTabPageHolder& operator=(const CTabPageHolder&) = delete;

    // Creates the page's window in the host at `area` (host client
    // coordinates), hidden, and adds it with its tab.
    void AddPage(CBaseTabPage& page, const RECT& area, CWindow* tab = nullptr, bool backgroundFromHost = true);
    // The area a placeholder control of the host covers (host client coordinates).
    RECT AreaOf(int placeholderId) const;

    // Shows the page and hides the current one: the new page's OnShowing, the
    // current page hidden and its OnHidden, the new page shown, sent
    // UM_PAGE_ACTIVATED (posted) and given the focus. An already shown page
    // is only repainted. False for a page that was never added.
    bool ShowPage(CBaseTabPage& page);

    CBaseTabPage* CurrentPage() const noexcept { return m_current; }
    // The tab of the page shown (kept by the tab buttons).
    CWindow* CurrentTab() const noexcept { return m_currentTab; }
    void SetCurrentTab(CWindow* tab) noexcept { m_currentTab = tab; }
    CWindow* TabOf(const CBaseTabPage& page) const;
    CBaseTabPage* PageOf(const CWindow& tab) const;
    const std::vector<Entry>& Pages() const noexcept { return m_pages; }
    CBaseDlg& Host() const noexcept { return m_host; }

    // Ctrl+Tab handling for the host's PreTranslateMessage; true when used.
    bool TranslateKey(const MSG& message);

private:
    CBaseDlg& m_host;
    std::vector<Entry> m_pages;
    CBaseTabPage* m_current = nullptr;
    CWindow* m_currentTab = nullptr;
};
