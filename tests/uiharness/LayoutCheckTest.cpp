// The layout check on a sound dialog with a page, then broken one way at a
// time: each case must give exactly the faults it names, and nothing else.
#include "LayoutTestIds.h"
#include "uicommon/LayoutCheck.h"
#include "uicommon/UiHarness.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "ui/Dpi.h"
#include "ui/Label.h"
#include "ui/XPButton.h"
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>
#include <gmock/gmock.h>
#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

using namespace uitest;

namespace {

using Fault = std::tuple<LayoutRule, int, int>;

// The width a text shows at a window's font (& marks the next letter).
int ShownWidth(HWND window, const std::wstring& text, UINT format = 0)
{
    // The control's own WM_GETFONT font is selected into a DC of the window, so the width is what
    // the control itself draws; a label with its own larger font is measured at that font.
    WindowDC dc(window);
    SelectedObject font(dc.get(), reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0)));
    RECT r{};
    ::DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_CALCRECT | format);
    return r.right - r.left;
}

// The height comes from the current window rectangle and SWP_NOMOVE keeps the position, so only
// the width (in pixels) changes.
void SetWidth(HWND window, int width)
{
    RECT r{};
    ::GetWindowRect(window, &r);
    ::SetWindowPos(window, nullptr, 0, 0, width, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MoveBy(HWND window, int dx, int dy)
{
    // GetWindowRect gives screen coordinates, and both corners are mapped into the parent's client
    // coordinates, which SetWindowPos expects for a child window; without the mapping the control
    // would jump by its parent's screen offset.
    RECT r{};
    ::GetWindowRect(window, &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    ::SetWindowPos(window, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Places `window` over `target` (top-left corners together).
void MoveOnto(HWND window, HWND target)
{
    // The target's position is taken in its parent's client coordinates, so `window` lands on it
    // only when both share that parent, as they do in every case here.
    RECT r{};
    ::GetWindowRect(target, &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(target), reinterpret_cast<POINT*>(&r), 2);
    ::SetWindowPos(window, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The sound dialog with its page, own-font label and picture button.
struct Scene {
    TestDialog dialog{IDD_LAYOUT_SOUND, L"dlgLayout"};
    TestDialog pageDialog{IDD_LAYOUT_PAGE, L"pgLayout"};
    // Bound in the dialog's onInit, so these are only usable once Show has returned.
    CLabel label;
    CXPButton button;
    HWND main = nullptr;
    HWND page = nullptr;

    Scene()
    {
        // Set before Show, because Show creates the dialog and initialisation runs during that
        // call; a later assignment would never be called.
        dialog.onInit = [this](TestDialog& d) {
            d.Bind(label, IDC_L_OWNLABEL);
            d.Bind(button, IDC_L_OWNBUTTON);
        };
        main = dialog.Show();
        // Show has already failed the test; main and page stay null, and the tests assert on them.
        if (!main)
            return;
        // The label's colour and text are set after Show because the label is only bound to its
        // control during creation.
        label.BackgroundColor = ::GetSysColor(COLOR_BTNFACE);
        label.SetText(L"Own font");
        page = pageDialog.Show(main);
        if (!page)
            return;
        // The page sits in the dialog's free bottom-right corner, under its
        // template id as a holder gives it.
        ::SetWindowLongPtrW(page, GWLP_ID, IDD_LAYOUT_PAGE);
        // The rectangle is given as left, top, right, bottom in dialog units, 110 by 24 units, so
        // its pixel size follows the dialog's font and the run's DPI.
        const RECT area = DialogUnitsToPixels(main, RECT{128, 102, 238, 126});
        ::SetWindowPos(page, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        // Lets the resize and repaint messages run before a case changes the layout.
        Pump(20);
    }
    ~Scene()
    {
        // The page is a child of main, so it goes with it; the pump then handles the destruction
        // so the next Scene starts afresh.
        if (main)
            ::DestroyWindow(main);
        Pump(20);
    }
    // Searches only main's direct children; controls of the page need GetDlgItem(page, id).
    HWND Item(int id) const { return ::GetDlgItem(main, id); }
};

// expected lists faults as (rule, id, otherId), with otherId 0 for rules about a single control;
// options are passed straight to LayoutFaults.
struct Case {
    const char* name;
    std::function<void(Scene&)> change;
    std::set<Fault> expected;
    LayoutOptions options = {};
};

} // namespace

TEST(LayoutCheck, TheSoundDialogPassesAndEachBrokenRuleIsFoundAlone)
{
    TestBrandFolder brand(L"uiharness-layout");
    using R = LayoutRule;
    // An empty expected set means the check must find nothing. The allowed overlap is given as
    // (edit, label), the reverse of the reported (label, edit), so that case also requires the
    // allowance to match the pair in either order.
    const Case cases[] = {
        {"sound as made", [](Scene&) {}, {}},
        // Outside the parent.
        {"a button past the dialog's right edge", [](Scene& s) { MoveBy(s.Item(IDCANCEL), Scaled(20), 0); },
         {{R::Outside, IDCANCEL, 0}}},
        {"a control past its page's bottom edge is found in the page",
         [](Scene& s) { MoveBy(::GetDlgItem(s.page, IDC_L_PAGE_BUTTON), 0, Scaled(10)); },
         {{R::Outside, IDC_L_PAGE_BUTTON, 0}}},
        {"a page reaching past the dialog", [](Scene& s) { MoveBy(s.page, Scaled(30), 0); },
         {{R::Outside, IDD_LAYOUT_PAGE, 0}}},
        {"a control left out of the check may lie outside", [](Scene& s) { MoveBy(s.Item(IDCANCEL), Scaled(20), 0); },
         {}, {.ignored = {IDCANCEL}}},
        // Overlaps.
        {"a label on the edit box", [](Scene& s) { MoveOnto(s.Item(IDC_L_LABEL), s.Item(IDC_L_EDIT)); },
         {{R::Overlap, IDC_L_LABEL, IDC_L_EDIT}}},
        {"the same overlap, listed as allowed", [](Scene& s) { MoveOnto(s.Item(IDC_L_LABEL), s.Item(IDC_L_EDIT)); },
         {}, {.overlapAllowed = {{IDC_L_EDIT, IDC_L_LABEL}}}},
        {"a hidden control overlaps nothing",
         [](Scene& s) {
             // Hidden after being moved, so the only reason no overlap is found is that the label
             // is invisible.
             MoveOnto(s.Item(IDC_L_LABEL), s.Item(IDC_L_EDIT));
             ::ShowWindow(s.Item(IDC_L_LABEL), SW_HIDE);
         },
         {}},
        {"the picture button over the own-font label",
         [](Scene& s) { MoveOnto(s.Item(IDC_L_OWNBUTTON), s.Item(IDC_L_OWNLABEL)); },
         {{R::Overlap, IDC_L_OWNLABEL, IDC_L_OWNBUTTON}}},
        {"a label on a progress bar: only one of them shows text",
         [](Scene& s) { MoveOnto(s.Item(IDC_L_MEASURED), s.Item(IDC_L_PROGRESS)); }, {}},
        // Texts that do not fit.
        {"a one-line label with a long text",
         [](Scene& s) { ::SetWindowTextW(s.Item(IDC_L_LABEL), L"Name of the scheduled task:"); },
         {{R::TextCut, IDC_L_LABEL, 0}}},
        {"a wrapping label with more lines than it has room for",
         [](Scene& s) {
             ::SetWindowTextW(s.Item(IDC_L_WRAPPED),
                              L"A longer text that wraps onto a second line, then a third and a fourth one.");
         },
         {{R::TextCut, IDC_L_WRAPPED, 0}}},
        {"a group caption wider than its box",
         [](Scene& s) { ::SetWindowTextW(s.Item(IDC_L_GROUP), L"Options of the backups made before every repair"); },
         {{R::TextCut, IDC_L_GROUP, 0}}},
        {"a check box as wide as its text leaves no room for the box",
         [](Scene& s) { SetWidth(s.Item(IDC_L_CHECK), ShownWidth(s.Item(IDC_L_CHECK), L"&Keep a backup") + 2); },
         {{R::TextCut, IDC_L_CHECK, 0}}},
        {"mnemonic marks take no room",
         [](Scene& s) {
             HWND label = s.Item(IDC_L_MEASURED);
             ::SetWindowTextW(label, L"&S&a&v&e &a&l&l");
             // One pixel more than the text without marks: the marks are prefixes and take no
             // room, so the text fits.
             SetWidth(label, ShownWidth(label, L"Save all") + 1);
         },
         {}},
        {"without prefixes the marks show and take room",
         [](Scene& s) {
             // SS_NOPREFIX is set before the text, so the same width is now too small because
             // every & is drawn.
             HWND label = s.Item(IDC_L_MEASURED);
             ::SetWindowLongPtrW(label, GWL_STYLE, ::GetWindowLongPtrW(label, GWL_STYLE) | SS_NOPREFIX);
             ::SetWindowTextW(label, L"&S&a&v&e &a&l&l");
             SetWidth(label, ShownWidth(label, L"Save all") + 1);
         },
         {{R::TextCut, IDC_L_MEASURED, 0}}},
        {"a label's own larger font is measured, not the dialog's",
         [](Scene& s) { s.label.SetPointSize(200); }, {{R::TextCut, IDC_L_OWNLABEL, 0}}},
        {"a picture button's text must fit inside the button's inset",
         [](Scene& s) {
             HWND button = s.button.Handle();
             // The text's width plus 4 pixels scaled from 96 DPI to the button's DPI (6 at 144, 8
             // at 192); the case expects TextCut, so the check needs a larger inset than this.
             SetWidth(button, ShownWidth(button, L"Picture") + ScaleForDpi(4, WindowDpi(button)));
         },
         {{R::TextCut, IDC_L_OWNBUTTON, 0}}},
    };
    // Each case gets a fresh Scene, so no change carries over into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        // An assertion failure ends the whole test, leaving the remaining cases unrun.
        ASSERT_TRUE(scene.main && scene.page);
        c.change(scene);
        // Lets the moves, text changes and repaints take effect before the check reads the layout.
        Pump(20);
        std::set<Fault> found;
        std::string messages;
        // Faults are collected into a set, so their order is ignored and repeated reports of one
        // fault collapse into one entry; the messages are printed only when the comparison fails.
        for (const LayoutFault& f : LayoutFaults(scene.main, c.options)) {
            found.insert({f.rule, f.id, f.otherId});
            messages += ToUtf8(f.message) + "\n";
        }
        EXPECT_EQ(found, c.expected) << messages;
        // ExpectSoundLayout is called here without options, so it runs only in cases that expect
        // no faults under default options, where it must add no failure.
        if (c.expected.empty() && c.options.ignored.empty() && c.options.overlapAllowed.empty())
            ExpectSoundLayout(scene.main);
        // Compares addresses, so only the first, unchanged dialog is saved as a screenshot.
        if (&c == &cases[0])
            ExpectShot(CaptureClient(scene.main), L"uiharness", L"layout", L"sound");
    }
}

TEST(LayoutCheck, EveryFaultIsOneTestFailureNamingTheControls)
{
    TestBrandFolder brand(L"uiharness-layout");
    Scene scene;
    ASSERT_TRUE(scene.main);
    // Two faults: the label lies on the edit box, and the group caption below is too wide for its
    // box.
    MoveOnto(scene.Item(IDC_L_LABEL), scene.Item(IDC_L_EDIT));
    ::SetWindowTextW(scene.Item(IDC_L_GROUP), L"Options of the backups made before every repair");
    Pump(20);

    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        // Inside the fake reporter, failures are recorded in `failures` instead of failing this
        // test; a null window gives a failure of its own.
        ExpectSoundLayout(scene.main);
        ExpectSoundLayout(nullptr);
    }
    // Three failures: one for each of the two faults and one for the null window.
    ASSERT_EQ(failures.size(), 3);
    std::vector<std::string> messages;
    for (int i = 0; i < failures.size(); ++i) {
        // Each must be nonfatal, so a failure does not stop the rest of the check.
        EXPECT_TRUE(failures.GetTestPartResult(i).nonfatally_failed());
        messages.push_back(failures.GetTestPartResult(i).message());
    }
    // Sorting fixes the order whatever order they were reported in; the matchers then expect the
    // group caption (3101) first and the overlapping label (3104) second.
    std::sort(messages.begin(), messages.end());
    EXPECT_THAT(messages, ::testing::ElementsAre(::testing::HasSubstr("control 3101 [Button \"Options"),
                                                 ::testing::HasSubstr("control 3104 [Static \"Name:\"] at ("),
                                                 ::testing::HasSubstr("needs a shown window")))
        << messages[0] << "\n" << messages[1];
    // The overlap message must also name the other control, the edit box 3105.
    EXPECT_THAT(messages[1], ::testing::HasSubstr("overlaps control 3105 [Edit"));
}
