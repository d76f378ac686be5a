// The window test harness itself: the run's DPI, the pointer and the keys
// reach the windows as they would from a user.
#include "ui/UiTestIds.h"
#include "ui/Dpi.h"
#include "uicommon/UiHarness.h"
#include <gtest/gtest.h>
#include <algorithm>

using namespace uitest;

namespace {

class MouseRecorder : public CWindow {
public:
    std::vector<UINT> seen;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ||
            message == WM_MOUSELEAVE) {
            seen.push_back(message);
            if (message == WM_MOUSEMOVE) {
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hwnd, 0};
                ::TrackMouseEvent(&track);
            }
        }
        return DefProc(message, wParam, lParam);
    }
};

bool Saw(const std::vector<UINT>& seen, UINT message)
{
    return std::find(seen.begin(), seen.end(), message) != seen.end();
}

} // namespace

TEST(Harness, WindowsRunAtTheRequestedDpi)
{
    TestDialog main(IDD_TEST_MAIN, L"dlgMainWindow");
    HWND window = main.Show();
    ASSERT_TRUE(window);
    EXPECT_EQ(WindowDpi(window), RunDpi());
    EXPECT_EQ(ScreenDpi(), RunDpi());
    // Dialog units follow: the template's 240 units wide grow with the DPI.
    const RECT units = DialogUnitsToPixels(window, RECT{0, 0, 240, 160});
    RECT client{};
    ::GetClientRect(window, &client);
    EXPECT_EQ(client.right, units.right);
    // The font's average width decides the exact figure; per 96 DPI it stays
    // between one and two pixels a unit.
    const int at96 = ::MulDiv(units.right, 96, static_cast<int>(RunDpi()));
    EXPECT_GT(at96, 240);
    EXPECT_LT(at96, 480);
}

TEST(Harness, PointerAndKeysReachTheWindows)
{
    TestDialog main(IDD_TEST_MAIN, L"dlgMainWindow");
    MouseRecorder recorder;
    main.onInit = [&](TestDialog& d) { d.Bind(recorder, IDC_TEST_BUTTON); };
    HWND window = main.Show();
    ASSERT_TRUE(window);
    Hover(recorder.Handle());
    EXPECT_TRUE(Saw(recorder.seen, WM_MOUSEMOVE));
    MoveAway();
    EXPECT_TRUE(WaitUntil([&] { return Saw(recorder.seen, WM_MOUSELEAVE); }, 1000)) << "leave after the pointer left";
    main.commands.clear();
    MouseClick(recorder.Handle());
    EXPECT_TRUE(Saw(recorder.seen, WM_LBUTTONDOWN));
    EXPECT_TRUE(Saw(recorder.seen, WM_LBUTTONUP));
    EXPECT_EQ(main.commands, (std::vector<std::pair<int, int>>{{IDC_TEST_BUTTON, BN_CLICKED}}));
    // Typed keys reach the focused edit control through the dialog loop.
    ::SetFocus(Control(window, IDC_TEST_EDIT));
    PressKey('K');
    PressKey('V', kShift);
    EXPECT_EQ(Text(Control(window, IDC_TEST_EDIT)), L"kV");
    // Tab moves the focus on.
    PressKey(VK_TAB);
    EXPECT_NE(::GetFocus(), Control(window, IDC_TEST_EDIT));
    ExpectShot(CaptureControl(Control(window, IDC_TEST_BUTTON)), L"harness", L"button", L"afterClick");
}
