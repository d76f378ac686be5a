/*
 * Maps a layout spec to pixels inside a parent rectangle: x, y, w and h are pixels or shares of
 * the parent's size by their fraction bits, and anchor modes 0 to 7 then pin a side, corner or
 * full band.
 */
#include "ui/LayoutSpec.h"

namespace {

// Rounds as the layouts were designed with: add a half and truncate.
LONG Round(float value)
{
    return static_cast<LONG>(value + 0.5f);
}

} // namespace

RECT LayoutRect(const RECT& parent, const LayoutSpec& spec)
{
    const LONG pw = parent.right - parent.left;
    const LONG ph = parent.bottom - parent.top;
    const float W = static_cast<float>(pw);
    const float H = static_cast<float>(ph);
    const DWORD mode = spec.flags & LayoutSpec::kModeMask;

    float left = parent.left + ((spec.flags & LayoutSpec::kXFraction) ? spec.x * W : spec.x);
    float top = parent.top + ((spec.flags & LayoutSpec::kYFraction) ? spec.y * H : spec.y);
    float width = (spec.flags & LayoutSpec::kWFraction) ? spec.w * W : spec.w;
    // Left and right bands ignore h and span the parent's whole height.
    float height = (mode == LayoutSpec::kBandLeft || mode == LayoutSpec::kBandRight)
                       ? H
                       : ((spec.flags & LayoutSpec::kHFraction) ? spec.h * H : spec.h);

    if (mode == LayoutSpec::kBandTop || mode == LayoutSpec::kTopLeft || mode == LayoutSpec::kTopRight)
        top = static_cast<float>(parent.top);
    if (mode == LayoutSpec::kBandLeft || mode == LayoutSpec::kTopLeft || mode == LayoutSpec::kBottomLeft)
        left = static_cast<float>(parent.left);
    if (mode == LayoutSpec::kBandTop || mode == LayoutSpec::kBandBottom)
        width = W;

    // Bottom anchors place the top at the parent's bottom minus the height: top 50, height 200 and
    // piece height 30 give top 220.
    if (mode == LayoutSpec::kBandBottom || mode == LayoutSpec::kBottomLeft || mode == LayoutSpec::kBottomRight)
        top = parent.top + H - height;
    if (mode == LayoutSpec::kBandRight || mode == LayoutSpec::kTopRight || mode == LayoutSpec::kBottomRight)
        left = parent.left + W - width;

    RECT r;
    r.left = Round(left);
    r.top = Round(top);
    r.right = r.left + Round(width);
    // The size is rounded separately from the edge, so a rectangle keeps its rounded width
    // wherever its left edge lands.
    r.bottom = r.top + Round(height);
    return r;
}
