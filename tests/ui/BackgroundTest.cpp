// Backgrounds: a dialog's picture continued under its pages, the class brush
// of a dialog without one, high contrast; page holders and their keyboard.
#include "ui/UiTestIds.h"
#include "ui/BaseTabPage.h"
#include "ui/ContainsStaticMemDC.h"
#include "ui/HighContrast.h"
#include "ui/SubPageStdTabHolder.h"
#include "uicommon/UiHarness.h"
#include "base/Unique.h"
#include "base/WindowMessages.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <cstdlib>

using namespace uitest;

namespace {

// Serves both as the background brush of the copied dialog class and as the colour expected back
// at the capture's centre, so the two cannot drift apart.
constexpr COLORREF kClassColour = RGB(0, 128, 64);

// Where two captures differ, outside the rectangles to skip.
struct Difference {
    // Count of pixels that differ, outside the skipped rectangles.
    int pixels = 0;
    // Largest difference in any one channel over all differing pixels, from 0 to 255; for example
    // RGB(10,20,30) against RGB(12,20,25) gives 5.
    int maxDelta = 0;
    // Starts inverted so that the first differing pixel sets all four edges. Right and bottom hold
    // the last differing column and row, inclusive. When nothing differs, the box stays inverted.
    RECT box{INT_MAX, INT_MAX, -1, -1};
};

// Walks only the overlap of the two captures: a 10 x 10 capture against a 12 x 8 one compares 10 x
// 8 pixels. Coordinates are capture pixels, so the skip rectangles must use the same origin.
Difference Compare(const Capture& a, const Capture& b, const std::vector<RECT>& skip)
{
    Difference d;
    for (int y = 0; y < a.height && y < b.height; ++y)
        for (int x = 0; x < a.width && x < b.width; ++x) {
            const POINT p{x, y};
            // PtInRect excludes the right and bottom edges, so a skipped rectangle covers exactly
            // the pixels of the window it came from.
            if (std::any_of(skip.begin(), skip.end(), [&](const RECT& r) { return ::PtInRect(&r, p) != FALSE; }))
                continue;
            const COLORREF ca = a.At(x, y), cb = b.At(x, y);
            if (ca == cb)
                continue;
            ++d.pixels;
            d.maxDelta = std::max({d.maxDelta, std::abs(GetRValue(ca) - GetRValue(cb)),
                                   std::abs(GetGValue(ca) - GetGValue(cb)), std::abs(GetBValue(ca) - GetBValue(cb))});
            // Grows the box to include this pixel; the edges only ever move outwards.
            d.box = {std::min<LONG>(d.box.left, x), std::min<LONG>(d.box.top, y), std::max<LONG>(d.box.right, x),
                     std::max<LONG>(d.box.bottom, y)};
        }
    return d;
}

// A control that shows only the background behind it, painted through the
// shared buffer and the hand-off to its parent.
class TransparentPanel : public CWindow {
protected:
    // Erasing is refused so nothing is drawn before the paint. The paint fills a buffer covering
    // the client area with whatever lies behind the control, and fails the running test if that
    // call reports false.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PaintDC dc(m_hwnd);
            BufferedPaint paint(dc.get(), ClientRect());
            // The buffer's first pixel is the client's top-left corner, which is why the origin is
            // zero.
            const POINT bufferOrigin{0, 0};
            EXPECT_TRUE(PaintBackgroundBehind(m_hwnd, paint.Dc(), ClientRect(), bufferOrigin));
            return 0;
        }
        default:
            return DefProc(message, wParam, lParam);
        }
    }
};

// The child windows of `page` but `keep`, in the coordinates of `page`'s
// parent, moved by -origin.
std::vector<RECT> ChildRects(HWND page, POINT origin, HWND keep = nullptr)
{
    // One rectangle per direct child of the page, in z-order; grandchildren are not visited.
    std::vector<RECT> rects;
    for (HWND child = ::GetWindow(page, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (child == keep)
            continue;
        RECT r{};
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(HWND_DESKTOP, ::GetParent(page), reinterpret_cast<POINT*>(&r), 2);
        ::OffsetRect(&r, -origin.x, -origin.y);
        rects.push_back(r);
    }
    return rects;
}

// A tab page that records each hook as the hook's word followed by its page name, such as "showing
// pgOne". It records only when it is given a vector.
class Page : public CBaseTabPage {
public:
    Page(int templateId, std::wstring name, std::vector<std::wstring>* events = nullptr)
        : CBaseTabPage(templateId, std::move(name)), m_events(events)
    {
    }
    void OnShowing() override { Note(L"showing "); }
    // Checks that the window is already invisible when this hook runs, so the hook must follow the
    // hiding.
    void OnHidden() override
    {
        EXPECT_FALSE(::IsWindowVisible(m_hwnd)) << "hidden before the hook";
        Note(L"hidden ");
    }

protected:
    // Takes only UM_PAGE_ACTIVATED; returning false leaves every other message to the page's
    // normal handling.
    bool OnMessage(UINT message, WPARAM, LPARAM, LRESULT&) override
    {
        if (message != UM_PAGE_ACTIVATED)
            return false;
        Note(L"activated ");
        return true;
    }

private:
    void Note(const std::wstring& what)
    {
        if (m_events)
            m_events->push_back(what + PageName);
    }
    std::vector<std::wstring>* m_events;
};

} // namespace

// Captures the dialog around the page area, with a 6-pixel margin, before and after the page is
// shown. The page's children other than the panel are skipped, so both the page's own background
// and the panel must reproduce the dialog's picture pixel for pixel, including at the edges.
TEST(Backgrounds, APageContinuesItsDialogsPictureWithoutASeam)
{
    TestBrandFolder brand(L"PageSeam");
    brand.AddGradient(L"MainAppBkgnd.png", 480, 320);
    TestDialog main(IDD_TEST_MAIN, L"dlgMainWindow", L"IMG_BKGND_MAIN_APP");
    HWND window = main.Show();
    ASSERT_TRUE(window);
    ASSERT_TRUE(main.ShowsPicture());
    Page page(IDD_TEST_PAGE, L"pgOverView");
    TransparentPanel panel;
    RECT client{};
    ::GetClientRect(window, &client);
    // For a client area of 800 x 600, the page area is {100, 100, 600, 450}.
    const RECT area{client.right / 8, client.bottom / 6, client.right * 3 / 4, client.bottom * 3 / 4};
    page.CreatePage(main, area);
    // Creating the page inside the dialog makes the dialog the page's background source.
    EXPECT_EQ(page.BackgroundSource, &main);
    // A control on the page that asks for the picture behind it.
    page.Bind(panel, IDC_TEST_LABEL);

    // The dialog's own picture where the page will be, with a margin.
    const RECT around{area.left - 6, area.top - 6, area.right + 6, area.bottom + 6};
    const Capture without = CaptureClient(window, around);
    ::ShowWindow(page.Handle(), SW_SHOW);
    const Capture with = CaptureClient(window, around);
    ASSERT_FALSE(without.Empty());
    // A gradient is required here: on a single colour, a picture drawn at the wrong offset would
    // still match.
    EXPECT_FALSE(without.OneColour());
    // The panel stays in the comparison because it must show the picture behind it.
    const Difference d = Compare(without, with, ChildRects(page.Handle(), {around.left, around.top}, panel.Handle()));
    EXPECT_EQ(d.pixels, 0) << "largest channel difference " << d.maxDelta << " within " << d.box.left << ","
                           << d.box.top << " - " << d.box.right << "," << d.box.bottom;
    ExpectShot(CaptureClient(window), L"foundation", L"dialogWithPage", L"normal");
}

TEST(Backgrounds, ADialogWithoutPictureFillsWithItsClassBrush)
{
    // Static so that the brush outlives the class, which stays registered for the rest of the
    // process.
    static UniqueBrush brush(::CreateSolidBrush(kClassColour));
    WNDCLASSEXW dialogClass{sizeof dialogClass};
    // Copies the system dialog class, so the new class differs from it only in instance, name and
    // brush.
    ASSERT_TRUE(::GetClassInfoExW(nullptr, L"#32770", &dialogClass));
    dialogClass.hInstance = ::GetModuleHandleW(nullptr);
    dialogClass.lpszClassName = L"KvTestBrushedDialog";
    dialogClass.hbrBackground = brush.get();
    WNDCLASSEXW existing{sizeof existing};
    // Registering only when the class is absent lets this test run more than once in one process.
    if (!::GetClassInfoExW(dialogClass.hInstance, dialogClass.lpszClassName, &existing)) {
        ASSERT_NE(::RegisterClassExW(&dialogClass), 0);
    }

    // The picture name resolves to no image, so the dialog is expected to show no picture and to
    // fall back to its class brush.
    TestDialog brushed(IDD_TEST_BRUSHED, L"dlgBrushed", L"IMG_NO_SUCH_PICTURE");
    HWND window = brushed.Show();
    ASSERT_TRUE(window);
    EXPECT_FALSE(brushed.ShowsPicture());
    const Capture capture = CaptureClient(window);
    ASSERT_FALSE(capture.Empty());
    EXPECT_TRUE(capture.OneColour());
    EXPECT_EQ(capture.At(capture.width / 2, capture.height / 2), kClassColour);
    SaveShot(capture, L"foundation", L"classBrush", L"normal");

    // The system's dialog class registers no brush: the dialog face colour.
    TestDialog plain(IDD_TEST_POPUP, L"dlgPopup");
    HWND plainWindow = plain.Show();
    // A strip near the left edge of the plain dialog is expected to show the dialog face colour at
    // its pixel (5, 5).
    const Capture face = CaptureClient(plainWindow, RECT{0, Scaled(40), Scaled(40), Scaled(60)});
    EXPECT_EQ(face.At(5, 5), ::GetSysColor(COLOR_BTNFACE));
}

TEST(Backgrounds, HighContrastDropsThePicture)
{
    TestBrandFolder brand(L"HighContrast");
    brand.AddGradient(L"MainAppBkgnd.png", 480, 320);
    // For the scope of this object, the high-contrast query always answers true.
    ScopedHighContrastQuery highContrast([] { return true; });
    TestDialog main(IDD_TEST_MAIN, L"dlgMainWindow", L"IMG_BKGND_MAIN_APP");
    HWND window = main.Show();
    ASSERT_TRUE(window);
    EXPECT_FALSE(main.ShowsPicture());
    // An area inside the client must be a single colour, the dialog face, with no trace of the
    // gradient.
    const Capture capture = CaptureClient(window, RECT{Scaled(100), Scaled(40), Scaled(200), Scaled(100)});
    EXPECT_TRUE(capture.OneColour());
    EXPECT_EQ(capture.At(0, 0), ::GetSysColor(COLOR_BTNFACE));
    ExpectShot(CaptureClient(window), L"foundation", L"dialog", L"highContrast");
}

namespace {

// A tab that shows its page in the holder when clicked.
class TabButton : public CWindow {
public:
    TabButton(CSubPageStdTabHolder& holder, CBaseTabPage& page) : m_holder(holder), m_page(page) {}
    // Reacts only to a reflected click. It shows the tab's page first, then marks this tab as the
    // current one.
    bool OnReflectedMessage(UINT message, WPARAM wParam, LPARAM, LRESULT&) override
    {
        if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
            return false;
        m_holder.ShowSubPage(m_page);
        m_holder.SetCurrentTab(this);
        return true;
    }

private:
    CSubPageStdTabHolder& m_holder;
    CBaseTabPage& m_page;
};

// A page holding three sub-pages with tabs.
class HolderPage : public CBaseTabPage, public CSubPageStdTabHolder {
public:
    // The holder half is given the object itself as its dialog. The tabs take references to the
    // pages, which are declared before them.
    explicit HolderPage(std::vector<std::wstring>& events)
        : CBaseTabPage(IDD_TEST_HOLDER, L"pgHolder"), CSubPageStdTabHolder(static_cast<CBaseDlg&>(*this)),
          one(IDD_TEST_SUBPAGE, L"pgOne", &events), two(IDD_TEST_SUBPAGE, L"pgTwo", &events),
          three(IDD_TEST_SUBPAGE, L"pgThree", &events), tabOne(*this, one), tabTwo(*this, two), tabThree(*this, three)
    {
    }
    Page one, two, three;
    TabButton tabOne, tabTwo, tabThree;

protected:
    // Binds the three tab controls, then adds the pages to one shared area in the order one, two,
    // three. The Ctrl+Tab test relies on that order.
    bool OnInit() override
    {
        Bind(tabOne, IDC_TEST_TAB1);
        Bind(tabTwo, IDC_TEST_TAB2);
        Bind(tabThree, IDC_TEST_TAB3);
        const RECT area = AreaOf(IDC_TEST_PAGE_AREA);
        AddPage(one, area, &tabOne);
        AddPage(two, area, &tabTwo);
        AddPage(three, area, &tabThree);
        return true;
    }
};

} // namespace

TEST(PageHolders, ShowSubPageGoBackAndTheHooksInOrder)
{
    TestDialog main(IDD_TEST_MAIN, L"dlgMainWindow");
    HWND window = main.Show();
    std::vector<std::wstring> events;
    HolderPage holder(events);
    holder.CreatePage(main, RECT{0, 0, Scaled(360), Scaled(240)});
    ::ShowWindow(holder.Handle(), SW_SHOW);

    // The pumps let the hooks that follow each switch run before the events are checked.
    holder.ShowSubPage(holder.one);
    Pump(30);
    holder.ShowSubPage(holder.two);
    Pump(30);
    // For a switch, the new page's "showing" comes before the old page's "hidden", and each page's
    // "activated" comes last.
    EXPECT_EQ(events, (std::vector<std::wstring>{L"showing pgOne", L"activated pgOne", L"showing pgTwo",
                                                 L"hidden pgOne", L"activated pgTwo"}));
    EXPECT_TRUE(::IsWindowVisible(holder.two.Handle()));
    EXPECT_FALSE(::IsWindowVisible(holder.one.Handle()));
    EXPECT_TRUE(::IsChild(holder.two.Handle(), ::GetFocus()) || ::GetFocus() == holder.two.Handle());

    // Showing the page shown again only repaints it: no hooks, no stack.
    events.clear();
    holder.ShowSubPage(holder.two);
    Pump(30);
    EXPECT_TRUE(events.empty());
    holder.ShowSubPage(holder.three);
    // Going one, two, three leaves one and two on the back stack.
    EXPECT_EQ(holder.BackDepth(), 2u);
    // Asking for more steps than the stack holds is refused, and the current page stays.
    EXPECT_FALSE(holder.GoBack(3)) << "fewer pages than asked: nothing happens";
    EXPECT_EQ(holder.CurrentPage(), &holder.three);
    // Two steps back from three lands on one and empties the stack; three is not pushed.
    EXPECT_TRUE(holder.GoBack(2));
    EXPECT_EQ(holder.CurrentPage(), &holder.one);
    EXPECT_EQ(holder.BackDepth(), 0u) << "the page left is not remembered";
    (void)window;
}

TEST(PageHolders, CtrlTabSwitchesTheHoldersTabs)
{
    TestDialog main(IDD_TEST_MAIN, L"dlgMainWindow");
    HWND window = main.Show();
    std::vector<std::wstring> events;
    HolderPage holder(events);
    holder.CreatePage(main, RECT{0, 0, Scaled(360), Scaled(240)});
    ::ShowWindow(holder.Handle(), SW_SHOW);
    // Clicking the first tab makes page one current before the keys are sent.
    Click(holder.tabOne.Handle());
    ASSERT_EQ(holder.CurrentPage(), &holder.one);
    BringToFront(window);
    ::SetFocus(::GetDlgItem(holder.one.Handle(), IDC_TEST_BUTTON));
    PressKey(VK_TAB, kCtrl);
    EXPECT_EQ(holder.CurrentPage(), &holder.two);
    // Two more steps from page two go to three and then wrap to one.
    PressKey(VK_TAB, kCtrl);
    PressKey(VK_TAB, kCtrl);
    EXPECT_EQ(holder.CurrentPage(), &holder.one) << "wraps around";
    // With Shift the direction reverses: from one back to three.
    PressKey(VK_TAB, kCtrl | kShift);
    EXPECT_EQ(holder.CurrentPage(), &holder.three);
    // A plain Tab still moves the focus, not the page.
    PressKey(VK_TAB);
    EXPECT_EQ(holder.CurrentPage(), &holder.three);
    ExpectShot(CaptureClient(window), L"foundation", L"holder", L"third");
}
