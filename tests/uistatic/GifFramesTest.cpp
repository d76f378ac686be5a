// Reading a GIF's frames from its bytes, and each frame decoding on its own.
#include "GifFixture.h"
#include "base/GdiplusSession.h"
#include "ui/GifFrames.h"
#include <objidl.h>
#include <gdiplus.h>
#include <shlwapi.h>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Fields in order: left, top, width, height, index, delay, disposal, transparentIndex. Frame two
// sits at (2,1), is 4 x 3, uses index 1, has a delay of 4 and uses index 3 as transparent.
std::vector<GifFixtureFrame> ThreeFrames()
{
    return {
        {0, 0, 8, 6, 0, 0, 1, -1},
        {2, 1, 4, 3, 1, 4, kGifDisposeToBackground, 3},
        {5, 2, 3, 4, 2, 5, kGifDisposeToPrevious, -1},
    };
}

TEST(GifFrames, ReadsEachFramesPlaceDelayAndDisposal)
{
    GifFrames gif;
    ASSERT_TRUE(ReadGifFrames(MakeGif(8, 6, ThreeFrames()), gif));
    EXPECT_EQ(gif.width, 8u);
    EXPECT_EQ(gif.height, 6u);
    ASSERT_EQ(gif.frames.size(), 3u);
    const auto expected = ThreeFrames();
    for (size_t i = 0; i < 3; ++i) {
        const GifFrame& f = gif.frames[i];
        EXPECT_EQ(f.left, expected[i].left) << i;
        EXPECT_EQ(f.top, expected[i].top) << i;
        EXPECT_EQ(f.width, expected[i].width) << i;
        EXPECT_EQ(f.height, expected[i].height) << i;
        // The fixture stores delay as int, with -1 meaning no extension, so it is cast to compare
        // with the reader's unsigned delay.
        EXPECT_EQ(f.delay, static_cast<unsigned>(expected[i].delay)) << i;
        EXPECT_EQ(f.disposal, expected[i].disposal) << i;
        EXPECT_EQ(f.transparent, expected[i].transparentIndex >= 0) << i;
    }
    EXPECT_EQ(gif.frames[1].transparentIndex, 3);
}

TEST(GifFrames, FrameWithoutControlExtensionHasNoDelayAndNoDisposal)
{
    GifFrames gif;
    // A delay of -1 writes no control extension, and true writes a GIF87a signature.
    ASSERT_TRUE(ReadGifFrames(MakeGif(4, 4, {{0, 0, 4, 4, 2, -1}}, true), gif));
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_EQ(gif.frames[0].delay, 0u);
    EXPECT_EQ(gif.frames[0].disposal, 0u);
    EXPECT_FALSE(gif.frames[0].transparent);
}

TEST(GifFrames, DamagedDataKeepsTheFramesBeforeTheDamage)
{
    GifFrames gif;
    std::vector<uint8_t> data = MakeGif(8, 6, ThreeFrames());
    EXPECT_FALSE(ReadGifFrames(std::vector<uint8_t>{}, gif));
    // Ten bytes hold the signature, width and height but not the rest of the screen descriptor.
    EXPECT_FALSE(ReadGifFrames(std::vector<uint8_t>(data.begin(), data.begin() + 10), gif));
    std::vector<uint8_t> png = data;
    // 0x89 is the first byte of a PNG signature, so the stream no longer starts with GIF.
    png[0] = 0x89;
    EXPECT_FALSE(ReadGifFrames(png, gif));
    std::vector<uint8_t> gif88 = data;
    // "GIF88a" is neither accepted version.
    gif88[4] = '8';
    EXPECT_FALSE(ReadGifFrames(gif88, gif));

    // Cut inside the last frame's image data: two frames stay.
    data.resize(data.size() - 4);
    // Losing four bytes damages only the third frame, so reading succeeds with the two earlier
    // frames.
    ASSERT_TRUE(ReadGifFrames(data, gif));
    EXPECT_EQ(gif.frames.size(), 2u);
    // Cut inside the first frame: nothing to show.
    const std::vector<uint8_t> first = MakeGif(8, 6, ThreeFrames());
    // Signature and screen take 13 bytes, the palette 12, the comment 11 and the control extension
    // 8. The image separator therefore sits at offset 44, and 45 bytes end right after it.
    EXPECT_FALSE(ReadGifFrames(std::vector<uint8_t>(first.begin(), first.begin() + 45), gif));
    // A sub-block length running past the end: header, screen, palette,
    // comment and control extension take 44 bytes, the image descriptor 10,
    // the code size 1.
    std::vector<uint8_t> lying = MakeGif(4, 4, {{0, 0, 4, 4, 1, 3}});
    ASSERT_EQ(lying[44], 0x2C);
    // Offset 54 holds the code size, so offset 55 is the first sub-block length. It now claims 255
    // bytes where only about ten of data follow.
    lying[55] = 0xFF;
    EXPECT_FALSE(ReadGifFrames(lying, gif));
}

TEST(GifFrames, ShowsShortDelaysFor100ms)
{
    struct Case {
        unsigned delay, ms;
    } cases[] = {{0, 100}, {1, 100}, {4, 100}, {5, 50}, {10, 100}, {25, 250}};
    for (const Case& c : cases)
        EXPECT_EQ(GifFrameDurationMs(c.delay), c.ms) << c.delay;
}

// Alpha is dropped so the result compares with the COLORREF palette.
COLORREF PixelOf(Gdiplus::Bitmap& bitmap, int x, int y)
{
    Gdiplus::Color c;
    bitmap.GetPixel(x, y, &c);
    return RGB(c.GetR(), c.GetG(), c.GetB());
}

TEST(GifFrames, EachFrameDecodesAsAPictureOfItsOwn)
{
    // The GDI+ session is declared first so it outlives every Bitmap made below.
    UniqueGdiplus gdiplus = StartGdiplus();
    GifFrames gif;
    ASSERT_TRUE(ReadGifFrames(MakeGif(8, 6, ThreeFrames()), gif));
    for (size_t i = 0; i < gif.frames.size(); ++i) {
        const GifFrame& f = gif.frames[i];
        // Each frame's file is a GIF of its own that GDI+ must open alone.
        IStream* stream = ::SHCreateMemStream(f.file.data(), static_cast<UINT>(f.file.size()));
        ASSERT_NE(stream, nullptr);
        {
            auto bitmap = std::make_unique<Gdiplus::Bitmap>(stream);
            ASSERT_EQ(bitmap->GetLastStatus(), Gdiplus::Ok) << i;
            EXPECT_EQ(bitmap->GetWidth(), f.width) << i;
            EXPECT_EQ(bitmap->GetHeight(), f.height) << i;
            // The first and last pixels of each frame must both have the frame's one palette
            // colour.
            EXPECT_EQ(PixelOf(*bitmap, 0, 0), kGifFixturePalette[ThreeFrames()[i].index]) << i;
            EXPECT_EQ(PixelOf(*bitmap, f.width - 1, f.height - 1), kGifFixturePalette[ThreeFrames()[i].index]) << i;
        }
        stream->Release();
    }
}

} // namespace
