// Shared named images and their drawing arithmetic.
#include "ui/BkgImage.h"
#include "ui/ContainsStaticMemDC.h"
#include "uicommon/UiHarness.h"
#include "base/LoggingExceptions.h"
#include <gtest/gtest.h>

namespace {

// The view is the rectangle the whole image part is stretched over. The destination is the piece
// of that view being drawn, and the last four values are the expected part of the image to draw
// from.
struct ViewPartCase {
    RECT view;
    RECT destination;
    float left, top, width, height; // the image part
    float x, y, w, h;               // expected source rectangle
};

class ViewPartTable : public ::testing::TestWithParam<ViewPartCase> {};

// The expected source follows x = left + (destination.left - view.left) * width / view width, and
// likewise for the others. For the "stretched twice" case the scale is 400 / 800 = 0.5, giving 100
// * 0.5 = 50, 60 * 0.5 = 30, 200 * 0.5 = 100 and 100 * 0.5 = 50.
TEST_P(ViewPartTable, SourceRectangleFollowsTheStretch)
{
    const ViewPartCase& c = GetParam();
    const Gdiplus::RectF r = CBkgImage::ViewPartSource(c.view, c.destination, c.left, c.top, c.width, c.height);
    EXPECT_FLOAT_EQ(r.X, c.x);
    EXPECT_FLOAT_EQ(r.Y, c.y);
    EXPECT_FLOAT_EQ(r.Width, c.w);
    EXPECT_FLOAT_EQ(r.Height, c.h);
}

// In the offset case, 0 - (-50) = 50 at scale 1. In the last case the scale is 50 / 100 = 0.5: 50
// * 0.5 + 16 = 41, 50 * 0.5 + 32 = 57, and 50 * 0.5 = 25 for the size.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewPartTable,
    ::testing::Values(
        // Same size: the destination's own place.
        ViewPartCase{{0, 0, 400, 300}, {10, 20, 110, 70}, 0, 0, 400, 300, 10, 20, 100, 50},
        // Whole view: the whole image.
        ViewPartCase{{0, 0, 200, 150}, {0, 0, 200, 150}, 0, 0, 400, 300, 0, 0, 400, 300},
        // Stretched twice: half the pixels.
        ViewPartCase{{0, 0, 800, 600}, {100, 60, 300, 160}, 0, 0, 400, 300, 50, 30, 100, 50},
        // A view moved by an offset (a page inside its dialog).
        ViewPartCase{{-50, -40, 350, 260}, {0, 0, 100, 100}, 0, 0, 400, 300, 50, 40, 100, 100},
        // A source rectangle: its left and top are added.
        ViewPartCase{{0, 0, 100, 100}, {50, 50, 100, 100}, 16, 32, 50, 50, 41, 57, 25, 25}));

TEST(ColourMatrices, AlphaAndTintedGray)
{
    // 51 / 255 = 0.2 on the alpha diagonal. Every other entry is the identity, so only opacity
    // changes.
    const Gdiplus::ColorMatrix alpha = CBkgImage::AlphaMatrix(51);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            EXPECT_FLOAT_EQ(alpha.m[i][j], i == j ? (i == 3 ? 0.2f : 1.0f) : 0.0f) << i << "," << j;

    // The rows are input channels and the columns output channels. Each colour entry is the
    // input's luminance weight times (1 - tint of that output), and row 4 adds the tint itself.
    const Gdiplus::ColorMatrix gray = CBkgImage::TintedGrayMatrix(0.6f, 0.5625f, 0.375f, 1.0f);
    const float luminance[3] = {0.299f, 0.587f, 0.114f};
    const float tint[3] = {0.6f, 0.5625f, 0.375f};
    for (int in = 0; in < 3; ++in)
        for (int out = 0; out < 3; ++out)
            EXPECT_FLOAT_EQ(gray.m[in][out], luminance[in] * (1 - tint[out])) << in << "," << out;
    for (int in = 0; in < 5; ++in) {
        EXPECT_FLOAT_EQ(gray.m[in][3], in == 3 ? 1.0f : 0.0f) << "alpha column, row " << in;
        EXPECT_FLOAT_EQ(gray.m[in][4], in == 4 ? 1.0f : 0.0f) << "fifth column, row " << in;
    }
    for (int out = 0; out < 3; ++out)
        EXPECT_FLOAT_EQ(gray.m[4][out], tint[out]);
    // White stays white, black becomes the tint: Y (1 - t) + t.
    for (int out = 0; out < 3; ++out) {
        // The luminance weights sum to 1, so white gives (1 - t) + t = 1 in every channel.
        float white = gray.m[4][out];
        for (int in = 0; in < 3; ++in)
            white += gray.m[in][out];
        EXPECT_NEAR(white, 1.0f, 1e-6f);
    }
}

// Checks that users of one name share a single decoded image. Release and a copy each count as
// giving up or taking a share, and the cache entry goes when the last user goes.
TEST(SharedImages, TwoUsersShareOneDecodingWhichIsFreedAfterBothAndDecodedAgain)
{
    uitest::TestBrandFolder brand(L"SharedImages");
    brand.AddSolid(L"BtnBlue.png", 20, 10, 0xFF0000FF);
    {
        CBkgImage first, second;
        ASSERT_TRUE(first.SetImage(L"IMG_BTN_BLUE"));
        ASSERT_TRUE(second.SetImage(L"IMG_BTN_BLUE"));
        // Two users of one name hold one cache entry.
        EXPECT_EQ(CBkgImage::CachedCount(), 1u);
        EXPECT_EQ(first.Size().cx, 20);
        EXPECT_EQ(second.Name(), L"IMG_BTN_BLUE");
        // Setting the same name again changes nothing.
        EXPECT_TRUE(first.SetImage(L"IMG_BTN_BLUE"));
        first.Release();
        EXPECT_EQ(CBkgImage::CachedCount(), 1u) << "the second user still holds it";
        CBkgImage copy = second;
        second.Release();
        EXPECT_EQ(CBkgImage::CachedCount(), 1u) << "a copy is a user too";
    }
    // Every user has left the scope, so the entry is gone.
    EXPECT_EQ(CBkgImage::CachedCount(), 0u);
    // A new picture under the same name: decoded again, not an old copy.
    ::DeleteFileW((brand.Path() + L"\\BtnBlue.png").c_str());
    brand.AddSolid(L"BtnBlue.png", 30, 12, 0xFF00FF00);
    CBkgImage again;
    ASSERT_TRUE(again.SetImage(L"IMG_BTN_BLUE"));
    // The new size, 30 x 12, shows the file was decoded again rather than taken from an earlier
    // entry.
    EXPECT_EQ(again.Size().cx, 30);
    EXPECT_EQ(again.Size().cy, 12);
}

TEST(SharedImages, NamesAreExactAndPerResolution)
{
    uitest::TestBrandFolder brand(L"SharedImageNames");
    brand.AddSolid(L"BtnOrange.png", 32, 32, 0xFFFF8000);
    CBkgImage image, lower, otherDpi;
    // A name in the wrong case is not found and leaves the image empty.
    EXPECT_FALSE(lower.SetImage(L"img_btn_orange")) << "names compare case-sensitively";
    EXPECT_TRUE(lower.IsEmpty());
    EXPECT_FALSE(image.SetImage(L"IMG_NO_SUCH_IMAGE"));
    ASSERT_TRUE(image.SetImage(L"IMG_BTN_ORANGE", 96));
    ASSERT_TRUE(otherDpi.SetImage(L"IMG_BTN_ORANGE", 144));
    // The same name at 96 and at 144 DPI makes two cache entries.
    EXPECT_EQ(CBkgImage::CachedCount(), 2u) << "one decoding per name and resolution";
    // A 32 x 32 picture is 40 x 40 on a 120-DPI window.
    EXPECT_EQ(image.ScaledSize(120).cx, 40);
    EXPECT_EQ(image.ScaledSize(120).cy, 40);
    // A source rectangle narrows the size.
    image.SetSourceRect({8, 0, 24, 16});
    EXPECT_EQ(image.Size().cx, 16);
    EXPECT_EQ(image.Size().cy, 16);
}

TEST(SharedImages, DrawingNothingFails)
{
    CBkgImage empty;
    UniqueMemoryDC dc(::CreateCompatibleDC(nullptr));
    const RECT area{0, 0, 10, 10};
    // Stretched and tinted drawing of an empty image throw CException; drawing a view part only
    // returns.
    EXPECT_THROW(empty.DrawStretched(dc.get(), area), CException);
    EXPECT_THROW(empty.DrawTintedGray(area, dc.get(), 0.6f, 0.5625f, 0.375f, 1.0f), CException);
    Gdiplus::Graphics graphics(dc.get());
    empty.DrawViewPart(RECT{0, 0, 10, 10}, RECT{0, 0, 5, 5}, graphics); // nothing, no throw
}

TEST(SharedImages, TintedGrayIsAPaleMonochrome)
{
    uitest::TestBrandFolder brand(L"TintedGray");
    brand.AddSolid(L"BtnBlue.png", 8, 8, 0xFF000000);
    CBkgImage image;
    ASSERT_TRUE(image.SetImage(L"IMG_BTN_BLUE"));
    WindowDC screen(nullptr);
    UniqueMemoryDC dc(::CreateCompatibleDC(screen.get()));
    UniqueBitmap bitmap(::CreateCompatibleBitmap(screen.get(), 8, 8));
    SelectedObject selected(dc.get(), bitmap.get());
    // For black input the luminance is 0, so each channel is the tint times 255: 0.6 * 255 = 153,
    // 0.5625 * 255 ≈ 143 and 0.375 * 255 ≈ 96, which are the values below.
    image.DrawTintedGray(RECT{0, 0, 8, 8}, dc.get(), 0.6f, 0.5625f, 0.375f, 1.0f);
    // Black has luminance 0: the tint itself.
    const COLORREF c = ::GetPixel(dc.get(), 4, 4);
    EXPECT_NEAR(GetRValue(c), 153, 2);
    EXPECT_NEAR(GetGValue(c), 143, 2);
    EXPECT_NEAR(GetBValue(c), 96, 2);
}

TEST(SharedImages, AlphaDrawingBlendsAndASourceRectangleNarrowsWhatIsDrawn)
{
    uitest::TestBrandFolder brand(L"AlphaDrawing");
    // Left half red, right half blue.
    brand.AddImage(L"BtnBlue.png", 20, 10, [](int x, int) { return x < 10 ? 0xFFFF0000u : 0xFF0000FFu; });
    CBkgImage image;
    ASSERT_TRUE(image.SetImage(L"IMG_BTN_BLUE"));
    WindowDC screen(nullptr);
    UniqueMemoryDC dc(::CreateCompatibleDC(screen.get()));
    UniqueBitmap bitmap(::CreateCompatibleBitmap(screen.get(), 40, 20));
    SelectedObject selected(dc.get(), bitmap.get());
    RECT all{0, 0, 40, 20};
    ::FillRect(dc.get(), &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    // Drawn at 128 / 255 opacity over black, a full channel comes out near 128; the tolerance of 3
    // absorbs rounding.
    image.DrawAlpha(all, dc.get(), 128);
    EXPECT_NEAR(GetRValue(::GetPixel(dc.get(), 5, 10)), 128, 3);
    EXPECT_NEAR(GetBValue(::GetPixel(dc.get(), 35, 10)), 128, 3);
    // Only the blue half, stretched over everything.
    image.SetSourceRect({10, 0, 20, 10});
    image.DrawStretched(dc.get(), all);
    EXPECT_EQ(::GetPixel(dc.get(), 2, 10), RGB(0, 0, 255));
    EXPECT_EQ(::GetPixel(dc.get(), 37, 2), RGB(0, 0, 255));
}

// The outer paint of 100 x 50 takes the shared buffer; a paint into that buffer gets its own. The
// inner paint's white square lands in outer coordinates (5, 5) to (25, 25), and the whole outer
// buffer reaches the target at (10, 10). Target (12, 12) is outer (2, 2), black, and target (20,
// 20) is outer (10, 10), white.
TEST(SharedBuffer, GrowsOnlyAndNestedPaintsGetTheirOwn)
{
    WindowDC screen(nullptr);
    UniqueMemoryDC target(::CreateCompatibleDC(screen.get()));
    UniqueBitmap targetBitmap(::CreateCompatibleBitmap(screen.get(), 300, 300));
    SelectedObject selected(target.get(), targetBitmap.get());
    {
        BufferedPaint outer(target.get(), RECT{10, 10, 110, 60});
        ASSERT_TRUE(outer.Shared());
        const SIZE size = CContainsStaticMemDC::SharedBufferSize();
        EXPECT_GE(size.cx, 100);
        EXPECT_GE(size.cy, 50);
        RECT all{0, 0, 100, 50};
        ::FillRect(outer.Dc(), &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        {
            // A control painting into another's paint: a buffer of its own.
            BufferedPaint inner(outer.Dc(), RECT{5, 5, 25, 25});
            EXPECT_FALSE(inner.Shared());
            EXPECT_NE(inner.Dc(), outer.Dc());
            RECT innerAll{0, 0, 20, 20};
            ::FillRect(inner.Dc(), &innerAll, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        }
        EXPECT_EQ(::GetPixel(outer.Dc(), 2, 2), RGB(0, 0, 0)) << "the outer paint's pixels survive";
        EXPECT_EQ(::GetPixel(outer.Dc(), 10, 10), RGB(255, 255, 255));
    }
    EXPECT_EQ(::GetPixel(target.get(), 12, 12), RGB(0, 0, 0)) << "copied to the target at the area";
    EXPECT_EQ(::GetPixel(target.get(), 20, 20), RGB(255, 255, 255));
    // A smaller area reuses the buffer; a taller one grows it keeping the width.
    const SIZE before = CContainsStaticMemDC::SharedBufferSize();
    { BufferedPaint small(target.get(), RECT{0, 0, 10, 10}); }
    EXPECT_EQ(CContainsStaticMemDC::SharedBufferSize().cx, before.cx);
    { BufferedPaint tall(target.get(), RECT{0, 0, 10, before.cy + 40}); }
    EXPECT_EQ(CContainsStaticMemDC::SharedBufferSize().cx, before.cx);
    EXPECT_EQ(CContainsStaticMemDC::SharedBufferSize().cy, before.cy + 40);
}

TEST(SharedBuffer, AFailedPaintIsStillCopiedOnce)
{
    WindowDC screen(nullptr);
    UniqueMemoryDC target(::CreateCompatibleDC(screen.get()));
    UniqueBitmap targetBitmap(::CreateCompatibleBitmap(screen.get(), 50, 50));
    SelectedObject selected(target.get(), targetBitmap.get());
    RECT all{0, 0, 50, 50};
    ::FillRect(target.get(), &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    // The exception leaves the paint's scope, yet its destructor still copies the white square to
    // the target and gives the shared buffer back.
    try {
        BufferedPaint paint(target.get(), RECT{0, 0, 20, 20});
        RECT r{0, 0, 20, 20};
        ::FillRect(paint.Dc(), &r, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        throw CMessageException(L"drawing failed");
    } catch (const CException&) {
    }
    EXPECT_EQ(::GetPixel(target.get(), 5, 5), RGB(255, 255, 255));
    EXPECT_FALSE(CContainsStaticMemDC::SharedBufferInUse());
}

} // namespace
