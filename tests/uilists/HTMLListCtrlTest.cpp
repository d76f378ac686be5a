/*
 * Tests drive a CHTMLListCtrl inside a TestWindow parent with mouse, key, wheel and scroll
 * messages, then check the row model, each CNewRegProblem's ProblemSelected flag, the per-group
 * counters and the notification codes the parent records. The fixture builds rows through AddGroup
 * and AddProblem, which keep each group's Listed and Ticked counts in step with the problems
 * inserted, so a test can compare counters after a click. Click and Key send the messages straight
 * to the list and then pump, so any work the control posts is done before the checks. Several
 * tests save screenshots of the window at chosen states.
 */
#include "TestWindow.h"
#include "scan/NewRegProblem.h"
#include "ui/HTMLListCtrl.h"
#include "ui/ProblemItemText.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

class HTMLListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list sits 10 pixels inside the 520 by 400 parent. Focus matters for the tests that
        // use SendInput, whose keys go to the focused window.
        ASSERT_TRUE(list.Create(parent.Hwnd(), RECT{10, 10, 510, 390}));
        ::SetFocus(list.Hwnd());
    }
    // SetMenuSeam is called on the class, so a seam one test installs would outlive its fixture;
    // clearing it here keeps later tests on the normal menu path.
    void TearDown() override { CHTMLListCtrl::SetMenuSeam(nullptr); }

    // Each group row keeps a pointer to counts[g], the same object AddProblem updates, so the
    // control and the test share the counters.
    int AddGroup(int g, const wchar_t* name) { return list.InsertItem(name, HTMLLIST_ITEM::Group, &counts[g]); }
    // Every problem is created ticked and Listed and Ticked are raised together, so a freshly
    // filled group is fully ticked. The fixture keeps ownership in problems; the list is given
    // only the raw pointer.
    void AddProblem(int g, REGPROBLEM_TYPE category, std::wstring key, std::wstring value, std::wstring data,
                    REGPROBLEM_TYPE_NEW code = 0)
    {
        problems.push_back(std::make_unique<CNewRegProblem>(nullptr, nullptr, std::move(key), std::move(value),
                                                            std::move(data), category, code));
        CNewRegProblem* problem = problems.back().get();
        problem->Set(CNewRegProblem::ProblemSelected);
        ++counts[g].Listed;
        ++counts[g].Ticked;
        list.InsertItem(ProblemItemText(*problem), HTMLLIST_ITEM::Problem, problem);
    }
    // Three groups: two problems, one, three.
    void Fill()
    {
        AddGroup(0, L"ActiveX/COM");
        AddProblem(0, REGPROBLEM_COM, L"HKEY_CLASSES_ROOT\\CLSID\\{00000000-1111-2222-3333-444444444444}\\InprocServer32",
                   L"", L"C:\\Program Files\\Gone\\gone.dll", 0x05000200 + 0x10);
        AddProblem(0, REGPROBLEM_COM, L"HKEY_CLASSES_ROOT\\Gone.Thing\\CLSID", L"", L"{0BAD}");
        AddGroup(1, L"Uninstall entries");
        AddProblem(1, REGPROBLEM_UNINSTALL, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Gone",
                   L"UninstallString", L"C:\\Gone\\unins000.exe");
        AddGroup(2, L"File associations");
        for (int i = 0; i < 3; ++i)
            AddProblem(2, REGPROBLEM_FILE_ASSOC, L"HKEY_CLASSES_ROOT\\.gone" + std::to_wstring(i), L"", L"gonefile");
        PumpMessages();
    }
    static POINT Center(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // Both button messages carry client coordinates of the list, as the rectangles from Row and
    // its boxes are.
    void Click(POINT pt)
    {
        ::SendMessageW(list.Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        ::SendMessageW(list.Hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
        PumpMessages();
    }
    // The key-up lParam sets the previous-state and transition bits that a real key release
    // carries.
    void Key(UINT vk)
    {
        ::SendMessageW(list.Hwnd(), WM_KEYDOWN, vk, 0);
        ::SendMessageW(list.Hwnd(), WM_KEYUP, vk, 0xC0000000);
        PumpMessages();
    }
    // Only the codes are kept, in the order the parent received them, so a test can compare the
    // whole sequence at once.
    std::vector<UINT> Codes() const
    {
        std::vector<UINT> codes;
        for (const RecordedNotify& n : parent.notifications)
            codes.push_back(n.code);
        return codes;
    }
    RECT Row(int index) const { return list.RowRect(index); }

    TestWindow parent{520, 400};
    CHTMLListCtrl list;
    std::vector<std::unique_ptr<CNewRegProblem>> problems;
    HTMLListGroupCounts counts[3];
};

} // namespace

TEST_F(HTMLListCtrlTest, GroupsOpenAndTickAllSomeOrNone)
{
    Fill();
    EXPECT_EQ(list.Rows().Count(), 9);
    // With every group closed only the three group rows count, so the total is three group-row
    // heights.
    EXPECT_EQ(list.Rows().TotalHeight(), list.Rows().Item(0).Height * 3) << "groups start closed";
    EXPECT_TRUE(SaveShot(parent.Hwnd(), L"htmllist-collapsed@96"));

    Click(Center(list.ExpandBox(Row(0))));
    ASSERT_TRUE(list.Rows().Item(0).Expanded);
    // Unticking item 1, the first COM problem, leaves one of two ticked, so the group's Check
    // turns to 2, the partly ticked state.
    Click(Center(list.CheckBox(Row(1))));
    EXPECT_FALSE(problems[0]->Has(CNewRegProblem::ProblemSelected));
    EXPECT_EQ(list.Rows().Item(0).Check, 2);
    EXPECT_EQ(counts[0].Ticked, 1);
    EXPECT_EQ(Codes(), std::vector<UINT>{HTMLLIST_CHECKCHANGED});
    Click(Center(list.ExpandBox(Row(4))));
    EXPECT_TRUE(SaveShot(parent.Hwnd(), L"htmllist-tristate@96"));

    // The group box cycles partly to all, then all to none; each click adds one notification,
    // which with the earlier one makes the three counted below.
    Click(Center(list.CheckBox(Row(0)))); // some: all
    EXPECT_EQ(counts[0].Ticked, 2);
    EXPECT_EQ(list.Rows().Item(0).Check, 1);
    Click(Center(list.CheckBox(Row(0)))); // all: none
    EXPECT_EQ(counts[0].Ticked, 0);
    EXPECT_FALSE(problems[1]->Has(CNewRegProblem::ProblemSelected));
    // A problem row's own Check follows its problem, here item 2 after the whole group was
    // unticked.
    EXPECT_EQ(list.Rows().Item(2).Check, 0);
    EXPECT_EQ(Codes().size(), 3u);

    // A click below the last row selects the last row.
    Click(POINT{100, 370});
    EXPECT_EQ(list.Selected(), list.Rows().Last());
}

TEST_F(HTMLListCtrlTest, TheIgnoreLinkNotifiesFiveThenOneAndTheEmptyGroupGoes)
{
    Fill();
    // Opening the Uninstall group (item 3) makes its problem, item 4, shown and clickable.
    Click(Center(list.ExpandBox(Row(3))));
    int rowsAtFive = -1;
    bool untickedAtFive = false;
    // The handler runs while the list is still inside the click, so it records the state the
    // parent sees at HTMLLIST_IGNORE, before the row is removed.
    parent.onNotify = [&](const NMHDR& hdr) {
        if (hdr.code == HTMLLIST_IGNORE) {
            rowsAtFive = list.Rows().Count();
            untickedAtFive = !problems[2]->Has(CNewRegProblem::ProblemSelected);
        }
    };
    ::SetCursorPos(20 + 10 + Center(list.LinkArea(Row(4))).x, 20 + 10 + Center(list.LinkArea(Row(4))).y);
    ::SendMessageW(list.Hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(list.Hwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    // The cursor is placed in screen coordinates by adding fixed offsets to the link centre, 10 of
    // them being the list's position in the parent; WM_SETCURSOR with HTCLIENT then makes the list
    // choose a cursor for that point.
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND)) << "a hand over the link";
    Click(Center(list.LinkArea(Row(4))));

    EXPECT_EQ(Codes(), (std::vector<UINT>{HTMLLIST_IGNORE, HTMLLIST_CHECKCHANGED}));
    // The notification carries the problem itself; problems[2] is the uninstall entry, the third
    // problem added.
    EXPECT_EQ(parent.notifications[0].data, problems[2].get());
    EXPECT_EQ(parent.notifications[0].id, static_cast<UINT_PTR>(CHTMLListCtrl::kControlId));
    EXPECT_EQ(rowsAtFive, 9) << "the rows are still there while the page reacts";
    EXPECT_TRUE(untickedAtFive);
    // Removing the group's only problem takes the group row with it, 9 rows becoming 7, and the
    // File associations group moves up to item 3.
    EXPECT_EQ(list.Rows().Count(), 7) << "the problem and its empty group are gone";
    EXPECT_EQ(counts[1].Listed, 0);
    EXPECT_EQ(list.Rows().Item(3).GroupData(), &counts[2]);
    EXPECT_TRUE(SaveShot(parent.Hwnd(), L"htmllist-ignored@96"));

    // An arrow elsewhere.
    ::SetCursorPos(20 + 10 + 60, 20 + 10 + 5);
    ::SendMessageW(list.Hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(list.Hwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_ARROW));
}

TEST_F(HTMLListCtrlTest, KeysMoveOpenCloseAndTick)
{
    Fill();
    Key(VK_DOWN);
    // With no selection and all groups closed the shown rows are 0, 3 and 5; Down lands on 5.
    EXPECT_EQ(list.Selected(), 5) << "none selected: Down takes the last row";
    Key(VK_HOME);
    EXPECT_EQ(list.Selected(), 0);
    Key(VK_RIGHT);
    EXPECT_TRUE(list.Rows().Item(0).Expanded);
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(list.Selected(), 2);
    // The selection is item 2, so Space unticks problems[1], leaving group 0 partly ticked.
    Key(VK_SPACE);
    EXPECT_FALSE(problems[1]->Has(CNewRegProblem::ProblemSelected));
    EXPECT_EQ(list.Rows().Item(0).Check, 2);
    Key(VK_LEFT);
    EXPECT_EQ(list.Selected(), 0) << "Left on a problem goes to its group";
    Key(VK_SPACE);
    EXPECT_EQ(counts[0].Ticked, 2) << "Space acts as a click on the group's box";
    EXPECT_TRUE(SaveShot(parent.Hwnd(), L"htmllist-keys@96"));
    Key(VK_LEFT);
    EXPECT_FALSE(list.Rows().Item(0).Expanded);
    Key(VK_END);
    EXPECT_EQ(list.Selected(), 5);
    Key(VK_UP);
    // Up from 5 reaches 3 because group 1 is closed and its problem is skipped; the page keys then
    // reach the first and last shown rows with this few rows.
    EXPECT_EQ(list.Selected(), 3);
    Key(VK_PRIOR);
    EXPECT_EQ(list.Selected(), 0);
    Key(VK_NEXT);
    EXPECT_EQ(list.Selected(), 5);
}

TEST_F(HTMLListCtrlTest, TheContextMenuOffersIgnoreOnProblems)
{
    Fill();
    Key(VK_HOME);
    Key(VK_RIGHT);
    int offered = 0;
    // The seam replaces the real popup: it counts each offer, checks the single item's text and
    // returns true, acting as if Ignore was chosen.
    CHTMLListCtrl::SetMenuSeam([&](HWND, POINT, const std::wstring& text) {
        ++offered;
        EXPECT_EQ(text, L"Ignore");
        return true;
    });
    // On a group row: no menu.
    ::SendMessageW(list.Hwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.Hwnd()), MAKELPARAM(-1, -1));
    EXPECT_EQ(offered, 0);

    // The context-menu key on the selected problem.
    Key(VK_DOWN);
    // VK_APPS goes through SendInput as real input, which only arrives if the parent is in front
    // and the list has focus, hence the two calls before it.
    INPUT keys[2] = {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = VK_APPS;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SetForegroundWindow(parent.Hwnd());
    ::SetFocus(list.Hwnd());
    ::SendInput(2, keys, sizeof(INPUT));
    PumpMessages();
    ASSERT_EQ(offered, 1);
    EXPECT_EQ(Codes(), (std::vector<UINT>{HTMLLIST_IGNORE, HTMLLIST_CHECKCHANGED}));
    EXPECT_EQ(parent.notifications[0].data, problems[0].get());

    // Shift+F10.
    INPUT shiftF10[4] = {};
    for (INPUT& in : shiftF10)
        in.type = INPUT_KEYBOARD;
    shiftF10[0].ki.wVk = VK_SHIFT;
    shiftF10[1].ki.wVk = VK_F10;
    shiftF10[2].ki.wVk = VK_F10;
    shiftF10[2].ki.dwFlags = KEYEVENTF_KEYUP;
    shiftF10[3].ki.wVk = VK_SHIFT;
    shiftF10[3].ki.dwFlags = KEYEVENTF_KEYUP;
    // The first ignore removed problems[0], so after Home and Down item 1 is problems[1], the
    // group's last problem.
    Key(VK_HOME);
    Key(VK_DOWN);
    ::SendInput(4, shiftF10, sizeof(INPUT));
    PumpMessages();
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(Codes().size(), 4u);

    // A right click on a problem: notification 3, then the menu.
    Key(VK_HOME);
    Key(VK_RIGHT);
    const POINT at = Center(Row(1));
    ::SendMessageW(list.Hwnd(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
    ::SendMessageW(list.Hwnd(), WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    PumpMessages();
    EXPECT_EQ(offered, 3);
    // Raw codes are compared: the two pairs from the earlier menus, then the 3 the right click
    // sends, then the pair from the third ignore.
    EXPECT_EQ(Codes(), (std::vector<UINT>{5, 1, 5, 1, 3, 5, 1}));
    // Only the File associations group and its three problems are left.
    EXPECT_EQ(list.Rows().Count(), 4) << "two groups are gone with their problems";
}

TEST_F(HTMLListCtrlTest, WheelAndAThumbDragBeyondSixteenBits)
{
    AddGroup(0, L"Many");
    for (int i = 0; i < 2000; ++i)
        AddProblem(0, REGPROBLEM_FILE_PATH, L"HKEY_CURRENT_USER\\Software\\Row" + std::to_wstring(i), L"Path",
                   L"C:\\Gone\\file" + std::to_wstring(i) + L".txt");
    PumpMessages();
    Click(Center(list.ExpandBox(Row(0))));
    // 2000 rows push the total height past what a 16-bit scroll position can hold.
    ASSERT_GT(list.Rows().TotalHeight(), 70000);

    ::SendMessageW(list.Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    // One full notch down moves 40 pixels; the following two half notches of 60 each are kept
    // until together they make a full notch of 120.
    EXPECT_EQ(list.ScrollPos(), 40);
    ::SendMessageW(list.Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-60)), 0);
    EXPECT_EQ(list.ScrollPos(), 40) << "half a notch waits for the other half";
    ::SendMessageW(list.Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-60)), 0);
    EXPECT_EQ(list.ScrollPos(), 80);
    ::SendMessageW(list.Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(5 * WHEEL_DELTA)), 0);
    EXPECT_EQ(list.ScrollPos(), 0) << "clamped at the top";
    ::SendMessageW(list.Hwnd(), WM_VSCROLL, SB_LINEDOWN, 0);
    ::SendMessageW(list.Hwnd(), WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(list.ScrollPos(), 300);

    // Drag the thumb with the mouse to near the bottom of the bar.
    SCROLLBARINFO bar{sizeof(bar)};
    ASSERT_TRUE(::GetScrollBarInfo(list.Hwnd(), OBJID_VSCROLL, &bar));
    const int x = (bar.rcScrollBar.left + bar.rcScrollBar.right) / 2;
    const int thumb = bar.rcScrollBar.top + (bar.xyThumbTop + bar.xyThumbBottom) / 2;
    const int target = bar.rcScrollBar.bottom - bar.dxyLineButton - 3;
    ::SetForegroundWindow(parent.Hwnd());
    ::SetCursorPos(x, thumb);
    PumpMessages();
    std::vector<INPUT> drag;
    // Absolute SendInput coordinates run from 0 to 65535 across the screen, so each pixel is
    // scaled by the screen size less one; the drag moves in 20-pixel steps so the bar sees a
    // stream of moves.
    auto mouse = [&](DWORD flags, int y) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dx = x * 65535 / (::GetSystemMetrics(SM_CXSCREEN) - 1);
        in.mi.dy = y * 65535 / (::GetSystemMetrics(SM_CYSCREEN) - 1);
        in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
        drag.push_back(in);
    };
    mouse(0, thumb);
    mouse(MOUSEEVENTF_LEFTDOWN, thumb);
    for (int y = thumb; y < target; y += 20)
        mouse(0, y);
    mouse(0, target);
    mouse(MOUSEEVENTF_LEFTUP, target);
    ::SendInput(static_cast<UINT>(drag.size()), drag.data(), sizeof(INPUT));
    PumpMessages();
    EXPECT_GT(list.ScrollPos(), 65535) << "the position came from the track position, not the 16-bit message";
    SCROLLINFO si{sizeof(si), SIF_POS};
    ::GetScrollInfo(list.Hwnd(), SB_VERT, &si);
    EXPECT_EQ(si.nPos, list.ScrollPos());
    // The row found at the scroll position is the top row: its rectangle starts at or above the
    // client top and ends below it, since rectangles are relative to the scrolled view.
    const int top = list.Rows().ItemAt(list.ScrollPos());
    ASSERT_NE(top, -1);
    EXPECT_LE(Row(top).top, 0);
    EXPECT_GT(Row(top).bottom, 0);
    EXPECT_TRUE(SaveShot(parent.Hwnd(), L"htmllist-thumb@96"));
}

TEST_F(HTMLListCtrlTest, ANarrowerListMeasuresItsRowsAgain)
{
    Fill();
    // Groups are opened from the bottom up because opening a group only moves the rows below it,
    // so each box is still where it was when its click comes.
    for (int group : {5, 3, 0})
        Click(Center(list.ExpandBox(Row(group))));
    const int wide = list.Rows().TotalHeight();
    ::SetWindowPos(list.Hwnd(), nullptr, 0, 0, 260, 380, SWP_NOMOVE | SWP_NOZORDER);
    PumpMessages();
    EXPECT_GT(list.Rows().TotalHeight(), wide);
    int y = 0;
    for (int i = list.Rows().First(); i != -1; i = list.Rows().Next(i)) {
        EXPECT_EQ(list.Rows().TopOf(i), y);
        y += list.Rows().Item(i).Height;
    }
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE};
    ::GetScrollInfo(list.Hwnd(), SB_VERT, &si);
    // The scroll range runs from 0 to TotalHeight minus one, so nMax plus one equals the height.
    EXPECT_EQ(si.nMax + 1, list.Rows().TotalHeight());
    EXPECT_TRUE(SaveShot(parent.Hwnd(), L"htmllist-narrow@96"));
}
