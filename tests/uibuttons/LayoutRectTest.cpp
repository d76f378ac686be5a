/*
 * Checks LayoutRect, which places a piece inside an area from a LayoutSpec (x, y, w, h and a mode
 * with share flags), against rectangles worked out by hand. A table test covers each mode, the
 * share flags and rounding; a second test checks the text layout of the box page's buttons on an
 * area shrunk by 4 pixels.
 */
#include "ui/LayoutRect.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// One table row: a label printed on failure, the rule given to LayoutRect and the rectangle it
// must return.
struct LayoutCase {
    const char* what;
    LayoutSpec rule;
    RECT expected;
};

std::string Text(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

} // namespace

// A 200 x 100 area at (10, 20) and pieces of 30 x 40 pixels (or shares).
TEST(LayoutRectTest, ModesAnchorAndFlagsScale)
{
    // Per the expectations, top and bottom bands keep the x offset 5 and span the width (15..215),
    // side bands keep y 7 and span the height (27..127), corners drop both offsets, and free mode
    // keeps both, giving (15,27)-(45,67).
    const RECT area{10, 20, 210, 120};
    // Shares are taken of the area size: x 0.25*200=50 gives left 60 and w 0.5*200=100 gives right
    // 160; an h share of 0.25*100=25 at bottom right puts the top at 95; 2.5 rounds to 3 and 10.4
    // to 10.
    const LayoutCase cases[] = {
        {"band top: full width, top, own height", {5, 7, 30, 40, LayoutSpec::kBandTop}, {15, 20, 215, 60}},
        {"band left: left, full height", {5, 7, 30, 40, LayoutSpec::kBandLeft}, {10, 27, 40, 127}},
        {"band right: right-aligned, full height", {5, 7, 30, 40, LayoutSpec::kBandRight}, {180, 27, 210, 127}},
        {"band bottom: full width, bottom", {5, 7, 30, 40, LayoutSpec::kBandBottom}, {15, 80, 215, 120}},
        {"top-left corner", {5, 7, 30, 40, LayoutSpec::kTopLeft}, {10, 20, 40, 60}},
        {"top-right corner", {5, 7, 30, 40, LayoutSpec::kTopRight}, {180, 20, 210, 60}},
        {"bottom-left corner", {5, 7, 30, 40, LayoutSpec::kBottomLeft}, {10, 80, 40, 120}},
        {"bottom-right corner", {5, 7, 30, 40, LayoutSpec::kBottomRight}, {180, 80, 210, 120}},
        {"free, pixels", {5, 7, 30, 40, LayoutSpec::kFree}, {15, 27, 45, 67}},
        {"any mode above 8 is free", {5, 7, 30, 40, 0xF}, {15, 27, 45, 67}},
        {"free, x and w shares", {0.25f, 7, 0.5f, 40, LayoutSpec::kFree | LayoutSpec::kXFraction | LayoutSpec::kWFraction},
         {60, 27, 160, 67}},
        {"free, y and h shares", {5, 0.1f, 30, 0.5f, LayoutSpec::kFree | LayoutSpec::kYFraction | LayoutSpec::kHFraction},
         {15, 30, 45, 80}},
        {"default rule is the whole area", LayoutSpec{}, area},
        {"h share ignored by side bands", {5, 7, 30, 0.5f, LayoutSpec::kBandLeft | LayoutSpec::kHFraction}, {10, 27, 40, 127}},
        {"bottom corner with h share", {0, 0, 30, 0.25f, LayoutSpec::kBottomRight | LayoutSpec::kHFraction},
         {180, 95, 210, 120}},
        {"halves round up", {2.5f, 2.5f, 10.5f, 10.4f, LayoutSpec::kFree}, {13, 23, 24, 33}},
    };
    for (const LayoutCase& c : cases) {
        const RECT r = LayoutRect(area, c.rule);
        EXPECT_TRUE(EqualRect(&r, &c.expected)) << c.what << ": got " << Text(r) << ", expected " << Text(c.expected);
    }
}

// The box page's text layout on a 200 x 40 button whose text area is the
// button shrunk by 4 pixels (192 x 32).
TEST(LayoutRectTest, BoxPageTextLayoutOnTheShrunkButtonArea)
{
    RECT area{0, 0, 200, 40};
    InflateRect(&area, -4, -4);
    const LayoutSpec text{0.08f, 0, 0.84f, 1.0f, LayoutSpec::kFree | LayoutSpec::kAllFractions};
    const RECT r = LayoutRect(area, text);
    // 0.08*192=15.36 rounds to 15, plus the 4-pixel inset; the width 0.84*192=161.28 rounds to
    // 161; y 0 and h 1.0 keep the full inset height 4..36.
    EXPECT_EQ(r.left, 19);   // 4 + 15.36
    EXPECT_EQ(r.right - r.left, 161); // 161.28
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.bottom, 36);
}
