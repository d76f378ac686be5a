#pragma once
// The arithmetic of an image label: how large its image is drawn at a
// window's DPI, and the washed-out monochrome a disabled label shows.
#include "base/Windows.h"

// The tint of the disabled look, applied to the luminance.
struct GrayTint {
    float red = 0.6f;
    float green = 0.5625f;
    float blue = 0.375f;
};

// An image's logical size drawn in a window of the given DPI.
SIZE ScaleImageToDpi(SIZE logical, UINT dpi);

// Where the image lies: from the client's top-left corner, the image's size
// at the window's DPI, cut to the client rectangle.
RECT ImageLabelImageRect(const RECT& client, SIZE logicalImage, UINT dpi);

// The colour a pixel takes through the tinted grey colour matrix: each
// channel is Y * (1 - t) + t with Y the pixel's luminance.
COLORREF TintedGrayColor(COLORREF color, const GrayTint& tint);
