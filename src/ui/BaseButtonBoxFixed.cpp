/*
 * Places each button of a fixed-size box at its own offset inside the list row, and sizes the
 * list's columns and rows to match.
 */
#include "ui/BaseButtonBoxFixed.h"

RECT FixedButtonRect(const RECT& row, int index, int columns, const ButtonBoxMargins& margins, int width, int height)
{
    const int column = columns > 0 ? index % columns : 0;
    RECT r;
    // Each column steps by left + width + right: left 4, right 6, width 80 put column 2 at
    // row.left + 4 + 2 * 90 = row.left + 184. The bottom margin enters only through RowHeight.
    r.left = row.left + margins.left + column * (margins.right + width + margins.left);
    r.right = r.left + width;
    r.top = row.top + margins.top;
    r.bottom = r.top + height;
    return r;
}

void CBaseButtonBoxFixed::SetButtonSize(const ButtonBoxMargins& margins, int width, int height)
{
    m_margins = margins;
    m_width = width;
    m_height = height;
    if (!m_hwnd)
        return;
    ::SendMessageW(m_hwnd, LB_SETCOLUMNWIDTH, static_cast<WPARAM>((margins.left + width + margins.right) * m_columns), 0);
    ::SendMessageW(m_hwnd, LB_SETITEMHEIGHT, 0, MAKELPARAM(RowHeight(), 0));
    Invalidate();
}

bool CBaseButtonBoxFixed::GetButtonRect(int index, RECT& rect) const
{
    RECT row;
    if (!RowRect(index / m_columns, row))
        return false;
    rect = FixedButtonRect(row, index, m_columns, m_margins, m_width, m_height);
    return true;
}
