#pragma once
// A page holder with a way back: each page switch remembers the page left.
#include "ui/TabPageHolder.h"

class CSubPageStdTabHolder : public CTabPageHolder {
public:
    using CTabPageHolder::CTabPageHolder;

    // ShowPage, remembering the page left on the back stack (not when the
    // page is already shown).
    bool ShowSubPage(CBaseTabPage& page);
    // With at least n pages on the back stack: takes n of them and shows the
    // last one taken (without remembering the page left). Else nothing.
    bool GoBack(size_t n);
    size_t BackDepth() const noexcept { return m_back.size(); }
    // Forgets the way back.
    void ClearBackStack() noexcept { m_back.clear(); }

private:
    std::vector<CBaseTabPage*> m_back;
};
