#pragma once
// The first page of a registry defragmentation: what it does, what to close
// first; Back returns to the menu, Next starts the compaction.
#include "ui/Label.h"
#include "ui/MainTabWithHeaderIcon.h"
#include "ui/XHTMLStatic.h"
#include "ui/XPButton.h"
#include "base/Unique.h"

class CSubPageStdTabHolder;

// The warning page's text: the explanation, then the warning in big bold red.
std::wstring DefragWarningMarkup(const std::wstring& text, const std::wstring& warningWord,
                                 const std::wstring& warning);

class CRegDefragWarningPage : public CMainTabWithHeaderIcon {
public:
    CRegDefragWarningPage();

    // The holder Back and Next work in; Next shows `progress`.
    void SetHolder(CSubPageStdTabHolder* holder, CBaseTabPage* progress) noexcept
    {
        m_holder = holder;
        m_progress = progress;
    }
    CXPButton& BackButton() noexcept { return m_back; }
    CXPButton& NextButton() noexcept { return m_next; }
    CLabel& Info() noexcept { return m_info; }
    const std::wstring& WarningMarkup() const noexcept { return m_markup; }

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    void OnDpiChanged(UINT dpi) override;

private:
    CSubPageStdTabHolder* m_holder = nullptr;
    CBaseTabPage* m_progress = nullptr;
    CLabel m_header;
    CLabel m_info;
    CXPButton m_back;
    CXPButton m_next;
    CXHTMLStatic m_warning;
    std::wstring m_markup;
};
