/*
 * Builds a dialog with one of each static control, shown for as long as a Gallery object lives.
 * The constructor first writes the test pictures into the brand folder. It then sets the dialog's
 * onInit callback, which binds every member control to its dialog item and gives it style, text
 * and picture. Only after that does it call Show and keep the returned window. The destructor
 * destroys that window and pumps messages. Near and CountColour compare pixel colours for the
 * tests that read captures.
 */
#include "Gallery.h"
#include <gtest/gtest.h>
#include <cstdlib>

namespace {
constexpr wchar_t kFace[] = L"Tahoma";
}

Gallery::Gallery(const CBrandDataXMLParser* theme)
{
    // The gradient is the dialog's background picture; the transparent image label test compares
    // against it.
    brand.AddGradient(L"MainAppBkgnd.png", 400, 300);
    // The image label tests read pure red from the enabled picture and pure blue from the disabled
    // one, so these two solids set the expected colours.
    brand.AddSolid(L"GoodPcStatusSmall.png", 32, 32, kImageRed);
    brand.AddSolid(L"FairPcStatusSmall.png", 32, 32, kImageBlue);
    // A logo of two halves, 64 x 24.
    brand.AddImage(L"ScanOptsLogo.png", 64, 24, [](int x, int) { return x < 32 ? 0xFF2060C0u : 0xFFF0A020u; });

    // The callback captures this, so it fills the controls of this Gallery object. It also
    // captures theme, which must still be alive whenever the callback runs.
    dialog.onInit = [this, theme](uitest::TestDialog& d) {
        // Labels are bound with a name; the theme test's location '/dlgGallery.lblThemed' joins
        // the dialog name and this name.
        d.Bind(plain, IDC_LBL_PLAIN, L"lblPlain");
        d.Bind(center, IDC_LBL_CENTER, L"lblCenter");
        d.Bind(right, IDC_LBL_RIGHT, L"lblRight");
        d.Bind(shadow, IDC_LBL_SHADOW, L"lblShadow");
        d.Bind(baseline, IDC_LBL_BASELINE, L"lblBaseline");
        d.Bind(link, IDC_LBL_LINK, L"lblLink");
        d.Bind(disabled, IDC_LBL_DISABLED, L"lblDisabled");
        d.Bind(coloured, IDC_LBL_COLOURED, L"lblColoured");
        d.Bind(centerImage, IDC_LBL_CENTERIMAGE, L"lblCenterImage");
        d.Bind(themed, IDC_LBL_THEMED, L"lblThemed");
        // Picture controls are bound without a name.
        d.Bind(logo, IDC_IMG_LOGO);
        d.Bind(missing, IDC_IMG_MISSING);
        d.Bind(enabledImage, IDC_IMGLBL_ENABLED);
        d.Bind(grayImage, IDC_IMGLBL_GRAY);
        d.Bind(disabledImage, IDC_IMGLBL_DISIMAGE);
        d.Bind(transparentImage, IDC_IMGLBL_TRANSPARENT);
        d.Bind(icon, IDC_STATIC_ICON);
        d.Bind(picture, IDC_PICTURE);

        // Point sizes are in tenths: 90 is 9 pt, which the font test expects as lfHeight
        // -MulDiv(dpi, 90, 720), or -12 at 96 DPI. A first argument of true makes the label draw
        // over the dialog's picture (BackgroundSource is the dialog), and 0 is passed as the
        // background colour.
        for (CLabel* label : {&plain, &center, &right, &shadow, &baseline, &link, &disabled, &centerImage})
            label->SetStyle(true, kFace, 90, kLabelText, 0);
        // With false and a background colour of its own, this label gets no BackgroundSource.
        coloured.SetStyle(false, kFace, 90, kLabelText, kLabelBack);
        themed.AttachThemeAndStyle(theme, L"lblThemed", true, kFace, 90, kLabelText, 0);
        // 120 tenths is 12 pt, or lfHeight -16 at 96 DPI.
        baseline.SetPointSize(120);
        baseline.SetBaselineCentred(true);
        shadow.SetShadow(true, true, RGB(255, 255, 255));
        // A link does not notify its parent, so the link tests never see LN_CLICKED from it.
        link.SetNotifyParent(false);
        link.SetHoverColor(kLinkHover);
        // The first click on the link opens this explicit address; later SetLink calls without an
        // address build one from the text.
        link.SetLink(CLabel::LinkKind::Web, L"https://example.com/kelvane");

        ::SetWindowTextW(plain.Handle(), L"Plain label");
        ::SetWindowTextW(center.Handle(), L"Centred");
        ::SetWindowTextW(right.Handle(), L"Right aligned");
        ::SetWindowTextW(shadow.Handle(), L"Shadowed text");
        ::SetWindowTextW(baseline.Handle(), L"98%");
        ::SetWindowTextW(link.Handle(), L"example.com");
        ::SetWindowTextW(disabled.Handle(), L"Disabled label");
        ::SetWindowTextW(coloured.Handle(), L"On a colour");
        ::SetWindowTextW(centerImage.Handle(), L"Centred on one line");
        ::SetWindowTextW(themed.Handle(), L"Themed label");

        logo.SetImage(L"IMG_LOGO_SCANOPTS");
        // The brand has no such picture; the image test expects the control to be destroyed and
        // Handle() to return null.
        missing.SetImage(L"IMG_NOT_A_BRAND_IMAGE");
        for (CImageLabel* image : {&enabledImage, &grayImage, &disabledImage, &transparentImage})
            image->SetImage(L"IMG_PCSTATUSSMALL_GOOD");
        // With no disabled picture set, the disabled state is drawn as a pale monochrome of the
        // normal picture.
        grayImage.SetEnabled(false);
        // This label shows the blue Fair picture when it is disabled.
        disabledImage.SetDisabledImage(L"IMG_PCSTATUSSMALL_FAIR");
        disabledImage.SetEnabled(false);
        transparentImage.SetTransparent(true);
        // A shared system icon, which the icon test compares by handle.
        icon.SetIcon(::LoadIconW(nullptr, IDI_INFORMATION));
        picture.LoadFromResource(IDR_TEST_ANIMATION);
    };
    // Tests assert that this window is non-null.
    m_window = dialog.Show();
}

Gallery::~Gallery()
{
    // Show may have returned null, so the window is destroyed only when one exists.
    if (m_window)
        ::DestroyWindow(m_window);
    // Handles the messages that the destruction queues while the member controls still exist.
    uitest::Pump();
}

bool Near(COLORREF a, COLORREF b, int tolerance)
{
    // GetRValue and the others yield bytes that promote to int, so the difference can be negative
    // before std::abs. For example, RGB(183,177,143) and RGB(185,175,145) are near at the default
    // tolerance of 3.
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

size_t CountColour(const uitest::Capture& capture, COLORREF colour)
{
    size_t count = 0;
    // Only exact matches count, so anti-aliased edge pixels of a text colour are not counted.
    for (COLORREF c : capture.pixels)
        count += c == colour ? 1 : 0;
    return count;
}
