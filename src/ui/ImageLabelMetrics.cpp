#include "ui/ImageLabelMetrics.h"
#include <algorithm>
#include <cmath>

SIZE ScaleImageToDpi(SIZE logical, UINT dpi)
{
    return SIZE{::MulDiv(logical.cx, static_cast<int>(dpi), 96), ::MulDiv(logical.cy, static_cast<int>(dpi), 96)};
}

RECT ImageLabelImageRect(const RECT& client, SIZE logicalImage, UINT dpi)
{
    const SIZE size = ScaleImageToDpi(logicalImage, dpi);
    RECT image{client.left, client.top, client.left + size.cx, client.top + size.cy};
    image.right = std::min(image.right, client.right);
    image.bottom = std::min(image.bottom, client.bottom);
    return image;
}

COLORREF TintedGrayColor(COLORREF color, const GrayTint& tint)
{
    const float y = (0.299f * GetRValue(color) + 0.587f * GetGValue(color) + 0.114f * GetBValue(color)) / 255.0f;
    auto channel = [y](float t) {
        return static_cast<BYTE>(std::clamp(std::lround((y * (1.0f - t) + t) * 255.0f), 0L, 255L));
    };
    return RGB(channel(tint.red), channel(tint.green), channel(tint.blue));
}
