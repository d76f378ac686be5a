// Labels in a real dialog: text messages, font, notifications, links,
// colours by state and theme.
#include "Gallery.h"
#include "ui/Dpi.h"
#include "ui/HighContrast.h"
#include <shlwapi.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Notification = std::pair<UINT_PTR, UINT>;

TEST(LabelText, IsKeptByTheLabelAndCopiedWithinTheCallersBuffer)
{
    Gallery g;
    HWND label = g.plain.Handle();
    // WM_SETTEXT returns 1 for success.
    EXPECT_EQ(::SendMessageW(label, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"12345678")), 1);
    EXPECT_EQ(::SendMessageW(label, WM_GETTEXTLENGTH, 0, 0), 8);
    EXPECT_EQ(g.plain.LabelText(), L"12345678");
    // The system control keeps no text of its own.
    EXPECT_EQ(::DefWindowProcW(label, WM_GETTEXTLENGTH, 0, 0), 0);

    wchar_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), L'x');
    // A buffer of 5 characters receives 4 characters plus the terminator, and the return value
    // counts only the 4. buffer[5] keeps its 'x' because nothing is written past the given size.
    EXPECT_EQ(::SendMessageW(label, WM_GETTEXT, 5, reinterpret_cast<LPARAM>(buffer)), 4);
    EXPECT_EQ(std::wstring(buffer), L"1234");
    EXPECT_EQ(buffer[5], L'x');

    std::fill(std::begin(buffer), std::end(buffer), L'x');
    EXPECT_EQ(::SendMessageW(label, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
    EXPECT_EQ(buffer[0], L'x') << "a zero-size buffer gets nothing, not even the terminator";

    std::vector<wchar_t> large(20, L'x');
    // Twenty characters hold all 8 plus the terminator.
    EXPECT_EQ(::SendMessageW(label, WM_GETTEXT, large.size(), reinterpret_cast<LPARAM>(large.data())), 8);
    EXPECT_EQ(std::wstring(large.data()), L"12345678");
    // A null text pointer clears the text.
    EXPECT_EQ(::SendMessageW(label, WM_SETTEXT, 0, 0), 1);
    EXPECT_EQ(::SendMessageW(label, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST(LabelFont, PointSizeAtTheWindowsDpiAndFaceNamesCutTo31Characters)
{
    Gallery g;
    EXPECT_EQ(WindowDpi(g.Window()), uitest::RunDpi());
    // 90 tenths at the run's DPI, for example -MulDiv(144, 90, 720) = -18 at 144 DPI.
    EXPECT_EQ(g.plain.Font().lfHeight, -::MulDiv(static_cast<int>(uitest::RunDpi()), 90, 720));
    EXPECT_EQ(g.baseline.Font().lfHeight, -::MulDiv(static_cast<int>(uitest::RunDpi()), 120, 720));
    EXPECT_STREQ(g.plain.Font().lfFaceName, L"Tahoma");
    EXPECT_NE(g.plain.FontHandle(), nullptr);

    const std::wstring longName(40, L'F');
    g.coloured.SetStyle(false, longName, 100, kLabelText, kLabelBack);
    // LOGFONTW's face name holds 32 characters including the terminator, so 40 characters are cut
    // to 31.
    EXPECT_EQ(std::wstring(g.coloured.Font().lfFaceName), std::wstring(31, L'F'));
    // 0 is ANSI_CHARSET.
    EXPECT_EQ(g.coloured.Font().lfCharSet, 0);
    // A label on its own colour does not draw the dialog's picture.
    EXPECT_EQ(g.coloured.BackgroundSource, nullptr);
    EXPECT_EQ(g.plain.BackgroundSource, &g.dialog);
}

TEST(LabelFont, TakenFromTheControlAtAttach)
{
    uitest::TestDialog host(IDD_STATIC_HOST, L"dlgHost");
    uitest::TestDialog page(IDD_STATIC_PAGE, L"pgPage");
    CLabel label;
    HFONT templateFont = nullptr;
    page.onInit = [&](uitest::TestDialog& d) {
        // The dialog's font is read before binding, to compare with what the label takes from its
        // control.
        templateFont = reinterpret_cast<HFONT>(::SendMessageW(d.Handle(), WM_GETFONT, 0, 0));
        d.Bind(label, IDC_PAGE_LABEL, L"lblPage");
    };
    HWND hostWindow = host.Show();
    ASSERT_NE(hostWindow, nullptr);
    // The page is shown inside the host window.
    ASSERT_NE(page.Show(hostWindow), nullptr);
    LOGFONTW dialogFont{};
    ::GetObjectW(templateFont, sizeof dialogFont, &dialogFont);
    EXPECT_EQ(label.Font().lfHeight, dialogFont.lfHeight);
    EXPECT_STREQ(label.Font().lfFaceName, dialogFont.lfFaceName);
    // The template's text is dropped: only text set later is shown.
    EXPECT_EQ(uitest::Text(label.Handle()), L"");
    ::DestroyWindow(hostWindow);
}

// Records what a click would have opened.
struct Opened {
    std::wstring verb;
    std::wstring target;
};
// A global, because the open hook is a plain function pointer with no context.
std::vector<Opened> g_opened;
bool RecordOpen(HWND, const wchar_t* verb, const std::wstring& target)
{
    // A null verb is recorded as an empty string; the mail link shows up this way.
    g_opened.push_back({verb ? verb : L"", target});
    // Reports the open as done without starting anything.
    return true;
}

TEST(LabelMouse, HoverLeaveAndClickNotifyTheParent)
{
    Gallery g;
    // For this test's scope, open requests reach RecordOpen, so g_opened lists them.
    ScopedShellOpen seam(&RecordOpen);
    g_opened.clear();
    // Notifications sent during the dialog's setup are cleared so only this test's mouse actions
    // count.
    g.dialog.notifications.clear();
    const UINT_PTR id = IDC_LBL_PLAIN;

    uitest::Hover(g.plain.Handle());
    ASSERT_TRUE(uitest::WaitUntil([&] { return g.plain.Hovered(); }));
    uitest::MoveAway();
    ASSERT_TRUE(uitest::WaitUntil([&] { return !g.plain.Hovered(); }));
    // The click moves the cursor back onto the label, which yields a second enter before the
    // click.
    uitest::MouseClick(g.plain.Handle());
    uitest::MoveAway();
    // The result is not asserted here; a missing leave shows up in the comparison below.
    uitest::WaitUntil([&] { return !g.plain.Hovered(); });

    // The dialog also records other controls' notifications, so only the plain label's id is kept.
    std::vector<Notification> mine;
    for (const Notification& n : g.dialog.notifications)
        if (n.first == id)
            mine.push_back(n);
    const std::vector<Notification> expected = {
        {id, LN_MOUSEENTER}, {id, LN_MOUSELEAVE}, {id, LN_MOUSEENTER}, {id, LN_CLICKED}, {id, LN_MOUSELEAVE}};
    EXPECT_EQ(mine, expected);
    EXPECT_TRUE(g_opened.empty()) << "a notifying label opens nothing";
}

TEST(LabelMouse, LinksOpenWebAndMailAddressesOnly)
{
    Gallery g;
    ScopedShellOpen seam(&RecordOpen);
    g_opened.clear();
    g.dialog.notifications.clear();

    // Clicks further apart than a double click: each is a button press of its own.
    auto click = [&] {
        uitest::MouseClick(g.link.Handle());
        // Pumping longer than the double-click time keeps the next click from being read as a
        // double click.
        uitest::Pump(::GetDoubleClickTime() + 100);
    };
    click();
    g.link.SetLink(CLabel::LinkKind::Web);
    click(); // the text: a bare host name
    ::SetWindowTextW(g.link.Handle(), L"support@example.com");
    // A mail link opens "mailto:" plus the text, with no verb.
    g.link.SetLink(CLabel::LinkKind::Mail);
    click();
    // A path is no web address: nothing is started.
    ::SetWindowTextW(g.link.Handle(), L"C:\\windows\\notepad.exe");
    g.link.SetLink(CLabel::LinkKind::Web);
    click();
    g.link.SetLink(CLabel::LinkKind::Web, L"file:///C:/windows/notepad.exe");
    click();
    g.link.SetLink(CLabel::LinkKind::None);
    click();

    ASSERT_EQ(g_opened.size(), 3u);
    EXPECT_EQ(g_opened[0].verb, L"open");
    EXPECT_EQ(g_opened[0].target, L"https://example.com/kelvane");
    EXPECT_EQ(g_opened[1].verb, L"open");
    EXPECT_EQ(g_opened[1].target, L"http://example.com");
    EXPECT_EQ(g_opened[2].verb, L"");
    EXPECT_EQ(g_opened[2].target, L"mailto:support@example.com");
    for (const Notification& n : g.dialog.notifications)
        EXPECT_NE(n.second, LN_CLICKED) << "a link label does not notify a click";
}

TEST(LabelColour, NotifyingLabelsKeepTheirColourWhenHoveredLinksTakeTheHoverColour)
{
    Gallery g;
    // The plain label notifies its parent and keeps kLabelText while hovered.
    EXPECT_EQ(g.plain.CurrentTextColor(), kLabelText);
    uitest::Hover(g.plain.Handle());
    ASSERT_TRUE(uitest::WaitUntil([&] { return g.plain.Hovered(); }));
    EXPECT_EQ(g.plain.CurrentTextColor(), kLabelText);

    uitest::Hover(g.link.Handle());
    ASSERT_TRUE(uitest::WaitUntil([&] { return g.link.Hovered(); }));
    EXPECT_EQ(g.link.CurrentTextColor(), kLinkHover);
    const uitest::Capture hovered = uitest::CaptureControl(g.link.Handle());
    // The hovered capture holds the hover colour and not one pixel of the normal text colour.
    EXPECT_GT(CountColour(hovered, kLinkHover), 0u);
    EXPECT_EQ(CountColour(hovered, kLabelText), 0u);
    uitest::MoveAway();
    ASSERT_TRUE(uitest::WaitUntil([&] { return !g.link.Hovered(); }));
    EXPECT_EQ(g.link.CurrentTextColor(), kLabelText);
    EXPECT_GT(CountColour(uitest::CaptureControl(g.link.Handle()), kLabelText), 0u);
}

TEST(LabelColour, ThemeRulesByStateWinOverTheBuiltInColours)
{
    // The class is matched in upper and lower case alike. The location names the dialog and label,
    // and the button rule applies to no label.
    const char xml[] = "<theme>"
                       "<text_color class='LABEL' location='/dlgGallery.lblThemed' state='disabled'>#808080</text_color>"
                       "<text_color class='label' location='/dlgGallery.lblThemed' state='mouse_over'>#00A000</text_color>"
                       "<text_color class='label' location='/dlgGallery.lblThemed'>#0000C0</text_color>"
                       "<text_color class='button'>#FF00FF</text_color>"
                       "</theme>";
    // sizeof xml - 1 leaves out the string's terminator.
    IStream* stream = ::SHCreateMemStream(reinterpret_cast<const BYTE*>(xml), sizeof xml - 1);
    ASSERT_NE(stream, nullptr);
    CBrandDataXMLParser theme;
    ASSERT_EQ(theme.ParseTheme(stream), S_OK);
    stream->Release();

    // theme is declared before g, so it outlives the gallery that refers to it.
    Gallery g(&theme);
    EXPECT_EQ(g.themed.Attached().size(), 1u);
    // Without hover or disablement, the rule with no state gives the colour.
    EXPECT_EQ(g.themed.CurrentTextColor(), RGB(0, 0, 0xC0));
    EXPECT_GT(CountColour(uitest::CaptureControl(g.themed.Handle()), RGB(0, 0, 0xC0)), 0u);

    // A notifying label takes the theme's colour for mouse_over.
    uitest::Hover(g.themed.Handle());
    ASSERT_TRUE(uitest::WaitUntil([&] { return g.themed.Hovered(); }));
    EXPECT_EQ(g.themed.CurrentTextColor(), RGB(0, 0xA0, 0));
    EXPECT_GT(CountColour(uitest::CaptureControl(g.themed.Handle()), RGB(0, 0xA0, 0)), 0u);
    uitest::ExpectShot(uitest::CaptureControl(g.themed.Handle()), L"StaticGallery", L"label-themed", L"hover");
    uitest::MoveAway();
    ASSERT_TRUE(uitest::WaitUntil([&] { return !g.themed.Hovered(); }));

    ::EnableWindow(g.themed.Handle(), FALSE);
    EXPECT_EQ(g.themed.CurrentTextColor(), RGB(0x80, 0x80, 0x80));
    uitest::ExpectShot(uitest::CaptureControl(g.themed.Handle()), L"StaticGallery", L"label-themed", L"disabled");

    // Detached from the theme, the label has its own colour again.
    g.themed.AttachTheme(nullptr, L"lblThemed");
    EXPECT_TRUE(g.themed.Attached().empty());
    EXPECT_EQ(g.themed.CurrentTextColor(), kLabelText);
}

TEST(LabelColour, HighContrastUsesTheSystemColours)
{
    const char xml[] = "<theme><text_color class='label'>#00A000</text_color></theme>";
    IStream* stream = ::SHCreateMemStream(reinterpret_cast<const BYTE*>(xml), sizeof xml - 1);
    ASSERT_NE(stream, nullptr);
    CBrandDataXMLParser theme;
    ASSERT_EQ(theme.ParseTheme(stream), S_OK);
    stream->Release();
    // theme outlives g because it is declared first.
    Gallery g(&theme);
    EXPECT_EQ(g.themed.CurrentTextColor(), RGB(0, 0xA0, 0));

    // Declared after g, this override ends before the gallery is destroyed. Meanwhile every
    // high-contrast query returns true.
    ScopedHighContrastQuery highContrast([] { return true; });
    // In high contrast the system button text colour wins over the theme's colour.
    EXPECT_EQ(g.themed.CurrentTextColor(), ::GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(g.disabled.CurrentTextColor(), ::GetSysColor(COLOR_GRAYTEXT));
    // A label on a colour of its own stands on the dialog face instead.
    const uitest::Capture shot = uitest::CaptureControl(g.coloured.Handle());
    // The bottom-right pixel has no text, so it shows the background.
    EXPECT_EQ(shot.At(shot.width - 1, shot.height - 1), ::GetSysColor(COLOR_BTNFACE));
    uitest::ExpectShot(uitest::CaptureClient(g.Window()), L"StaticGallery", L"gallery", L"highcontrast");
}

TEST(LabelMessages, SystemMessagesAreAnsweredByTheLabel)
{
    Gallery g;
    HWND label = g.plain.Handle();
    // The label returns 0 for WM_UPDATEUISTATE.
    EXPECT_EQ(::SendMessageW(label, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL), 0), 0);
    HCURSOR hand = ::LoadCursorW(nullptr, IDC_HAND);
    g.plain.SetCursor(hand);
    // The low word HTCLIENT and high word WM_MOUSEMOVE describe a mouse move in the client area.
    // The label answers TRUE and sets the cursor given to SetCursor.
    EXPECT_EQ(::SendMessageW(label, WM_SETCURSOR, reinterpret_cast<WPARAM>(label), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              TRUE);
    EXPECT_EQ(::GetCursor(), hand);
}

} // namespace
