#pragma once
// The geometry and disabled look of an image label.
#include "base/Windows.h"

// The tint of the disabled look, applied to the luminance.
struct GrayTint {
    float red = 0.6f;
    float green = 0.5625f;
    float blue = 0.375f;
};

// Where the image lies: from the client's top-left corner at the size it is
// drawn (its logical size at the window's DPI), cut to the client rectangle.
RECT ImageLabelImageRect(const RECT& client, SIZE drawnSize);
