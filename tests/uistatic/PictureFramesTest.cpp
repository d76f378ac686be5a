// Playing an animation's frames onto its canvas: order, durations, disposal
// and transparency, read back from the canvas.
#include "GifFixture.h"
#include "base/GdiplusSession.h"
#include "ui/GifFrames.h"
#include "ui/PictureFrames.h"
#include <gtest/gtest.h>

namespace {

class PictureFramesTest : public ::testing::Test {
protected:
    // Each test holds a GDI+ session, started before the body loads any picture and ended after
    // it.
    UniqueGdiplus m_gdiplus = StartGdiplus();
};

// The animations below name colours by palette index 0 to 3, matching these four in order.
const COLORREF kRed = kGifFixturePalette[0], kGreen = kGifFixturePalette[1], kBlue = kGifFixturePalette[2],
               kWhite = kGifFixturePalette[3];

// Red screen; green block put back to the background; blue block put back
// to what lay under it; a white pixel; a frame that is wholly transparent.
std::vector<uint8_t> Animation()
{
    // Each row reads as left, top, width, height, palette index, delay in hundredths, disposal and
    // transparent index (-1 for none), as the checks below bear out: the second row is a 4 x 3
    // green block at (2, 1) with delay 4. Delays of 0 and 4 both play for 100 ms, 5 for 50, 10 for
    // 100 and 25 for 250.
    return MakeGif(8, 6,
                   {
                       {0, 0, 8, 6, 0, 0, 0, -1},
                       {2, 1, 4, 3, 1, 4, kGifDisposeToBackground, -1},
                       {5, 2, 3, 4, 2, 5, kGifDisposeToPrevious, -1},
                       {0, 0, 1, 1, 3, 10, 0, -1},
                       {0, 0, 8, 6, 3, 25, 0, 3},
                   });
}

TEST_F(PictureFramesTest, PlaysFramesWithTheirDurationsDisposalAndTransparency)
{
    CPictureFrames frames;
    ASSERT_TRUE(frames.Load(Animation()));
    EXPECT_TRUE(frames.Animated());
    EXPECT_EQ(frames.FrameCount(), 5u);
    EXPECT_EQ(frames.Size().cx, 8);
    EXPECT_EQ(frames.Size().cy, 6);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    // Before the first ShowNext no frame is current and the canvas holds the button-face
    // background.
    EXPECT_EQ(frames.CurrentFrame(), -1);
    EXPECT_EQ(frames.CanvasPixel(0, 0), face);

    EXPECT_EQ(frames.ShowNext(), 100u); // delay 0
    EXPECT_EQ(frames.CanvasPixel(7, 5), kRed);
    EXPECT_EQ(frames.ShowNext(), 100u); // delay 4
    // (2, 1) and (5, 3) are the green block's opposite corners: 2 + 4 - 1 = 5 and 1 + 3 - 1 = 3;
    // (1, 1) lies just outside it and keeps frame 0's red.
    EXPECT_EQ(frames.CanvasPixel(2, 1), kGreen);
    EXPECT_EQ(frames.CanvasPixel(5, 3), kGreen);
    EXPECT_EQ(frames.CanvasPixel(1, 1), kRed);
    EXPECT_EQ(frames.ShowNext(), 50u); // delay 5
    EXPECT_EQ(frames.CanvasPixel(2, 1), face) << "disposal 2 restores the background";
    EXPECT_EQ(frames.CanvasPixel(5, 2), kBlue);
    EXPECT_EQ(frames.ShowNext(), 100u); // delay 10
    EXPECT_EQ(frames.CanvasPixel(0, 0), kWhite);
    EXPECT_EQ(frames.CanvasPixel(5, 2), face) << "disposal 3 restores what lay under the frame";
    // (5, 2) returns to the background because the green block, disposed to the background, had
    // left it there before the blue frame, while (6, 2) was never green and returns to red.
    EXPECT_EQ(frames.CanvasPixel(6, 2), kRed);
    EXPECT_EQ(frames.CanvasPixel(7, 5), kRed);
    // The last frame's transparent index equals its own palette index 3, so it paints nothing and
    // every pixel stays; its delay of 25 gives 250 ms.
    EXPECT_EQ(frames.ShowNext(), 250u); // transparent frame
    EXPECT_EQ(frames.CanvasPixel(0, 0), kWhite);
    EXPECT_EQ(frames.CanvasPixel(6, 2), kRed);
    EXPECT_EQ(frames.CurrentFrame(), 4);
    // The loop starts over on the same canvas.
    EXPECT_EQ(frames.ShowNext(), 100u);
    EXPECT_EQ(frames.CurrentFrame(), 0);
    // Frame 0 covers the whole 8 x 6 screen in red, so it hides all marks of the earlier frames
    // without the canvas being cleared.
    EXPECT_EQ(frames.CanvasPixel(5, 2), kRed);

    // Rewind puts the background back and resets the position, so the next ShowNext shows frame 0
    // again.
    frames.Rewind();
    EXPECT_EQ(frames.CanvasPixel(7, 5), face);
    EXPECT_EQ(frames.ShowNext(), 100u);
    EXPECT_EQ(frames.CurrentFrame(), 0);
}

// A 2 x 1 bottom-up 24-bit BMP file: a picture that is not a GIF.
std::vector<uint8_t> TwoPixelBmp()
{
    // 14 bytes of file header and 40 of info header, then one pixel row: 2 pixels of 3 bytes make
    // 6, padded to 8 because BMP rows are padded to a multiple of 4.
    std::vector<uint8_t> bmp(54 + 8, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    // Little-endian fields: file size, pixel offset 54, info header size 40, width 2 and height 1;
    // byte 26 is the plane count, 28 the bit depth and 34 the pixel data size.
    put32(2, static_cast<uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, 1);
    bmp[26] = 1;
    bmp[28] = 24;
    put32(34, 8);
    // Each pixel is stored blue, green, red, so 0, 0, 255 is red.
    const uint8_t pixels[] = {0, 0, 255, 255, 0, 0}; // red, blue (BGR)
    std::copy(std::begin(pixels), std::end(pixels), bmp.begin() + 54);
    return bmp;
}

TEST_F(PictureFramesTest, OtherPicturesAndSingleImageGifsAreOneStillFrame)
{
    CPictureFrames frames;
    // A picture that is not a GIF loads as one still frame of its own size.
    ASSERT_TRUE(frames.Load(TwoPixelBmp()));
    EXPECT_FALSE(frames.Animated());
    EXPECT_EQ(frames.Size().cx, 2);
    EXPECT_EQ(frames.Size().cy, 1);
    frames.ShowNext();
    EXPECT_EQ(frames.CanvasPixel(0, 0), kRed);
    EXPECT_EQ(frames.CanvasPixel(1, 0), kBlue);

    // Loading again replaces the earlier picture. The canvas takes the GIF's 10 x 7 screen, the
    // single 3 x 3 blue image covers (1, 1) to (3, 3), and (0, 0) and (4, 4) show the background.
    ASSERT_TRUE(frames.Load(MakeGif(10, 7, {{1, 1, 3, 3, 2, 30, 0, -1}})));
    EXPECT_FALSE(frames.Animated());
    EXPECT_EQ(frames.Size().cx, 10);
    EXPECT_EQ(frames.Size().cy, 7);
    frames.ShowNext();
    EXPECT_EQ(frames.CanvasPixel(0, 0), ::GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(frames.CanvasPixel(1, 1), kBlue);
    EXPECT_EQ(frames.CanvasPixel(3, 3), kBlue);
    EXPECT_EQ(frames.CanvasPixel(4, 4), ::GetSysColor(COLOR_BTNFACE));
}

TEST_F(PictureFramesTest, DataThatDecodesToNothingLoadsNothing)
{
    CPictureFrames frames;
    ASSERT_TRUE(frames.Load(Animation()));
    const std::vector<uint8_t> junk(64, 0x5A);
    // A failed load after a good one leaves nothing of the earlier animation behind.
    EXPECT_FALSE(frames.Load(junk));
    EXPECT_TRUE(frames.Empty());
    // Once empty, the object returns a zero duration and CLR_INVALID for any canvas pixel; an
    // empty span fails to load as well.
    EXPECT_EQ(frames.ShowNext(), 0u);
    EXPECT_EQ(frames.CanvasPixel(0, 0), CLR_INVALID);
    EXPECT_FALSE(frames.Load(std::span<const uint8_t>{}));
}

} // namespace
