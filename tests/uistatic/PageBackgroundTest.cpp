// A label on a page whose background comes from the dialog around it shows
// the dialog's picture behind its text, continuing without a seam.
#include "Gallery.h"
#include <gtest/gtest.h>

namespace {

TEST(PageBackground, LabelOnAPageShowsTheDialogsPictureBehindItsText)
{
    // A gradient changes from pixel to pixel, so a page background copied at the wrong offset
    // would differ from the host's own pixels, where a flat colour would hide the shift.
    uitest::TestBrandFolder brand(L"PageBackground");
    brand.AddGradient(L"MainAppBkgnd.png", 400, 300);
    uitest::TestDialog host(IDD_STATIC_HOST, L"dlgHost", L"IMG_BKGND_MAIN_APP");
    uitest::TestDialog page(IDD_STATIC_PAGE, L"pgPage");
    CLabel label;
    page.onInit = [&](uitest::TestDialog& d) {
        d.Bind(label, IDC_PAGE_LABEL, L"lblPage");
        label.SetStyle(true, L"Tahoma", 90, RGB(0, 0, 0), 0);
        ::SetWindowTextW(label.Handle(), L"Hi");
    };
    HWND hostWindow = host.Show();
    ASSERT_NE(hostWindow, nullptr);
    // Taken before the page exists, this is the reference that every pixel of the page area
    // outside the text is compared with below.
    const uitest::Capture alone = uitest::CaptureClient(hostWindow);

    // The page takes its background from the host; the label, bound during the page's init, ends
    // up with the page as its own source, as the EXPECT_EQ after the move checks.
    page.BackgroundSource = &host;
    HWND pageWindow = page.Show(hostWindow);
    ASSERT_NE(pageWindow, nullptr);
    // The placeholder control's screen rectangle is mapped into host client coordinates, so the
    // page sits exactly over the pixels the earlier capture holds for that area.
    RECT area{};
    ::GetWindowRect(::GetDlgItem(hostWindow, IDC_PAGE_AREA), &area);
    ::MapWindowPoints(HWND_DESKTOP, hostWindow, reinterpret_cast<POINT*>(&area), 2);
    ::SetWindowPos(pageWindow, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   SWP_NOZORDER | SWP_SHOWWINDOW);
    EXPECT_EQ(label.BackgroundSource, &page);
    const uitest::Capture withPage = uitest::CaptureClient(hostWindow);
    uitest::ExpectShot(withPage, L"StaticGallery", L"page-label", L"normal");

    // Every pixel of the page but the text's is the dialog's own.
    RECT text = label.RectInParent();
    ::MapWindowPoints(pageWindow, hostWindow, reinterpret_cast<POINT*>(&text), 2);
    // Only the first 20 scaled pixels of the text's rectangle count as text; the rest of the
    // label's width must match the host like any other pixel.
    const int textEnd = text.left + uitest::Scaled(20);
    int differing = 0, textPixels = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            // Inside the text box only pure black pixels are counted; outside it each pixel must
            // be Near the reference with tolerance 1.
            const bool inText = x >= text.left && x < textEnd && y >= text.top && y < text.bottom;
            if (inText)
                textPixels += withPage.At(x, y) == RGB(0, 0, 0) ? 1 : 0;
            else
                differing += Near(withPage.At(x, y), alone.At(x, y), 1) ? 0 : 1;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(textPixels, 0) << "the text was drawn";
    ::DestroyWindow(pageWindow);
    ::DestroyWindow(hostWindow);
}

} // namespace
