// Label text formats and image label geometry: no window needed.
#include "ui/ImageLabelMetrics.h"
#include "ui/LabelFormat.h"
#include <gtest/gtest.h>

namespace {

// A static style and its text, with the DrawText format that LabelTextFormat must return for them.
struct FormatCase {
    DWORD style;
    const wchar_t* text;
    UINT format;
};

TEST(LabelTextFormat, FollowsTheStaticStyle)
{
    // The text matters as well as the style: a tab adds DT_EXPANDTABS, and with SS_CENTERIMAGE a
    // single line gets DT_VCENTER and DT_SINGLELINE while CR LF text gets only DT_CENTER.
    // SS_CENTERIMAGE yields DT_CENTER even beside SS_RIGHT or SS_LEFT, and SS_PATHELLIPSIS brings
    // DT_SINGLELINE with it.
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

TEST(ImageLabelRect, StartsAtTheClientsCornerAndIsCutToIt)
{
    const RECT client{0, 0, 100, 100};
    // An image smaller than the client keeps its own size, anchored at the client's top-left
    // corner.
    const RECT whole = ImageLabelImageRect(client, SIZE{40, 40});
    EXPECT_EQ(whole.left, 0);
    EXPECT_EQ(whole.top, 0);
    EXPECT_EQ(whole.right, 40);
    EXPECT_EQ(whole.bottom, 40);
    // A 64 x 64 image in a 50 x 30 client is cut to 50 x 30.
    const RECT cut = ImageLabelImageRect(RECT{0, 0, 50, 30}, SIZE{64, 64});
    EXPECT_EQ(cut.right, 50);
    EXPECT_EQ(cut.bottom, 30);
}

} // namespace
