/*
 * Exercises the pure decision functions behind the picture buttons, links, button boxes and box
 * pages, with no window involved. Most tests are tables of cases run through one function, and
 * each failure prints the case's label or inputs so the broken row is easy to find. The paint plan
 * maps state flags and a mask of loaded pictures to the pictures, alpha and text colour to draw.
 * The theme tests parse a small XML theme from memory and ask it for the colour that given state
 * flags select. The remaining tables pin down snapping, underline modes, box geometry, keyboard
 * moves and description texts.
 */
#include "ui/BaseBtnBoxPage.h"
#include "ui/BaseButtonBoxFixed.h"
#include "ui/ButtonPainter.h"
#include "ui/HyperLinkButton.h"
#include "ui/XPButton.h"
#include <gtest/gtest.h>
#include <shlwapi.h>

namespace {

using S = ButtonImageSlot;
// One bit per picture slot; a mask of these bits says which pictures loaded.
constexpr unsigned kNormal = SlotBit(S::Normal);
constexpr unsigned kHover = SlotBit(S::Hover);
constexpr unsigned kSelected = SlotBit(S::Selected);
constexpr unsigned kDisabledImg = SlotBit(S::Disabled);
constexpr unsigned kHoverBack = SlotBit(S::HoverBackdrop);
constexpr unsigned kSelectedBack = SlotBit(S::SelectedBackdrop);
// Every slot present, including the disabled picture and both backdrops.
constexpr unsigned kAll = kNormal | kHover | kSelected | kDisabledImg | kHoverBack | kSelectedBack;
// With only the images-assigned flag set, a button uses its pictures in the normal state.
constexpr UINT A = kBtnImagesAssigned;

// One table row: the label, the state flags, the mask of loaded pictures, then the expected
// backdrop slot, base slot, alpha, disabled text colour and plain-frame choice.
struct PlanCase {
    const char* what;
    UINT flags;
    unsigned present;
    S backdrop;
    S base;
    BYTE alpha;
    bool disabledColor;
    bool frame;
};

} // namespace

// The table fixes the priorities. Disabled beats selected, which beats hover, and focus counts as
// hover. A backdrop is used only for its own state. Without a disabled picture the normal one is
// drawn at alpha 127. A needed picture that did not load, or flags without kBtnImagesAssigned,
// gives a plain frame with no pictures.
TEST(ButtonPainterTest, StateChoosesPicturesBackdropAlphaAndColour)
{
    const unsigned basic = kNormal | kHover | kSelected;
    const PlanCase cases[] = {
        {"normal", A, basic, S::None, S::Normal, 255, false, false},
        {"hover", A | kBtnMouseOver, basic, S::None, S::Hover, 255, false, false},
        {"focus looks like hover", A | kBtnFocus, basic, S::None, S::Hover, 255, false, false},
        {"selected wins over hover", A | kBtnSelected | kBtnMouseOver, basic, S::None, S::Selected, 255, false, false},
        {"disabled wins over everything", A | kBtnDisabled | kBtnSelected | kBtnMouseOver, kAll, S::None, S::Disabled, 255,
         true, false},
        {"disabled without disabled picture: normal at half opacity", A | kBtnDisabled, basic, S::None, S::Normal, 127,
         true, false},
        {"hover backdrop under the hover picture", A | kBtnMouseOver, kNormal | kHover | kHoverBack, S::HoverBackdrop,
         S::Hover, 255, false, false},
        {"hover backdrop over the normal picture when no hover picture", A | kBtnMouseOver, kNormal | kHoverBack,
         S::HoverBackdrop, S::Normal, 255, false, false},
        {"selected backdrop under the selected picture", A | kBtnSelected, kNormal | kSelected | kSelectedBack,
         S::SelectedBackdrop, S::Selected, 255, false, false},
        {"hover backdrop is not a selected backdrop", A | kBtnSelected, kNormal | kSelected | kHoverBack, S::None,
         S::Selected, 255, false, false},
        // A picture that failed: a plain push button, never an invisible area.
        {"no images assigned", 0, 0, S::None, S::None, 255, false, true},
        {"assigned but nothing loaded", A, 0, S::None, S::None, 255, false, true},
        {"hover picture failed", A | kBtnMouseOver, kNormal, S::None, S::None, 255, false, true},
        {"disabled and normal failed", A | kBtnDisabled, 0, S::None, S::None, 255, true, true},
    };
    // The third argument false means high contrast is off for every row.
    for (const PlanCase& c : cases) {
        const ButtonPaintPlan plan = PlanButtonPaint(c.flags, c.present, false);
        EXPECT_EQ(plan.backdrop, c.backdrop) << c.what;
        EXPECT_EQ(plan.base, c.base) << c.what;
        EXPECT_EQ(plan.alpha, c.alpha) << c.what;
        EXPECT_EQ(plan.disabledTextColor, c.disabledColor) << c.what;
        EXPECT_EQ(plan.plainFrame, c.frame) << c.what;
    }
}

// With high contrast on, every state draws a plain frame even though all pictures loaded; only the
// disabled flag still picks the disabled text colour.
TEST(ButtonPainterTest, HighContrastDrawsNoPictures)
{
    for (UINT flags : {A, A | kBtnMouseOver, A | kBtnSelected, A | kBtnDisabled}) {
        const ButtonPaintPlan plan = PlanButtonPaint(flags, kAll, true);
        EXPECT_TRUE(plan.plainFrame) << flags;
        EXPECT_EQ(plan.base, S::None);
        EXPECT_EQ(plan.backdrop, S::None);
        EXPECT_EQ(plan.disabledTextColor, (flags & kBtnDisabled) != 0);
    }
}

namespace {

// Parses the XML through a memory stream and selects the "button" rules for the location
// dlgMainWindow/btnTab.
ThemeSelection ButtonRules(const char* xml)
{
    CBrandDataXMLParser theme;
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(xml), static_cast<UINT>(strlen(xml)));
    EXPECT_EQ(theme.ParseTheme(stream), S_OK);
    stream->Release();
    LocationPath path;
    path.Append(L"dlgMainWindow", L'/');
    path.Append(L"btnTab", L'.');
    return SelectThemeElements(theme, L"button", path);
}

// Returns the COLORREF of the first text colour rule matching the state words of the flags, or -1
// when none does; the wider type keeps -1 apart from every colour.
long long ColorFor(const ThemeSelection& rules, UINT flags)
{
    auto* element = FindThemeElement(rules, kThemeTextColor, ButtonStateWords(flags));
    return element ? static_cast<long long>(static_cast<const CBrandDataXMLParser::CColorElement*>(element)->Color()) : -1;
}

} // namespace

// The flags' state words reach the theme: "selected" colours the current
// tab; "mouse_down" is never asked for, so such a rule never applies.
TEST(ButtonPainterTest, StateWordsSelectThemeColours)
{
    // Neither kBtnImagesAssigned nor bit 0x20 adds a word, while the five low bits together give
    // four words.
    EXPECT_EQ(ButtonStateWords(0), ThemeStates{});
    EXPECT_EQ(ButtonStateWords(kBtnImagesAssigned | 0x20), ThemeStates{});
    EXPECT_EQ(ButtonStateWords(0x1F), (ThemeStates{L"mouse_over", L"selected", L"has_focus", L"disabled"}));

    const ThemeSelection rules = ButtonRules("<theme>"
                                             "<text_color class='button' state='mouse_down'>#00FF00</text_color>"
                                             "<text_color class='button' state='selected'>#FF0000</text_color>"
                                             "<text_color class='button' state='mouse_over,!disabled'>#0000FF</text_color>"
                                             "</theme>");
    // Theme colours are written as #RRGGBB and come back as COLORREF in BGR order, so "selected"
    // #FF0000 reads 0x0000FF and "mouse_over" #0000FF reads 0xFF0000. With selected and hover both
    // set, the selected rule wins. Plain assigned flags match no rule, and "!disabled" excludes
    // the disabled hover.
    EXPECT_EQ(ColorFor(rules, A), -1);
    EXPECT_EQ(ColorFor(rules, A | kBtnSelected), 0x0000FF);
    EXPECT_EQ(ColorFor(rules, A | kBtnSelected | kBtnMouseOver), 0x0000FF);
    EXPECT_EQ(ColorFor(rules, A | kBtnMouseOver), 0xFF0000);
    EXPECT_EQ(ColorFor(rules, A | kBtnMouseOver | kBtnDisabled), -1);
    // Across all 64 combinations of the six low bits, the mouse_down colour never comes back.
    for (UINT flags = 0; flags < 0x40; ++flags)
        EXPECT_NE(ColorFor(rules, flags), 0x00FF00) << flags;
}

// With a tolerance of 3, a 100-by-30 button snaps to a picture whose width and height each differ
// by at most 3 but not both by 0. Half the difference moves the left or top edge, rounded toward
// zero, and the rest moves the right or bottom. For 102 by 33 the left moves out 1 and the right
// 1, the top 1 and the bottom 2. A difference of 4 on either side leaves the rect alone.
TEST(XPButtonTest, SnapsSmallDifferencesToThePictureSizeAndStaysCentred)
{
    struct Case {
        RECT button;
        SIZE image;
        bool snaps;
        RECT expected;
    } cases[] = {
        {{10, 10, 110, 40}, {102, 33}, true, {9, 9, 111, 42}},   // 2 and 3 pixels larger
        {{10, 10, 110, 40}, {97, 28}, true, {11, 11, 108, 39}},  // 3 and 2 smaller
        {{10, 10, 110, 40}, {100, 31}, true, {10, 10, 110, 41}}, // only the height
        {{10, 10, 110, 40}, {104, 30}, false, {}},               // 4 pixels: left alone
        {{10, 10, 110, 40}, {102, 26}, false, {}},               // one within, one not
        {{10, 10, 110, 40}, {100, 30}, false, {}},               // already the size
    };
    for (const Case& c : cases) {
        const auto r = SnapRectToImageSize(c.button, c.image, 3);
        ASSERT_EQ(r.has_value(), c.snaps) << c.image.cx << "x" << c.image.cy;
        if (!r)
            continue;
        EXPECT_TRUE(EqualRect(&*r, &c.expected)) << c.image.cx << "x" << c.image.cy << " -> " << r->left << ","
                                                 << r->top << "," << r->right << "," << r->bottom;
        EXPECT_EQ(r->right - r->left, c.image.cx);
        EXPECT_EQ(r->bottom - r->top, c.image.cy);
    }
}

// Mode 0 never emphasises, and mode 1 always does, even when disabled. Mode -1 emphasises when
// hovered, selected or default, but not for focus alone. Mode 2 does not emphasise even when
// hovered.
TEST(HyperLinkButtonTest, UnderlineModes)
{
    struct Case {
        int mode;
        UINT state;
        bool hovered;
        bool emphasised;
    } cases[] = {
        {0, 0, false, false},           {0, 0, true, false},           {0, ODS_SELECTED | ODS_DEFAULT, true, false},
        {1, 0, false, true},            {1, ODS_DISABLED, false, true}, {-1, 0, false, false},
        {-1, 0, true, true},            {-1, ODS_SELECTED, false, true}, {-1, ODS_DEFAULT, false, true},
        {-1, ODS_FOCUS, false, false},  {2, 0, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkEmphasised(c.mode, c.state, c.hovered), c.emphasised)
            << "mode " << c.mode << " state " << c.state << " hovered " << c.hovered;
}

// The row count is the button count divided by the columns, rounded up: 5 in 2 columns make 3 rows
// and 5 in 1 make 5.
TEST(ButtonBoxTest, RowsColumnsAndButtonRectangles)
{
    EXPECT_EQ(ButtonBoxRowCount(0, 2), 0);
    EXPECT_EQ(ButtonBoxRowCount(1, 2), 1);
    EXPECT_EQ(ButtonBoxRowCount(4, 2), 2);
    EXPECT_EQ(ButtonBoxRowCount(5, 2), 3);
    EXPECT_EQ(ButtonBoxRowCount(5, 1), 5);

    // Row 1 of a two-column box at y 30: margins 40/3/20/3, buttons 100 x 24.
    const RECT row{0, 30, 400, 60};
    // In a row starting at y 30, buttons 2 and 3 of two columns fill columns 0 and 1. Both start 3
    // below the row's top and are 100 by 24. The first starts at the left margin 40, the second at
    // x 200.
    const ButtonBoxMargins m{40, 3, 20, 3};
    const RECT first = FixedButtonRect(row, 2, 2, m, 100, 24);
    const RECT second = FixedButtonRect(row, 3, 2, m, 100, 24);
    const RECT e1{40, 33, 140, 57}, e2{200, 33, 300, 57};
    EXPECT_TRUE(EqualRect(&first, &e1));
    EXPECT_TRUE(EqualRect(&second, &e2));

    // Even rects split the row into equal column widths and ignore margins; index 3 falls in
    // column 1, the right half from 200 to 400.
    const RECT half0 = EvenButtonRect(row, 0, 2), half1 = EvenButtonRect(row, 3, 2);
    const RECT h0{0, 30, 200, 60}, h1{200, 30, 400, 60};
    EXPECT_TRUE(EqualRect(&half0, &h0));
    EXPECT_TRUE(EqualRect(&half1, &h1));
}

// With no hot button, Down, Right and End start the navigation, but Return moves nothing. Right
// and Left step through the indices across row ends and stop at either end. Up and Down move one
// row and stop at the first or last. Down from 3 clamps to 4. With a last argument of 1, Page Down
// and Page Up also move one row.
TEST(ButtonBoxTest, KeysMoveTheHotButton)
{
    // Five buttons in two columns: rows (0 1) (2 3) (4).
    struct Case {
        int hot;
        UINT key;
        int next;
    } cases[] = {
        {-1, VK_DOWN, 0}, {-1, VK_RIGHT, 0}, {-1, VK_END, 4}, {-1, VK_RETURN, -1},
        {0, VK_RIGHT, 1}, {1, VK_RIGHT, 2}, {4, VK_RIGHT, 4}, {0, VK_LEFT, 0}, {2, VK_LEFT, 1},
        {0, VK_DOWN, 2},  {2, VK_DOWN, 4},  {3, VK_DOWN, 4}, {4, VK_DOWN, 4},  {3, VK_UP, 1}, {1, VK_UP, 1},
        {3, VK_HOME, 0},  {1, VK_END, 4},   {1, VK_NEXT, 3}, {3, VK_PRIOR, 1}, {1, VK_SPACE, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextHotButton(c.hot, c.key, 5, 2, 1), c.next) << "hot " << c.hot << " key " << c.key;
    // An empty box has no button to make hot.
    EXPECT_EQ(NextHotButton(-1, VK_DOWN, 0, 2, 1), -1);
}

// Parts are joined with two spaces: the text, then the Back hint if the page has Back, then the
// bold scroll hint on overflow. An empty Back hint adds neither text nor spaces.
TEST(BaseBtnBoxPageTest, DescriptionTexts)
{
    struct Case {
        bool back;
        bool overflow;
        const wchar_t* backHint;
        const wchar_t* expected;
    } cases[] = {
        {false, false, L"Back hint", L"Pick a tool."},
        {true, false, L"Back hint", L"Pick a tool.  Back hint"},
        {false, true, L"Back hint", L"Pick a tool.  <B>Scroll down.</B>"},
        {true, true, L"Back hint", L"Pick a tool.  Back hint  <B>Scroll down.</B>"},
        {true, false, L"", L"Pick a tool."}, // a missing hint adds nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoxPageDefaultDescription(L"Pick a tool.", c.backHint, L"Scroll down.", c.back, c.overflow),
                  c.expected);
    // Without a warning the entry description is its text alone; with one, the warning label and
    // text follow two line breaks in bold, big, red markup.
    EXPECT_EQ(BoxPageEntryDescription(L"Compacts the hives.", L"", L"Warning"), L"Compacts the hives.");
    EXPECT_EQ(BoxPageEntryDescription(L"Compacts the hives.", L"Restart needed.", L"Warning"),
              L"Compacts the hives.<BR><BR><B><BIG><FONT COLOR=\"Red\">Warning: Restart needed.</FONT></BIG></B>");
}
