/*
 * Tests CXHTMLStatic as a child of a TestWindow. The tests cover drawing a warning in big red
 * bold, opening links by mouse and keyboard, goto notifications to the parent, the hand cursor,
 * and refusing other targets with a log entry. SetUp swaps the control's shell opener for one that
 * only records each URL, and TearDown puts the previous opener back. Make creates the control with
 * id 1383, sets an Arial font and the markup, then pumps messages before a test reads link areas
 * or pixels.
 */
#include "TestWindow.h"
#include "common/LogCapture.h"
#include "logs/DebuggingLog.h"
#include "ui/XHTMLStatic.h"
#include <gtest/gtest.h>

namespace {

class XHTMLStaticTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recording opener reports success, so the control carries on as if the page had
        // opened.
        previous = CXHTMLStatic::SetShellOpener([this](HWND, const std::wstring& url) {
            opened.push_back(url);
            return true;
        });
        // A negative height asks for a 13-pixel character height, and the font is deleted in
        // TearDown.
        font = ::CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Arial");
    }
    void TearDown() override
    {
        CXHTMLStatic::SetShellOpener(previous);
        ::DeleteObject(font);
    }
    void Make(const std::wstring& markup, RECT rect = RECT{10, 10, 390, 190})
    {
        ASSERT_TRUE(label.Create(parent.Hwnd(), rect, 1383));
        label.SetFont(font);
        label.SetText(markup);
        PumpMessages();
    }
    void ClickLink(int link)
    {
        // Clicks the centre of the link's first area, sending the press and release straight to
        // the control.
        const std::vector<RECT> areas = label.LinkAreas(link);
        ASSERT_FALSE(areas.empty());
        const POINT at{(areas[0].left + areas[0].right) / 2, (areas[0].top + areas[0].bottom) / 2};
        ::SendMessageW(label.Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        ::SendMessageW(label.Hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        PumpMessages();
    }

    TestWindow parent{400, 200};
    CXHTMLStatic label;
    HFONT font = nullptr;
    std::vector<std::wstring> opened;
    CXHTMLStatic::ShellOpener previous;
};

} // namespace

TEST_F(XHTMLStaticTest, TheDefragmentationWarningDrawsBigRedAndBold)
{
    Make(L"<BIG><B><FONT COLOR=\"Red\">Close all other programs before you go on.</FONT></B></BIG><BR><BR>"
         L"The registry is compacted into new files that replace the old ones at the next restart. "
         L"<b>Do not switch the computer off</b> while this runs.");
    EXPECT_FALSE(::GetWindowLongPtrW(label.Hwnd(), GWL_STYLE) & WS_TABSTOP) << "no links, no tab stop";
    EXPECT_TRUE(SaveShot(parent.Hwnd(), L"xhtmlstatic-warning@96"));
    // The first line is red.
    HDC screen = ::GetDC(nullptr);
    RECT rect{};
    ::GetWindowRect(label.Hwnd(), &rect);
    // Scans the top 20 rows of the control on screen for one exact pure red pixel.
    bool red = false;
    for (int y = rect.top; y < rect.top + 20 && !red; ++y)
        for (int x = rect.left; x < rect.right && !red; ++x)
            red = ::GetPixel(screen, x, y) == RGB(255, 0, 0);
    ::ReleaseDC(nullptr, screen);
    EXPECT_TRUE(red);
}

TEST_F(XHTMLStaticTest, ALinkedTipOpensWebPagesAndHandsGotoKeysToTheOwner)
{
    Make(L"Tip: keep your programs up to date. <a href=\"https://www.example.com/tips/1\">Read more</a> or "
         L"<A HREF=\"GOTO:updates\">check for updates</A> now.");
    EXPECT_TRUE(::GetWindowLongPtrW(label.Hwnd(), GWL_STYLE) & WS_TABSTOP);
    ClickLink(0);
    EXPECT_EQ(opened, std::vector<std::wstring>{L"https://www.example.com/tips/1"});

    std::wstring key;
    // The goto key is read inside onNotify, while the notification is still alive; the recorded
    // entry keeps only the id, the code and a pointer.
    parent.onNotify = [&](const NMHDR& hdr) {
        if (hdr.code == XHTMLN_GOTO)
            key = reinterpret_cast<const NMXHTMLGOTO&>(hdr).key;
    };
    ClickLink(1);
    EXPECT_EQ(key, L"updates");
    ASSERT_EQ(parent.notifications.size(), 1u);
    // 1383 is the id given in Make.
    EXPECT_EQ(parent.notifications[0].id, 1383u);
    EXPECT_EQ(opened.size(), 1u) << "a page key is not opened";

    // Keys: the focus moves between links, Enter and Space open.
    ::SetFocus(label.Hwnd());
    ::SendMessageW(label.Hwnd(), WM_KEYDOWN, VK_LEFT, 0);
    // Left is expected to put the focus on link 0, where Enter opens the page. Right then moves
    // the focus to link 1, where Space sends the goto notification.
    EXPECT_EQ(label.FocusedLink(), 0);
    ::SendMessageW(label.Hwnd(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(opened.size(), 2u);
    ::SendMessageW(label.Hwnd(), WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(label.FocusedLink(), 1);
    ::SendMessageW(label.Hwnd(), WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(parent.notifications.size(), 2u);
    // The control must ask for Enter in WM_GETDLGCODE, so a dialog does not use it for its default
    // button.
    MSG enter{label.Hwnd(), WM_KEYDOWN, VK_RETURN, 0};
    EXPECT_TRUE(::SendMessageW(label.Hwnd(), WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTMESSAGE);

    // The hand over a link.
    const RECT area = label.LinkAreas(0)[0];
    // The real cursor is placed over link 0, and WM_SETCURSOR is then sent directly as a mouse
    // move in the client area.
    POINT at{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    ::ClientToScreen(label.Hwnd(), &at);
    ::SetCursorPos(at.x, at.y);
    ::SendMessageW(label.Hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(label.Hwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND));
    EXPECT_TRUE(SaveShot(parent.Hwnd(), L"xhtmlstatic-tip@96"));
}

TEST_F(XHTMLStaticTest, OtherTargetsAreLoggedAndNotOpened)
{
    LogCapture log;
    Make(L"<a href=\"file:///C:/windows/system32/calc.exe\">one</a> <a href=\"C:\\windows\\system32\\calc.exe\">two</a> "
         L"<a href=\"javascript:alert(1)\">three</a>");
    for (int link = 0; link < 3; ++link)
        ClickLink(link);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(parent.notifications.empty());
    // Each refused target adds one failure entry, and the third entry names the javascript target.
    const std::vector<std::wstring> failures = log.Texts(LOGMSG_FAILURE);
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_NE(failures[2].find(L"javascript:alert(1)"), std::wstring::npos);
}
