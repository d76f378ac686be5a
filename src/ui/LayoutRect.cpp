/*
 * Turns a LayoutSpec into a pixel rectangle inside a parent: each value is read as pixels or as a
 * share of the parent's size, then the anchor mode overrides the position or size it pins; modes
 * above 7 change nothing.
 */
#include "ui/LayoutRect.h"

namespace {

// Rounds as the layouts were designed with: add a half and truncate.
LONG Round(float value)
{
    return static_cast<LONG>(value + 0.5f);
}

} // namespace

RECT LayoutRect(const RECT& parent, const LayoutSpec& rule)
{
    const LONG pw = parent.right - parent.left;
    const LONG ph = parent.bottom - parent.top;
    const float W = static_cast<float>(pw);
    const float H = static_cast<float>(ph);
    const DWORD mode = rule.flags & LayoutSpec::kModeMask;

    float left = parent.left + ((rule.flags & LayoutSpec::kXFraction) ? rule.x * W : rule.x);
    float top = parent.top + ((rule.flags & LayoutSpec::kYFraction) ? rule.y * H : rule.y);
    float width = (rule.flags & LayoutSpec::kWFraction) ? rule.w * W : rule.w;
    // Left and right bands always take the parent's full height.
    float height = (mode == LayoutSpec::kBandLeft || mode == LayoutSpec::kBandRight)
                       ? H
                       : ((rule.flags & LayoutSpec::kHFraction) ? rule.h * H : rule.h);

    if (mode == LayoutSpec::kBandTop || mode == LayoutSpec::kTopLeft || mode == LayoutSpec::kTopRight)
        top = static_cast<float>(parent.top);
    if (mode == LayoutSpec::kBandLeft || mode == LayoutSpec::kTopLeft || mode == LayoutSpec::kBottomLeft)
        left = static_cast<float>(parent.left);
    if (mode == LayoutSpec::kBandTop || mode == LayoutSpec::kBandBottom)
        width = W;

    // Bottom anchors put the piece's bottom on the parent's: top 0, height 100 and piece height 20
    // give top 80.
    if (mode == LayoutSpec::kBandBottom || mode == LayoutSpec::kBottomLeft || mode == LayoutSpec::kBottomRight)
        top = parent.top + H - height;
    if (mode == LayoutSpec::kBandRight || mode == LayoutSpec::kTopRight || mode == LayoutSpec::kBottomRight)
        left = parent.left + W - width;

    RECT r;
    r.left = Round(left);
    r.top = Round(top);
    // Right and bottom come from the rounded edge plus the rounded size: left 10.5 rounds to 11,
    // width 20.4 to 20, so right is 31.
    r.right = r.left + Round(width);
    r.bottom = r.top + Round(height);
    return r;
}
