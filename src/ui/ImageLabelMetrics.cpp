/*
 * Places a label's image at the client's top-left corner at its drawn size, cut at the client's
 * right and bottom edges.
 */
#include "ui/ImageLabelMetrics.h"
#include <algorithm>

RECT ImageLabelImageRect(const RECT& client, SIZE drawnSize)
{
    RECT image{client.left, client.top, client.left + drawnSize.cx, client.top + drawnSize.cy};
    image.right = std::min(image.right, client.right);
    image.bottom = std::min(image.bottom, client.bottom);
    return image;
}
