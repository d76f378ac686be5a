// The picture buttons, links and button boxes in real windows: every state
// photographed at the run's DPI, the box's mouse and keyboard handling.
#include "ButtonTestIds.h"
#include "uicommon/UiHarness.h"
#include "ui/ButtonBoxIdentical.h"
#include "ui/ButtonDefaults.h"
#include "ui/Dpi.h"
#include "ui/HighContrast.h"
#include "ui/HyperLinkButton.h"
#include "ui/XPButton.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <shlwapi.h>

using namespace uitest;

namespace {

// ARGB pictures: a framed gradient of one hue per state, so a capture shows
// which picture was drawn.
uint32_t Framed(int x, int y, int w, int h, uint32_t top, uint32_t bottom)
{
    // The outermost one-pixel ring is dark grey. Inside, t runs from 0 on the top row to 255 on
    // the bottom one and blends each channel of top into bottom. For h 26 and y 13, t is 13 * 255
    // / 25 = 132, just past halfway.
    if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
        return 0xFF202020;
    const int t = h > 1 ? y * 255 / (h - 1) : 0;
    auto mix = [t](uint32_t a, uint32_t b, int shift) {
        const int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        return static_cast<uint32_t>((ca * (255 - t) + cb * t) / 255) << shift;
    };
    return 0xFF000000 | mix(top, bottom, 16) | mix(top, bottom, 8) | mix(top, bottom, 0);
}

// Builds the picture pixel by pixel from Framed, so each state's picture has its own hue.
void AddButtonPicture(TestBrandFolder& brand, const wchar_t* file, int w, int h, uint32_t top, uint32_t bottom)
{
    brand.AddImage(file, w, h, [=](int x, int y) { return Framed(x, y, w, h, top, bottom); });
}

// The pictures of the brand table the tests use.
void AddPictures(TestBrandFolder& brand)
{
    // Blue serves for normal and selected, orange for hover, and the box gets a pale, a warm and a
    // green picture for normal, hover and down.
    brand.AddGradient(L"MainAppBkgnd.png", 480, 360);
    AddButtonPicture(brand, L"BtnBlue.png", 112, 26, 0x3070E0, 0x103080);             // normal and selected
    AddButtonPicture(brand, L"BtnBlueMouseOver.png", 112, 26, 0xF0A040, 0xC06010);    // hover
    AddButtonPicture(brand, L"BtnUtilities1.png", 180, 34, 0xE8F0FF, 0xA0B8E0);       // box normal
    AddButtonPicture(brand, L"BtnUtilities1MouseOver.png", 180, 34, 0xFFF0C0, 0xF0C060);
    AddButtonPicture(brand, L"BtnUtilities1MouseDown.png", 180, 34, 0xA0C0A0, 0x408040);
    brand.AddSolid(L"BtnExternalSmallMoBkgnd.png", 112, 26, 0xFF30C030);             // green backdrop
    // A 4-pixel purple frame with a fully transparent inside, so a backdrop drawn underneath shows
    // through the middle.
    brand.AddImage(L"BtnExternalSmall1.png", 112, 26, [](int x, int y) {              // a hollow frame
        return (x < 4 || y < 4 || x >= 108 || y >= 22) ? 0xFF800080u : 0x00000000u;
    });
}

// True when each of red, green and blue differs by at most the tolerance.
bool Near(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// The colour at a point of the capture, as a share along the left edge
// inside the picture frame (no text there).
COLORREF EdgeColour(const Capture& shot)
{
    // Samples at x = max(2, width / 40), which is 2 for 112 pixels and 5 for 224, so the sample
    // stays off the one-pixel frame at any DPI.
    return shot.At(std::max(2, shot.width / 40), shot.height / 2);
}

bool Contains(const Capture& shot, COLORREF colour, int tolerance)
{
    // True when any pixel of the capture is near the colour.
    return std::any_of(shot.pixels.begin(), shot.pixels.end(),
                       [&](COLORREF c) { return Near(c, colour, tolerance); });
}

// A square with a magenta (transparent) corner.
UniqueBitmap MakeLinkBitmap(int size)
{
    // Pixels with x + y below size / 2 are magenta, forming a corner triangle, and the rest are
    // green; at size 16 that is every pixel where x + y is less than 8.
    WindowDC screen(nullptr);
    UniqueBitmap bitmap(::CreateCompatibleBitmap(screen.get(), size, size));
    UniqueMemoryDC dc(::CreateCompatibleDC(screen.get()));
    SelectedObject selected(dc.get(), bitmap.get());
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            ::SetPixel(dc.get(), x, y, x + y < size / 2 ? RGB(0xFF, 0x00, 0xFF) : RGB(0x20, 0x90, 0x30));
    return bitmap;
}

class Gallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddPictures(m_brand);
        // The maps are filled before Show, so this callback binds every button and link to its
        // dialog control during initialisation.
        m_dialog.onInit = [this](TestDialog& dialog) {
            for (auto& [id, button] : m_buttons)
                dialog.Bind(button, id);
            for (auto& [id, link] : m_links)
                dialog.Bind(link, id);
        };
        // operator[] default-constructs one control object per id.
        for (int id : {IDC_BTN_NORMAL, IDC_BTN_HOVER, IDC_BTN_PRESSED, IDC_BTN_FOCUS, IDC_BTN_DISABLED, IDC_BTN_FAILED,
                       IDC_BTN_BACKDROP, IDC_BTN_SNAP})
            m_buttons[id];
        for (int id : {IDC_LINK_HOVER, IDC_LINK_ALWAYS, IDC_LINK_NEVER, IDC_LINK_BITMAP})
            m_links[id];
        m_window = m_dialog.Show();
        ASSERT_NE(m_window, nullptr);
        // The link fonts are set after the controls exist; only IDC_LINK_ALWAYS passes true as the
        // third argument.
        for (auto& [id, link] : m_links)
            link.SetLinkFont(L"Liberation Sans", 90, id == IDC_LINK_ALWAYS);
        m_links[IDC_LINK_ALWAYS].SetUnderlineMode(kLinkUnderlineAlways);
        m_links[IDC_LINK_NEVER].SetUnderlineMode(kLinkUnderlineNever);
        // The bitmap is made at 16 scaled pixels, and magenta is given as its transparent colour.
        m_bitmap = MakeLinkBitmap(Scaled(16));
        m_links[IDC_LINK_BITMAP].SetBitmap(m_bitmap.get(), RGB(0xFF, 0x00, 0xFF));
        // The focus starts on the first button, which would show its hover
        // picture: park it on the box.
        ::SetFocus(Control(m_window, IDC_BOX));
        MoveAway();
    }

    // Captures a control, compares it with the stored picture for that control and state, and
    // returns the capture for further checks.
    Capture Shot(int id, const wchar_t* control, const wchar_t* state)
    {
        Capture shot = CaptureControl(Control(m_window, id));
        ExpectShot(shot, L"buttons", control, state);
        return shot;
    }

    TestBrandFolder m_brand{L"uibuttons"};
    UniqueBitmap m_bitmap;
    // The dialog goes first, and its windows with it, before the control objects.
    std::map<int, CXPButton> m_buttons;
    std::map<int, CHyperLinkButton> m_links;
    TestDialog m_dialog{IDD_BTN_GALLERY, L"dlgButtons", L"IMG_BKGND_MAIN_APP"};
    HWND m_window = nullptr;
};

TEST_F(Gallery, PictureButtonInEveryState)
{
    const Capture normal = Shot(IDC_BTN_NORMAL, L"xpbutton", L"normal");
    // The normal picture's blue runs from top to bottom: the middle is between.
    const COLORREF normalColour = normal.At(normal.width / 40 + 2, normal.height / 2);
    EXPECT_GT(GetBValue(normalColour), 0x60);
    EXPECT_LT(GetRValue(normalColour), 0x40);

    Hover(Control(m_window, IDC_BTN_HOVER));
    const Capture hover = Shot(IDC_BTN_HOVER, L"xpbutton", L"hover");
    // The hover picture's red channel runs from 0xF0 to 0xC0, so above 0xB0 shows the orange
    // picture was drawn.
    EXPECT_GT(GetRValue(EdgeColour(hover)), 0xB0) << "the hover picture is orange";
    EXPECT_TRUE(m_buttons[IDC_BTN_HOVER].GetPainter().Flags() & kBtnMouseOver);
    MoveAway();
    EXPECT_TRUE(WaitUntil([&] { return !(m_buttons[IDC_BTN_HOVER].GetPainter().Flags() & kBtnMouseOver); }, 2000))
        << "the leave clears the hover";

    ::SendMessageW(Control(m_window, IDC_BTN_PRESSED), BM_SETSTATE, TRUE, 0);
    const Capture pressed = Shot(IDC_BTN_PRESSED, L"xpbutton", L"pressed");
    // No selected picture was given, so a pressed button draws its normal picture.
    EXPECT_TRUE(Near(EdgeColour(pressed), EdgeColour(normal), 8)) << "the default selected picture is the normal one";
    ::SendMessageW(Control(m_window, IDC_BTN_PRESSED), BM_SETSTATE, FALSE, 0);

    ::SendMessageW(m_window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
    ::SetFocus(Control(m_window, IDC_BTN_FOCUS));
    Pump(50);
    const Capture focus = Shot(IDC_BTN_FOCUS, L"xpbutton", L"focus");
    EXPECT_GT(GetRValue(EdgeColour(focus)), 0xB0) << "focus shows the hover picture";

    ::EnableWindow(Control(m_window, IDC_BTN_DISABLED), FALSE);
    const Capture disabled = Shot(IDC_BTN_DISABLED, L"xpbutton", L"disabled");
    // The normal picture at half opacity over the dialog's own background.
    const COLORREF half = EdgeColour(disabled);
    // The normal picture drawn at half opacity over the dialog background differs from the opaque
    // normal picture by more than 20 per channel.
    EXPECT_FALSE(Near(half, EdgeColour(normal), 20)) << "not the opaque picture";
    EXPECT_TRUE(Contains(disabled, RGB(0xC0, 0xC0, 0xC0), 24)) << "disabled text colour";

    // Pictures that cannot load give the plain push button from the paint plan, with button face
    // colour and button text.
    m_buttons[IDC_BTN_FAILED].SetImages(L"IMG_NO_SUCH_PICTURE", L"IMG_NO_SUCH_PICTURE", L"IMG_NO_SUCH_PICTURE");
    const Capture failed = Shot(IDC_BTN_FAILED, L"xpbutton", L"failed-picture");
    EXPECT_TRUE(Near(EdgeColour(failed), ::GetSysColor(COLOR_BTNFACE), 4)) << "a plain push button";
    EXPECT_TRUE(Contains(failed, ::GetSysColor(COLOR_BTNTEXT), 40)) << "its text";

    // The hover slot gets the hollow frame and the hover backdrop gets the solid green, so the
    // hovered button shows green inside a purple frame.
    m_buttons[IDC_BTN_BACKDROP].SetImages(L"IMG_BTN_BLUE", L"IMG_BTN_EXTERNAL_SMALL_1", nullptr,
                                          L"IMG_BTN_EXTERNAL_SMALL_MO_BKGND");
    Hover(Control(m_window, IDC_BTN_BACKDROP));
    const Capture backdrop = Shot(IDC_BTN_BACKDROP, L"xpbutton", L"hover-backdrop");
    // Scaled(6) lies just inside the 4-pixel frame at 96 DPI, where the green backdrop shows
    // through.
    const COLORREF inside = backdrop.At(backdrop.width / 2, Scaled(6));
    EXPECT_TRUE(Near(inside, RGB(0x30, 0xC0, 0x30), 12)) << "the backdrop shows through the hollow picture";
    EXPECT_TRUE(Near(backdrop.At(1, backdrop.height / 2), RGB(0x80, 0x00, 0x80), 12)) << "the picture over it";
    MoveAway();

    {
        // High contrast is reported as on only inside this block, so this capture draws no
        // pictures.
        ScopedHighContrastQuery on([] { return true; });
        const Capture high = Shot(IDC_BTN_NORMAL, L"xpbutton", L"high-contrast");
        EXPECT_TRUE(Near(EdgeColour(high), ::GetSysColor(COLOR_BTNFACE), 4)) << "no pictures";
    }
}

TEST_F(Gallery, SnapToImageSizeKeepsTheButtonCentred)
{
    CXPButton& button = m_buttons[IDC_BTN_SNAP];
    const RECT before = button.RectInParent();
    const UINT dpi = button.Dpi();
    // A picture 2 pixels wider and 3 higher on this window.
    const int w = before.right - before.left + 2, h = before.bottom - before.top + 3;
    // The picture is given in 96-DPI pixels and scaled back to the window's DPI. A width of 152 at
    // 144 DPI becomes 101, which scales back to about 152, but rounding can miss by a pixel.
    const int logicalW = ::MulDiv(w, 96, static_cast<int>(dpi)), logicalH = ::MulDiv(h, 96, static_cast<int>(dpi));
    AddButtonPicture(m_brand, L"BtnExternal1.png", logicalW, logicalH, 0x30E070, 0x108030);
    button.SetImages(L"IMG_BTN_EXTERNAL_1", nullptr, nullptr);
    const SIZE target = button.GetPainter().LargestImageSize(dpi);
    button.SnapToImageSize();
    const RECT after = button.RectInParent();
    // The size checks run only when the scaled picture stays within the scaled 3-pixel tolerance
    // after rounding.
    if (std::abs(target.cx - (before.right - before.left)) <= ScaleForDpi(3, dpi) &&
        std::abs(target.cy - (before.bottom - before.top)) <= ScaleForDpi(3, dpi)) {
        EXPECT_EQ(after.right - after.left, target.cx);
        EXPECT_EQ(after.bottom - after.top, target.cy);
        // Comparing sums of opposite edges checks the centre; a 1 allows for an odd size
        // difference that cannot split evenly.
        EXPECT_LE(std::abs((after.left + after.right) - (before.left + before.right)), 1);
        EXPECT_LE(std::abs((after.top + after.bottom) - (before.top + before.bottom)), 1);
    }
    Shot(IDC_BTN_SNAP, L"xpbutton", L"snapped");

    // Far off: left alone.
    AddButtonPicture(m_brand, L"BtnExternal2.png", logicalW + 20, logicalH + 20, 0x30E070, 0x108030);
    button.SetImages(L"IMG_BTN_EXTERNAL_2", nullptr, nullptr);
    button.SnapToImageSize();
    const RECT unchanged = button.RectInParent();
    EXPECT_TRUE(EqualRect(&unchanged, &after));
}

TEST_F(Gallery, LinksUnderlineAndColourByMode)
{
    // These are COLORREF values in BGR order: 0xFF0000 is blue and 0x0099FF is orange.
    const COLORREF normalColour = 0xFF0000, hoverColour = 0x0099FF;
    const Capture never = Shot(IDC_LINK_NEVER, L"link", L"mode0-normal");
    EXPECT_TRUE(Contains(never, normalColour, 40));
    const Capture always = Shot(IDC_LINK_ALWAYS, L"link", L"mode1-normal");
    EXPECT_TRUE(Contains(always, hoverColour, 40)) << "always emphasised";

    const Capture calm = Shot(IDC_LINK_HOVER, L"link", L"mode-1-normal");
    EXPECT_TRUE(Contains(calm, normalColour, 40));
    EXPECT_FALSE(Contains(calm, hoverColour, 40));
    Hover(Control(m_window, IDC_LINK_HOVER));
    EXPECT_TRUE(WaitUntil([&] { return m_links[IDC_LINK_HOVER].Hovered(); }, 2000)) << "Wine sends the hover";
    const Capture hovered = Shot(IDC_LINK_HOVER, L"link", L"mode-1-hover");
    EXPECT_TRUE(Contains(hovered, hoverColour, 40));
    MoveAway();
    EXPECT_TRUE(WaitUntil([&] { return !m_links[IDC_LINK_HOVER].Hovered(); }, 2000));

    Hover(Control(m_window, IDC_LINK_NEVER));
    // The pointer is left over the mode-0 link for 400 ms, so a hover would have had time to
    // arrive before the capture.
    Pump(400);
    const Capture neverHovered = Shot(IDC_LINK_NEVER, L"link", L"mode0-hover");
    EXPECT_FALSE(Contains(neverHovered, hoverColour, 40)) << "mode 0 never emphasises";
    MoveAway();

    // The hand cursor exists on every system: no fallback.
    EXPECT_EQ(m_links[IDC_LINK_HOVER].Cursor(), ::LoadCursorW(nullptr, IDC_HAND));

    ::SendMessageW(m_window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
    ::SetFocus(Control(m_window, IDC_LINK_BITMAP));
    Pump(50);
    const Capture withBitmap = Shot(IDC_LINK_BITMAP, L"link", L"bitmap-focus");
    // The green part of the bitmap is drawn, while its magenta corner is treated as transparent
    // and left out.
    EXPECT_TRUE(Contains(withBitmap, RGB(0x20, 0x90, 0x30), 8)) << "the bitmap";
    EXPECT_FALSE(Contains(withBitmap, RGB(0xFF, 0x00, 0xFF), 8)) << "its transparent colour left out";
    {
        ScopedHighContrastQuery on([] { return true; });
        const Capture high = Shot(IDC_LINK_ALWAYS, L"link", L"high-contrast");
        // In high contrast the link is drawn in the system hot-light colour.
        EXPECT_TRUE(Contains(high, ::GetSysColor(COLOR_HOTLIGHT), 40));
    }
}

// The link rules are for class link_button: the one with state mouse_over sets the hover colour,
// and the one without a state sets the normal colour. The yellow rule applies only at the location
// /dlgButtons.btnNormal, built from the dialog name and the name passed to AttachTheme. The
// mouse_down rule must not colour the pressed button.
TEST_F(Gallery, ThemeColoursALinkAndAButton)
{
    CBrandDataXMLParser theme;
    const char xml[] = "<theme>"
                       "<text_color class='link_button' state='mouse_over'>#A000A0</text_color>"
                       "<text_color class='link_button'>#00A000</text_color>"
                       "<text_color class='button' state='mouse_down'>#00FF00</text_color>"
                       "<text_color class='button' location='/dlgButtons.btnNormal'>#FFFF00</text_color>"
                       "</theme>";
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(xml), sizeof xml - 1);
    ASSERT_EQ(theme.ParseTheme(stream), S_OK);
    stream->Release();
    m_links[IDC_LINK_NEVER].AttachTheme(&theme, L"lnkNever");
    EXPECT_EQ(m_links[IDC_LINK_NEVER].NormalColor(), RGB(0x00, 0xA0, 0x00));
    EXPECT_EQ(m_links[IDC_LINK_NEVER].HoverColor(), RGB(0xA0, 0x00, 0xA0));
    m_buttons[IDC_BTN_NORMAL].AttachTheme(&theme, L"btnNormal");
    const Capture yellow = Shot(IDC_BTN_NORMAL, L"xpbutton", L"theme-text");
    EXPECT_TRUE(Contains(yellow, RGB(0xFF, 0xFF, 0x00), 30));
    ::SendMessageW(Control(m_window, IDC_BTN_NORMAL), BM_SETSTATE, TRUE, 0);
    const Capture down = Shot(IDC_BTN_NORMAL, L"xpbutton", L"theme-pressed");
    EXPECT_FALSE(Contains(down, RGB(0x00, 0xFF, 0x00), 30)) << "mouse_down never applies";
    ::SendMessageW(Control(m_window, IDC_BTN_NORMAL), BM_SETSTATE, FALSE, 0);
    // The parser is local to this test, so both controls are detached from it before it is
    // destroyed at the end.
    m_links[IDC_LINK_NEVER].AttachTheme(nullptr, L"lnkNever");
    m_buttons[IDC_BTN_NORMAL].AttachTheme(nullptr, L"btnNormal");
}

} // namespace
