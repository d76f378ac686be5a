#include "ui/XPButton.h"
#include <cstdlib>

std::optional<RECT> SnapRectToImageSize(const RECT& button, SIZE target, int tolerance)
{
    const LONG dw = target.cx - (button.right - button.left);
    const LONG dh = target.cy - (button.bottom - button.top);
    if (std::labs(dw) > tolerance || std::labs(dh) > tolerance || (dw == 0 && dh == 0))
        return std::nullopt;
    RECT r;
    r.left = button.left - dw / 2;
    r.top = button.top - dh / 2;
    r.right = r.left + target.cx;
    r.bottom = r.top + target.cy;
    return r;
}
