// The button box in a real window: hot tracking by mouse and keys, press
// and release, its notifications, and its pictures.
#include "ButtonTestIds.h"
#include "uicommon/UiHarness.h"
#include "ui/ButtonBoxIdentical.h"
#include "ui/Dpi.h"
#include <gtest/gtest.h>
#include <map>

using namespace uitest;

namespace {

// Counts the row repaints the box asks for.
class CountingBox : public CButtonBoxIdentical {
public:
    // Number of repaint requests per row index.
    std::map<int, int> repaints;

protected:
    // Counts the request first, then forwards it to the base class so the row is still painted.
    void RepaintRow(int row) override
    {
        ++repaints[row];
        CButtonBoxIdentical::RepaintRow(row);
    }
};

// Button i is given command 500 + i; BoxCommands maps those ids back to button indices.
constexpr WORD kFirstCommand = 500;

class BoxTest : public ::testing::Test {
protected:
    // Two columns with five buttons give the rows (0 1) (2 3) (4). Sizes go through Scaled so the
    // layout grows with the run's DPI. The icon's top is (30 - 16) / 2 = 7 at 96 DPI, which
    // centres the 16-pixel icon in the 30-pixel button. Commands and repaints raised during setup
    // are cleared, so each test sees only its own.
    void SetUp() override
    {
        m_brand.AddGradient(L"BtnUtilities1.png", 180, 34);
        m_brand.AddSolid(L"BtnUtilities1MouseOver.png", 180, 34, 0xFFF0C060);
        m_brand.AddSolid(L"BtnUtilities1MouseDown.png", 180, 34, 0xFF408040);
        m_dialog.onInit = [this](TestDialog& dialog) { dialog.Bind(m_box, IDC_BOX); };
        m_window = m_dialog.Show();
        ASSERT_NE(m_window, nullptr);
        m_box.SetColumnsTwo();
        m_box.SetButtonSize({Scaled(8), Scaled(3), Scaled(8), Scaled(3)}, Scaled(150), Scaled(30));
        m_box.GetPainter().SetImages(L"BMP_BTN_UTILITIES1", L"BMP_BTN_UTILITIES1_MOVER", L"BMP_BTN_UTILITIES1_MDOWN",
                                     nullptr, m_box.Dpi());
        m_box.GetPainter().TextColor = 0x4B0000;
        m_box.IconLayout = {static_cast<float>(Scaled(5)), static_cast<float>((Scaled(30) - Scaled(16)) / 2),
                            static_cast<float>(Scaled(16)), static_cast<float>(Scaled(16)), LayoutSpec::kFree};
        const wchar_t* names[] = {L"&Defragment", L"Startup", L"Third", L"Fourth", L"Fifth"};
        for (int i = 0; i < 5; ++i) {
            // Each button gets its own copy of the system application icon.
            HICON icon = ::CopyIcon(::LoadIconW(nullptr, IDI_APPLICATION));
            EXPECT_EQ(m_box.AddButton(names[i], static_cast<WORD>(kFirstCommand + i), icon), i);
        }
        MoveAway();
        m_dialog.commands.clear();
        m_box.repaints.clear();
    }

    POINT Centre(int index)
    {
        RECT r{};
        EXPECT_TRUE(m_box.GetButtonRect(index, r));
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // Commands of the box: (button index, code).
    std::vector<std::pair<int, int>> BoxCommands()
    {
        // Keeps only commands 500 to 504 and turns them into (index, code) pairs; commands from
        // other controls are dropped.
        std::vector<std::pair<int, int>> out;
        for (auto [id, code] : m_dialog.commands)
            if (id >= kFirstCommand && id < kFirstCommand + 5)
                out.emplace_back(id - kFirstCommand, code);
        return out;
    }

    // Sends one mouse button event at the cursor's current position, because no move flag is set,
    // then pumps 50 ms so the box handles it.
    static void Mouse(DWORD flags)
    {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = flags;
        ::SendInput(1, &input, sizeof input);
        Pump(50);
    }

    TestBrandFolder m_brand{L"uibuttons-box"};
    CountingBox m_box;
    TestDialog m_dialog{IDD_BTN_BOX, L"dlgBox"};
    HWND m_window = nullptr;
};

using Commands = std::vector<std::pair<int, int>>;

TEST_F(BoxTest, RowsHoldTwoButtonsEach)
{
    // Each list box item is one row, so five buttons in two columns make ceil(5 / 2) = 3 items.
    EXPECT_EQ(::SendMessageW(m_box.Handle(), LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(m_box.HitTest(Centre(3)), 3);
    // Point 1,1 lies inside the 8-by-3 margin around the buttons.
    EXPECT_EQ(m_box.HitTest({1, 1}), -1) << "the margin is no button";
    const POINT below{Centre(0).x, m_box.ClientRect().bottom - 1};
    EXPECT_EQ(m_box.HitTest(below), -1) << "below the last row";
    // Replacing an info keeps the index; past the end appends.
    EXPECT_EQ(m_box.SetButton(1, std::make_unique<CButtonBoxIdentical::ButtonInfo>(L"Other", kFirstCommand + 1,
                                                                                     nullptr)),
              1);
    EXPECT_EQ(m_box.Button(1).text, L"Other");
    // An index past the end appends, so index 9 becomes index 5. Six buttons still fill three rows
    // of two, so the item count stays at 3.
    EXPECT_EQ(m_box.SetButton(9, std::make_unique<CButtonBoxIdentical::ButtonInfo>(L"Sixth", kFirstCommand + 5,
                                                                                     nullptr)),
              5);
    EXPECT_EQ(::SendMessageW(m_box.Handle(), LB_GETCOUNT, 0, 0), 3);
}

TEST_F(BoxTest, MovingWithinARowLeavesTheFirstAndEntersTheSecond)
{
    Hover(m_box.Handle(), Centre(0));
    EXPECT_EQ(BoxCommands(), (Commands{{0, BBN_HOTENTER}}));
    ExpectShot(CaptureControl(m_box.Handle()), L"buttons", L"box", L"hot");
    m_dialog.commands.clear();
    m_box.repaints.clear();

    Hover(m_box.Handle(), Centre(1));
    EXPECT_EQ(BoxCommands(), (Commands{{0, BBN_HOTLEAVE}, {1, BBN_HOTENTER}}));
    // Buttons 0 and 1 share row 0, so the leave of one and the enter of the other cost only one
    // repaint.
    EXPECT_EQ(m_box.repaints[0], 1) << "one repaint of the shared row";
    EXPECT_EQ(m_box.HotButton(), 1);

    m_dialog.commands.clear();
    Hover(m_box.Handle(), Centre(2));
    EXPECT_EQ(BoxCommands(), (Commands{{1, BBN_HOTLEAVE}, {2, BBN_HOTENTER}}));
    // Button 2 sits on row 1, so that row is repainted as it becomes hot.
    EXPECT_EQ(m_box.repaints[1], 1) << "the new row is repainted too";

    m_dialog.commands.clear();
    MoveAway();
    // The hot button clears only once the leave message is handled, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return m_box.HotButton() == -1; }, 2000));
    EXPECT_EQ(BoxCommands(), (Commands{{2, BBN_HOTLEAVE}}));
}

TEST_F(BoxTest, PressOnOneReleaseOnAnotherClicksTheSecond)
{
    // The window is brought to the front so the synthesized button events reach it.
    BringToFront(m_window);
    Hover(m_box.Handle(), Centre(0));
    Mouse(MOUSEEVENTF_LEFTDOWN);
    EXPECT_TRUE(m_box.Pressed());
    ExpectShot(CaptureControl(m_box.Handle()), L"buttons", L"box", L"pressed");
    Hover(m_box.Handle(), Centre(1));
    // While the button is held the box keeps the mouse, so moving to button 1 makes it hot.
    // Releasing there clicks button 1, not the pressed button 0.
    EXPECT_EQ(m_box.HotButton(), 1) << "the hot button follows the captured mouse";
    m_dialog.commands.clear();
    Mouse(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(BoxCommands(), (Commands{{1, BN_CLICKED}}));
    EXPECT_FALSE(m_box.Pressed());

    // A press outside every button does nothing; nor does its release.
    m_dialog.commands.clear();
    // A press at 1,1 in the margin sets no pressed state, so the later release over button 0 must
    // not produce a click.
    Hover(m_box.Handle(), POINT{1, 1});
    Mouse(MOUSEEVENTF_LEFTDOWN);
    EXPECT_FALSE(m_box.Pressed());
    Hover(m_box.Handle(), Centre(0));
    Mouse(MOUSEEVENTF_LEFTUP);
    for (auto [index, code] : BoxCommands())
        EXPECT_NE(code, BN_CLICKED) << index;
}

TEST_F(BoxTest, KeysMoveTheHotButtonAndClickIt)
{
    // Clearing the hide-focus and hide-accelerator UI state makes the box draw its focus cue for
    // the screenshot.
    BringToFront(m_window);
    ::SetFocus(m_box.Handle());
    ::SendMessageW(m_window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
    Pump(30);
    // With no hot button, Down makes button 0 hot. Right then moves to 1, and Down moves a row to
    // 3.
    PressKey(VK_DOWN);
    EXPECT_EQ(BoxCommands(), (Commands{{0, BBN_HOTENTER}}));
    PressKey(VK_RIGHT);
    PressKey(VK_DOWN);
    EXPECT_EQ(m_box.HotButton(), 3);
    ExpectShot(CaptureControl(m_box.Handle()), L"buttons", L"box", L"keyboard-focus");
    m_dialog.commands.clear();
    // Return and Space each click the hot button, giving two clicks of button 3.
    PressKey(VK_RETURN);
    PressKey(VK_SPACE);
    EXPECT_EQ(BoxCommands(), (Commands{{3, BN_CLICKED}, {3, BN_CLICKED}}));
    m_dialog.commands.clear();
    // End moves to the last button, so 3 leaves and 4 enters.
    PressKey(VK_END);
    EXPECT_EQ(BoxCommands(), (Commands{{3, BBN_HOTLEAVE}, {4, BBN_HOTENTER}}));
}

} // namespace

namespace {

// Buttons added before the list box is bound get their rows when it is.
TEST(BoxBindingTest, ButtonsAddedBeforeBindingGetTheirRows)
{
    // The three buttons are added before the box has a window. Binding creates three one-column
    // rows, and switching to two columns regroups them into ceil(3 / 2) = 2 rows.
    CButtonBoxIdentical box;
    for (int i = 0; i < 3; ++i)
        box.AddButton(L"Button", static_cast<WORD>(600 + i), nullptr);
    TestDialog dialog{IDD_BTN_BOX, L"dlgBox"};
    dialog.onInit = [&](TestDialog& d) { d.Bind(box, IDC_BOX); };
    ASSERT_NE(dialog.Show(), nullptr);
    EXPECT_EQ(::SendMessageW(box.Handle(), LB_GETCOUNT, 0, 0), 3);
    box.SetColumnsTwo();
    EXPECT_EQ(::SendMessageW(box.Handle(), LB_GETCOUNT, 0, 0), 2);
}

} // namespace
