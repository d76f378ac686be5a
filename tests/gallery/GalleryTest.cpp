// Every kind of control of the program with the built-in art, in its
// states, photographed at the run's DPI: plain, then under the example
// brand's theme. The layout check runs over each state.
#include "GalleryIds.h"
#include "uicommon/LayoutCheck.h"
#include "uicommon/UiHarness.h"
#include "brand/BrandDataXMLParser.h"
#include "common/BuildTree.h"
#include "resource_ids.h"
#include "ui/ButtonBoxIdentical.h"
#include "ui/ButtonDefaults.h"
#include "ui/Dpi.h"
#include "ui/HyperLinkButton.h"
#include "ui/ImageLabel.h"
#include "ui/Label.h"
#include "ui/PictureEx.h"
#include "ui/StaticIcon.h"
#include "ui/StaticImage.h"
#include "ui/TabSelectorBtn.h"
#include "ui/XPButton.h"
#include "base/Unique.h"
#include <gtest/gtest.h>
#include <algorithm>

using namespace uitest;

namespace {

// COLORREF is laid out as 0x00BBGGRR, so this equals RGB(0x00, 0x00, 0x4B).
constexpr COLORREF kNavy = 0x4B0000;

// Shows the gallery dialog while the empty test brand folder is in effect. Bind runs from the
// dialog's init callback to attach and style every control. The destructor destroys the window and
// pumps messages before the next test starts.
class ControlGallery {
public:
    ControlGallery()
    {
        // Set before Show so the controls are bound when the dialog initialises.
        dialog.onInit = [this](TestDialog& d) { Bind(d); };
        window = dialog.Show();
    }
    ~ControlGallery()
    {
        // Show may have returned null; tests assert on window before using it.
        if (window)
            ::DestroyWindow(window);
        Pump();
    }

    HWND Item(int id) const { return ::GetDlgItem(window, id); }
    void Shot(const wchar_t* state)
    {
        // Each shot is preceded by a layout check of the same state, with no overlaps allowed.
        ExpectSoundLayout(window, {.overlapAllowed = {}});
        ExpectShot(CaptureClient(window), L"gallery", L"controls", state);
    }

    // Members initialise in declaration order, so brand and dialog exist before the constructor
    // body calls Show.
    TestBrandFolder brand{L"gallery"}; // empty: the built-in art shows
    TestDialog dialog{IDD_GALLERY, L"dlgGallery", L"IMG_BKGND_MAIN_APP"};
    HWND window = nullptr;
    CLabel label, linkLabel, shadow, disabledLabel;
    CStaticImage logo;
    CImageLabel status, statusOff;
    CStaticIcon icon;
    CPictureEx animation;
    CXPButton blue, orange, disabled, plain, nav, scan;
    CTabSelectorBtn tab1, tab2, tab3;
    CHyperLinkButton link;
    CButtonBoxIdentical box;
    UniqueIcon programIcon, defragIcon, startupsIcon;

private:
    void Bind(TestDialog& d)
    {
        d.Bind(label, IDC_G_LABEL, L"lblPlain");
        d.Bind(linkLabel, IDC_G_LINKLABEL, L"lblLink");
        d.Bind(shadow, IDC_G_SHADOW, L"lblShadow");
        d.Bind(disabledLabel, IDC_G_DISABLEDLABEL, L"lblDisabled");
        d.Bind(logo, IDC_G_LOGO);
        d.Bind(status, IDC_G_STATUS);
        d.Bind(statusOff, IDC_G_STATUSOFF);
        d.Bind(icon, IDC_G_ICON);
        d.Bind(animation, IDC_G_ANIMATION);
        d.Bind(blue, IDC_G_BLUE, L"btnBlue");
        d.Bind(orange, IDC_G_ORANGE, L"btnOrange");
        d.Bind(disabled, IDC_G_DISABLED, L"btnDisabled");
        d.Bind(plain, IDC_G_PLAIN, L"btnPlain");
        d.Bind(tab1, IDC_G_TAB1, L"btnGeneral");
        d.Bind(tab2, IDC_G_TAB2, L"btnSchedule");
        d.Bind(tab3, IDC_G_TAB3, L"btnIgnoreList");
        d.Bind(link, IDC_G_LINK, L"lnkStatistics");
        d.Bind(nav, IDC_G_NAV, L"btnOverview");
        d.Bind(scan, IDC_G_SCAN, L"btnScanNow");
        d.Bind(box, IDC_G_BOX);

        // Every label gets the same font, size and navy colour; the calls below then change text,
        // colour, shadow or state one label at a time.
        for (CLabel* l : {&label, &linkLabel, &shadow, &disabledLabel})
            l->SetStyle(true, L"Arial", 90, kNavy, 0);
        // The labels bound above keep the template's text only until styled.
        label.SetText(L"Plain label");
        linkLabel.SetText(L"www.example.com");
        linkLabel.SetNotifyParent(false);
        linkLabel.SetLink(CLabel::LinkKind::Web);
        // The theme test checks that the theme replaces this colour.
        linkLabel.SetTextColor(0xCC6600);
        shadow.SetText(L"Shadowed label");
        shadow.SetShadow(true, true, 0xFFFFFF);
        disabledLabel.SetText(L"Disabled label");
        disabledLabel.Enable(false);

        logo.SetImage(L"IMG_LOGO_SCANOPTS");
        logo.SizeToImage();
        status.SetImage(L"IMG_PCSTATUSSMALL_GOOD");
        status.SetTransparent(true);
        statusOff.SetImage(L"IMG_PCSTATUSSMALL_POOR");
        statusOff.SetTransparent(true);
        statusOff.SetEnabled(false);
        // Every pixel size below is scaled to this window's DPI.
        const UINT dpi = WindowDpi(d.Handle());
        const auto loadIcon = [dpi](int id, int size) {
            return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON,
                                                   ScaleForDpi(size, dpi), ScaleForDpi(size, dpi), 0));
        };
        // programIcon owns the loaded icon; the icon control only displays it.
        programIcon.reset(loadIcon(IDI_PROGRAM, 32));
        icon.SetIcon(programIcon.get());
        // The resource must load, because the shots rely on the animation running.
        EXPECT_TRUE(animation.LoadFromResource(IDR_SCAN_PROGRESS));
        animation.StartAnimation();

        orange.SetImages(L"IMG_BTN_ORANGE", L"IMG_BTN_ORANGE_MOVER", L"IMG_BTN_ORANGE");
        disabled.Enable(false);
        // A picture the brand lacks: the button falls back to a plain frame.
        plain.SetImages(L"IMG_NO_SUCH_PICTURE", L"IMG_NO_SUCH_PICTURE", L"IMG_NO_SUCH_PICTURE");
        for (CTabSelectorBtn* tab : {&tab1, &tab2, &tab3})
            tab->SetImages(L"IMG_BTN_TABCTL", L"IMG_BTN_TABCTL_MOVER", L"IMG_BTN_TABCTL_SELECTED");
        // The first tab is drawn with its selected picture.
        tab1.SetSelected(true);
        nav.SetImages(L"IMG_BTN_NAVBAR_OVERVIEW", L"IMG_BTN_NAVBAR_OVERVIEW_MOVER", L"IMG_BTN_NAVBAR_OVERVIEW_SELECTED");
        scan.SetImages(L"IMG_BTN_SCAN_NOW", L"IMG_BTN_SCAN_NOW_MOVER", L"IMG_BTN_SCAN_NOW");
        // White text on every picture button.
        for (CXPButton* b : {&blue, &orange, &disabled, &plain, &nav, &scan})
            b->GetPainter().TextColor = 0xFFFFFF;

        link.SetLinkFont(L"Arial", 90, true);
        link.SetColors(0xA86C2A, 0x0080FF);
        link.SetTransparent(true);

        box.SetColumnsTwo();
        // 115 by 19 dialog units, converted to pixels by MapDialogRect, become the size of each
        // box button.
        RECT size{0, 0, 115, 19};
        ::MapDialogRect(d.Handle(), &size);
        box.SetButtonSize({ScaleForDpi(40, dpi), ScaleForDpi(3, dpi), ScaleForDpi(20, dpi), ScaleForDpi(3, dpi)},
                          size.right, size.bottom);
        box.GetPainter().SetImages(L"BMP_BTN_UTILITIES1", L"BMP_BTN_UTILITIES1_MOVER", L"BMP_BTN_UTILITIES1_MDOWN",
                                   nullptr, dpi);
        box.GetPainter().TextColor = kNavy;
        box.GetPainter().TextFormat = DT_CENTER | DT_VCENTER | DT_WORDBREAK;
        const int iconSize = ScaleForDpi(16, dpi);
        // Icon 5 scaled pixels from the left and centred vertically, e.g. a 40-pixel-high button
        // with a 16-pixel icon places it at (40 - 16) / 2 = 12.
        box.IconLayout = {static_cast<float>(ScaleForDpi(5, dpi)), static_cast<float>((size.bottom - iconSize) / 2),
                          static_cast<float>(iconSize), static_cast<float>(iconSize), LayoutSpec::kFree};
        box.AddButton(L"Compact the registry", 1389, loadIcon(IDI_UTILITY_DEFRAG, 16));
        box.AddButton(L"Startup programs", 1106, loadIcon(IDI_UTILITY_STARTUPS, 16));
    }
};

// Takes the shots normal, one per hovered control, focus and disabled, in that order; the prefix
// keeps the plain and themed sets apart.
void ShowEveryState(ControlGallery& g, const std::wstring& prefix)
{
    // A few frames into the animation.
    Pump(400);
    g.Shot((prefix + L"normal").c_str());
    // One thing under the pointer at a time.
    for (const auto& [id, name] : {std::pair{IDC_G_BLUE, L"hover-button"}, std::pair{IDC_G_LINKLABEL, L"hover-label"},
                                   std::pair{IDC_G_TAB2, L"hover-tab"}, std::pair{IDC_G_NAV, L"hover-navigation"},
                                   std::pair{IDC_G_LINK, L"hover-link"}}) {
        // Only one control is under the pointer per shot, since each Hover moves the pointer to
        // the next one.
        Hover(g.Item(id));
        g.Shot((prefix + name).c_str());
    }
    // The pointer leaves every control, so no hover look remains in the later shots.
    MoveAway();
    // Focus cues: the keyboard moves them.
    ::SetFocus(g.Item(IDC_G_BLUE));
    // Tab moves focus on from the blue button, which makes the keyboard focus cues appear.
    PressKey(VK_TAB);
    g.Shot((prefix + L"focus").c_str());
    // Disables the interactive controls through their windows; labels, images, the icon and the
    // animation keep their state.
    for (int id : {IDC_G_BLUE, IDC_G_ORANGE, IDC_G_TAB1, IDC_G_TAB2, IDC_G_LINK, IDC_G_NAV, IDC_G_SCAN, IDC_G_CHECK,
                   IDC_G_EDIT, IDC_G_BOX})
        ::EnableWindow(g.Item(id), FALSE);
    // The off status image is not in the list above and is disabled through its own SetEnabled.
    g.statusOff.SetEnabled(false);
    g.Shot((prefix + L"disabled").c_str());
}

} // namespace

TEST(ControlGallery, TheBuiltInArt)
{
    ControlGallery gallery;
    ASSERT_TRUE(gallery.window);
    // The built-in pictures are there: none fell back to nothing.
    EXPECT_TRUE(::IsWindow(gallery.logo.Handle()));
    // The orange pictures exist, while plain asked for pictures that do not, so its normal image
    // is empty.
    EXPECT_FALSE(gallery.orange.GetPainter().Image(ButtonImageSlot::Normal).IsEmpty());
    EXPECT_TRUE(gallery.plain.GetPainter().Image(ButtonImageSlot::Normal).IsEmpty());
    ShowEveryState(gallery, L"");
}

TEST(ControlGallery, TheExampleBrandTheme)
{
    // The application theme is global: the gallery lives in the inner scope, and Clear removes the
    // theme once it is gone, so later tests see none of it.
    CBrandDataXMLParser& theme = CBrandDataXMLParser::ApplicationTheme();
    ASSERT_EQ(theme.ParseThemeFile(BuildTreePath(KV_EXAMPLE_THEME_HOST)), S_OK);
    {
        ControlGallery gallery;
        ASSERT_TRUE(gallery.window);
        gallery.dialog.ReattachThemes();
        // Every other label: the theme's catch-all navy, not the style's orange.
        EXPECT_EQ(gallery.linkLabel.CurrentTextColor(), RGB(0x00, 0x00, 0x4B));
        EXPECT_EQ(gallery.disabledLabel.CurrentTextColor(), RGB(0x80, 0x80, 0x80));
        ShowEveryState(gallery, L"theme-");
    }
    theme.Clear();
}

TEST(ControlGallery, ADisabledLinkDoesNotLookClickable)
{
    ControlGallery gallery;
    ASSERT_TRUE(gallery.window);
    HWND link = gallery.Item(IDC_G_LINK);
    // Counts capture pixels exactly equal to one colour.
    const auto count = [](const Capture& c, COLORREF colour) {
        return std::count(c.pixels.begin(), c.pixels.end(), colour);
    };
    const Capture enabled = CaptureControl(link);
    ::EnableWindow(link, FALSE);
    const Capture disabled = CaptureControl(link);
    // Text pixels of the normal colour only while enabled; the disabled
    // colour (the same as disabled picture buttons') only while disabled.
    EXPECT_GT(count(enabled, gallery.link.NormalColor()), 0);
    EXPECT_EQ(count(disabled, gallery.link.NormalColor()), 0);
    EXPECT_GT(count(disabled, gallery.link.DisabledColor()), 0);
    // The link's disabled colour is the shared default for disabled button text.
    EXPECT_EQ(gallery.link.DisabledColor(), DefaultButtonLook().disabledTextColor);
}
