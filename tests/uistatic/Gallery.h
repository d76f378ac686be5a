#pragma once
// The gallery dialog of every static control, bound and styled, over a
// brand folder of test pictures.
#include "UiStaticIds.h"
#include "ui/ImageLabel.h"
#include "ui/Label.h"
#include "ui/PictureEx.h"
#include "ui/StaticIcon.h"
#include "ui/StaticImage.h"
#include "uicommon/UiHarness.h"
#include <memory>

// Colours of the test pictures (0xAARRGGBB) and of the labels.
constexpr uint32_t kImageRed = 0xFFFF0000;
constexpr uint32_t kImageBlue = 0xFF0000FF;
constexpr COLORREF kLabelText = RGB(0x20, 0x20, 0x60);
constexpr COLORREF kLabelBack = RGB(0xFF, 0xF0, 0xC0);
constexpr COLORREF kLinkHover = RGB(0xE0, 0x00, 0x00);

class Gallery {
public:
    // Shows the gallery; `theme` (may be null) is attached to the themed label.
    explicit Gallery(const CBrandDataXMLParser* theme = nullptr);
    ~Gallery();

    HWND Window() const { return m_window; }
    HWND Item(int id) const { return ::GetDlgItem(m_window, id); }

    uitest::TestBrandFolder brand{L"StaticGallery"};
    uitest::TestDialog dialog{IDD_STATIC_GALLERY, L"dlgGallery", L"IMG_BKGND_MAIN_APP"};
    CLabel plain, center, right, shadow, baseline, link, disabled, coloured, centerImage, themed;
    CStaticImage logo, missing;
    CImageLabel enabledImage, grayImage, disabledImage, transparentImage;
    CStaticIcon icon;
    CPictureEx picture;

private:
    HWND m_window = nullptr;
};

// Whether two colours differ by at most `tolerance` in every channel.
bool Near(COLORREF a, COLORREF b, int tolerance = 3);
// How many pixels of the capture have exactly this colour.
size_t CountColour(const uitest::Capture& capture, COLORREF colour);
