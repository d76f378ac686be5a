// Pictures in a real dialog: static images, image labels in their states
// and at the run's DPI, icons.
#include "Gallery.h"
#include "ui/Dpi.h"
#include <gtest/gtest.h>

namespace {

using uitest::Scaled;

// The window rectangle includes any border, which is the size SizeToImage and KeepAspect set.
SIZE WindowSize(HWND window)
{
    RECT r{};
    ::GetWindowRect(window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

TEST(StaticImage, SizesToItsPictureKeepsItsAspectAndGoesWhenThePictureIsMissing)
{
    Gallery g;
    // A picture the brand cannot supply took its control away.
    EXPECT_EQ(g.missing.Handle(), nullptr);
    EXPECT_FALSE(::IsWindow(g.Item(IDC_IMG_MISSING)));
    ASSERT_NE(g.logo.Handle(), nullptr);
    // The logo draws the dialog's picture behind itself.
    EXPECT_EQ(g.logo.BackgroundSource, &g.dialog);

    // SizeToImage must change only the size, keeping the top-left corner.
    RECT before = g.logo.RectInParent();
    g.logo.SizeToImage();
    // The 64 x 24 picture is scaled to the run's DPI.
    EXPECT_EQ(WindowSize(g.logo.Handle()).cx, Scaled(64));
    EXPECT_EQ(WindowSize(g.logo.Handle()).cy, Scaled(24));
    RECT after = g.logo.RectInParent();
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);

    // 64 x 24: a window 100 wide becomes 38 high (37.5 rounded), 30 high becomes 80 wide.
    ::SetWindowPos(g.logo.Handle(), nullptr, 0, 0, 100, 50, SWP_NOMOVE | SWP_NOZORDER);
    g.logo.KeepAspect(true);
    EXPECT_EQ(WindowSize(g.logo.Handle()).cx, 100);
    EXPECT_EQ(WindowSize(g.logo.Handle()).cy, 38);
    ::SetWindowPos(g.logo.Handle(), nullptr, 0, 0, 10, 30, SWP_NOMOVE | SWP_NOZORDER);
    g.logo.KeepAspect(false);
    EXPECT_EQ(WindowSize(g.logo.Handle()).cx, 80);
    EXPECT_EQ(WindowSize(g.logo.Handle()).cy, 30);

    g.logo.SizeToImage();
    const uitest::Capture shot = uitest::CaptureControl(g.logo.Handle());
    // The picture's left half is 0xFF2060C0 and its right half 0xFFF0A020. Points 8 and 56 lie
    // well inside each half.
    EXPECT_TRUE(Near(shot.At(Scaled(8), Scaled(12)), RGB(0x20, 0x60, 0xC0)));
    EXPECT_TRUE(Near(shot.At(Scaled(56), Scaled(12)), RGB(0xF0, 0xA0, 0x20)));
}

TEST(ImageLabel, DrawsItsImageAtTheWindowsDpiFromTheTopLeft)
{
    Gallery g;
    const int side = Scaled(32);
    const uitest::Capture shot = uitest::CaptureControl(g.enabledImage.Handle());
    ASSERT_GT(shot.width, side + 2);
    ASSERT_GT(shot.height, side + 2);
    // Points one pixel in from the picture's edges avoid any blending at its border.
    EXPECT_EQ(shot.At(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(shot.At(side - 2, side - 2), RGB(255, 0, 0));
    EXPECT_EQ(shot.At(side + 1, 1), RGB(255, 255, 255)) << "the background colour";
    EXPECT_EQ(shot.At(1, side + 1), RGB(255, 255, 255));

    // The same 32 x 32 picture on a 120 and a 144 DPI window.
    CBkgImage image;
    // The picture is loaded for 120 DPI. The image rect is anchored at the top left and sized from
    // ScaledSize: 32 x 120 / 96 = 40 and 32 x 144 / 96 = 48.
    ASSERT_TRUE(image.SetImage(L"IMG_PCSTATUSSMALL_GOOD", 120));
    const RECT at120 = ImageLabelImageRect(RECT{0, 0, 100, 100}, image.ScaledSize(120));
    EXPECT_EQ(at120.right, 40);
    EXPECT_EQ(at120.bottom, 40);
    const RECT at144 = ImageLabelImageRect(RECT{0, 0, 100, 100}, image.ScaledSize(144));
    EXPECT_EQ(at144.right, 48);
    EXPECT_EQ(at144.bottom, 48);
}

TEST(ImageLabel, DisabledShowsThePaleMonochromeOrItsDisabledImage)
{
    Gallery g;
    // The centre of the 32-pixel picture at the run's DPI.
    const int middle = Scaled(16);
    // Red (luminance 0.299) through the tint (0.6, 0.5625, 0.375): 183, 177, 143.
    const COLORREF gray = uitest::CaptureControl(g.grayImage.Handle()).At(middle, middle);
    EXPECT_TRUE(Near(gray, RGB(183, 177, 143))) << std::hex << gray;
    // A disabled label with a disabled picture shows that picture as is, in pure blue.
    EXPECT_EQ(uitest::CaptureControl(g.disabledImage.Handle()).At(middle, middle), RGB(0, 0, 255));

    // Enabling shows the picture itself.
    g.grayImage.SetEnabled(true);
    EXPECT_EQ(uitest::CaptureControl(g.grayImage.Handle()).At(middle, middle), RGB(255, 0, 0));
    // The washed-out look: every channel pale, no saturated colour.
    g.grayImage.SetEnabled(false);
    const COLORREF again = uitest::CaptureControl(g.grayImage.Handle()).At(middle, middle);
    // A looser check than the exact tint: a pale blue channel and red no more than 60 above it.
    EXPECT_GT(GetBValue(again), 120);
    EXPECT_LT(GetRValue(again) - GetBValue(again), 60);
}

TEST(ImageLabel, TransparentShowsTheDialogsPictureAroundTheImage)
{
    Gallery g;
    const int side = Scaled(32);
    const uitest::Capture transparent = uitest::CaptureControl(g.transparentImage.Handle());
    // Just past the picture's bottom-right corner, where the opaque image labels show white.
    const COLORREF beside = transparent.At(side + 2, side + 2);
    EXPECT_NE(beside, RGB(255, 255, 255));
    // What the dialog shows there without the control.
    const RECT place = g.transparentImage.RectInParent();
    // Hiding the control lets the dialog capture show what lay beneath it at the same client
    // point.
    g.transparentImage.Show(false);
    const uitest::Capture dialog = uitest::CaptureClient(g.Window());
    // The control's rectangle in its parent places the point, with a tolerance of 2 per channel.
    EXPECT_TRUE(Near(dialog.At(place.left + side + 2, place.top + side + 2), beside, 2));
}

TEST(StaticIcon, KeepsTheIconItIsGivenAndDrawsItOnWhite)
{
    Gallery g;
    HWND window = g.icon.Handle();
    // System icons from LoadIconW are shared and are not destroyed here.
    HICON information = ::LoadIconW(nullptr, IDI_INFORMATION);
    HICON warning = ::LoadIconW(nullptr, IDI_WARNING);
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(window, STM_GETICON, 0, 0)), information);
    // STM_SETICON returns the icon it replaces.
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(window, STM_SETICON, reinterpret_cast<WPARAM>(warning), 0)),
              information);
    // The icon set by message is also what Icon() reports.
    EXPECT_EQ(g.icon.Icon(), warning);
    const uitest::Capture shot = uitest::CaptureControl(window);
    EXPECT_FALSE(shot.OneColour());
    // The bottom-right corner lies outside the icon's drawing, on the white background.
    EXPECT_EQ(shot.At(shot.width - 1, shot.height - 1), RGB(255, 255, 255));
    uitest::ExpectShot(shot, L"StaticGallery", L"icon", L"warning");
    // SetIcon also returns the previous icon, and with no icon the control is one colour.
    EXPECT_EQ(g.icon.SetIcon(nullptr), warning);
    EXPECT_TRUE(uitest::CaptureControl(window).OneColour());
}

} // namespace
