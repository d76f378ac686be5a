/*
 * Keeps a stack of pages left, so ShowSubPage pushes the page it replaces and GoBack pops n
 * entries and shows the deepest one popped.
 */
#include "ui/SubPageStdTabHolder.h"

bool CSubPageStdTabHolder::ShowSubPage(CBaseTabPage& page)
{
    CBaseTabPage* previous = CurrentPage();
    if (!ShowPage(page))
        return false;
    if (previous && previous != &page)
        m_back.push_back(previous);
    return true;
}

bool CSubPageStdTabHolder::GoBack(size_t n)
{
    if (n == 0 || m_back.size() < n)
        return false;
    CBaseTabPage* target = nullptr;
    for (size_t i = 0; i < n; ++i) {
        target = m_back.back();
        m_back.pop_back();
    }
    return ShowPage(*target);
}
