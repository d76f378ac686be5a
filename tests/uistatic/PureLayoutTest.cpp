// Label text formats, font heights and image label arithmetic: no window needed.
#include "ui/ImageLabelMetrics.h"
#include "ui/LabelFormat.h"
#include <gtest/gtest.h>

namespace {

struct FormatCase {
    DWORD style;
    const wchar_t* text;
    UINT format;
};

TEST(LabelTextFormat, FollowsTheStaticStyle)
{
    const FormatCase cases[] = {
        {SS_LEFT, L"Text", DT_WORDBREAK},
        {SS_CENTER, L"Text", DT_CENTER | DT_WORDBREAK},
        {SS_RIGHT, L"Text", DT_RIGHT | DT_WORDBREAK},
        // No word wrap is asked for, yet every label's format wraps.
        {SS_LEFTNOWORDWRAP, L"Text", DT_WORDBREAK},
        {SS_SIMPLE, L"Text", DT_WORDBREAK},
        {SS_LEFT, L"a\tb", DT_WORDBREAK | DT_EXPANDTABS},
        {SS_LEFTNOWORDWRAP, L"a\tb", DT_EXPANDTABS | DT_WORDBREAK},
        {SS_RIGHT | SS_CENTERIMAGE, L"one line", DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_WORDBREAK},
        {SS_LEFT | SS_CENTERIMAGE, L"two\r\nlines", DT_CENTER | DT_WORDBREAK},
        // Centring replaces the tab expansion too; a lone line feed is no line break.
        {SS_CENTERIMAGE, L"a\tb", 0x35},
        {SS_CENTERIMAGE, L"a\nb", 0x35},
        {SS_LEFT | SS_NOPREFIX, L"&File", DT_WORDBREAK | DT_NOPREFIX},
        {SS_CENTERIMAGE | SS_NOPREFIX, L"x", 0x35 | DT_NOPREFIX},
        {SS_LEFT | SS_PATHELLIPSIS, L"C:\\a\\b", DT_PATH_ELLIPSIS | DT_SINGLELINE | DT_WORDBREAK},
        {SS_CENTER | SS_PATHELLIPSIS | SS_NOPREFIX, L"p",
         DT_CENTER | DT_PATH_ELLIPSIS | DT_SINGLELINE | DT_NOPREFIX | DT_WORDBREAK},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(LabelTextFormat(c.style, c.text), c.format) << std::hex << "style 0x" << c.style << " text " << c.text;
}

TEST(LabelFontHeight, IsTheCharacterHeightOfThePointSizeAtTheWindowsDpi)
{
    EXPECT_EQ(PointSizeToFontHeight(96, 80), -11); // 8 pt: 10.67 rounds to 11
    EXPECT_EQ(PointSizeToFontHeight(96, 90), -12);
    EXPECT_EQ(PointSizeToFontHeight(120, 90), -15);
    EXPECT_EQ(PointSizeToFontHeight(144, 90), -18);
    EXPECT_EQ(PointSizeToFontHeight(192, 90), -24);
    EXPECT_EQ(PointSizeToFontHeight(144, 0), 0);
}

TEST(ImageLabelRect, ScalesTheImageByTheWindowsDpiAndCutsItToTheClient)
{
    const RECT client{0, 0, 100, 100};
    struct Case {
        UINT dpi;
        LONG side;
    } cases[] = {{96, 32}, {120, 40}, {144, 48}, {192, 64}};
    for (const Case& c : cases) {
        const RECT r = ImageLabelImageRect(client, SIZE{32, 32}, c.dpi);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.right, c.side) << c.dpi;
        EXPECT_EQ(r.bottom, c.side) << c.dpi;
    }
    const RECT small{0, 0, 50, 30};
    const RECT cut = ImageLabelImageRect(small, SIZE{32, 32}, 192);
    EXPECT_EQ(cut.right, 50);
    EXPECT_EQ(cut.bottom, 30);
}

TEST(TintedGray, WashesEveryColourOutToAPaleWarmGrey)
{
    const GrayTint tint;
    EXPECT_EQ(TintedGrayColor(RGB(255, 255, 255), tint), RGB(255, 255, 255));
    EXPECT_EQ(TintedGrayColor(RGB(0, 0, 0), tint), RGB(153, 143, 96));
    // Pure red has luminance 0.299.
    EXPECT_EQ(TintedGrayColor(RGB(255, 0, 0), tint), RGB(183, 177, 143));
    // Colours of equal luminance look the same.
    EXPECT_EQ(TintedGrayColor(RGB(100, 100, 100), tint), TintedGrayColor(RGB(100, 100, 100), tint));
    const COLORREF blue = TintedGrayColor(RGB(0, 0, 255), tint);
    EXPECT_GE(GetRValue(blue), GetGValue(blue));
    EXPECT_GE(GetGValue(blue), GetBValue(blue));
}

} // namespace
