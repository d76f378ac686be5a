#include "ui/BaseButtonBox.h"
#include <algorithm>

int ButtonBoxRowCount(int buttons, int columns)
{
    if (buttons <= 0 || columns <= 0)
        return 0;
    return (buttons + columns - 1) / columns;
}

RECT EvenButtonRect(const RECT& row, int index, int columns)
{
    const int column = columns > 0 ? index % columns : 0;
    const int width = columns > 0 ? (row.right - row.left) / columns : row.right - row.left;
    RECT r = row;
    r.left = row.left + column * width;
    r.right = r.left + width;
    return r;
}

int NextHotButton(int hot, UINT key, int buttons, int columns, int pageRows)
{
    if (buttons <= 0)
        return -1;
    columns = std::max(columns, 1);
    int next = hot;
    if (hot < 0) {
        switch (key) {
        case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
            return key == VK_END ? buttons - 1 : 0;
        default:
            return hot;
        }
    }
    const int page = std::max(pageRows, 1) * columns;
    switch (key) {
    case VK_LEFT: next = hot - 1; break;
    case VK_RIGHT: next = hot + 1; break;
    case VK_UP: next = hot - columns; break;
    case VK_DOWN: next = hot + columns; break;
    case VK_PRIOR: next = hot - page; break;
    case VK_NEXT: next = hot + page; break;
    case VK_HOME: return 0;
    case VK_END: return buttons - 1;
    default: return hot;
    }
    if (next < 0)
        return key == VK_PRIOR ? hot % columns : hot;
    if (next >= buttons) {
        if (key == VK_NEXT) {
            // Stay in the column when the last row has that column.
            const int lastRowFirst = (ButtonBoxRowCount(buttons, columns) - 1) * columns;
            const int candidate = lastRowFirst + hot % columns;
            return candidate < buttons ? candidate : buttons - 1;
        }
        // Down into a last row that has no button in this column goes to its last one.
        if (key == VK_DOWN && hot / columns < ButtonBoxRowCount(buttons, columns) - 1)
            return buttons - 1;
        return hot;
    }
    return next;
}
