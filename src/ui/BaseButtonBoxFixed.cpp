#include "ui/BaseButtonBoxFixed.h"

RECT FixedButtonRect(const RECT& row, int index, int columns, const ButtonBoxMargins& margins, int width, int height)
{
    const int column = columns > 0 ? index % columns : 0;
    RECT r;
    r.left = row.left + margins.left + column * (margins.right + width + margins.left);
    r.right = r.left + width;
    r.top = row.top + margins.top;
    r.bottom = r.top + height;
    return r;
}
