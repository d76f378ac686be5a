/*
 * Tests how theme documents are read into CBrandDataXMLParser and how the rule that colours a
 * control is chosen. LocationPath builds a control's path name by name and parses a rule's
 * location into the same components; MatchesStartOf then decides whether a rule covers a control.
 * Parsing is checked for attributes, colours in COLORREF order, document order, UTF-16 files, and
 * the rejection of bad documents without touching the rules already in force. ColorFor chains
 * SelectThemeElements and FindThemeElement to show which rule wins for a given class, path and set
 * of states.
 */
#include "BrandTestSupport.h"
#include "brand/BrandDataXMLParser.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>

namespace {

void ParseOk(CBrandDataXMLParser& theme, const std::string& xml)
{
    EXPECT_EQ(theme.ParseTheme(StreamOver(xml).get()), S_OK) << xml;
}

// The path of lblErrorsFound on the overview page inside the main window.
LocationPath OverviewLabel()
{
    LocationPath path;
    // Each Append stores its separator on the component before the new name, and the path starts
    // with an empty root component. The result here is "" with '/', dlgMainWindow with '/',
    // pgOverView with '.', and lblErrorsFound with none.
    path.Append(L"dlgMainWindow", L'/');
    path.Append(L"pgOverView", L'/');
    path.Append(L"lblErrorsFound", L'.');
    return path;
}

// The colour of the first rule for a label at `path` in `states`, or -1.
long long ColorFor(const CBrandDataXMLParser& theme, const wchar_t* controlClass, const LocationPath& path,
                   const ThemeStates& states)
{
    // Rules are first narrowed by class and location. Among those, the first text colour rule
    // whose required and excluded states fit wins, and no fitting rule yields -1.
    ThemeSelection selection = SelectThemeElements(theme, controlClass, path);
    auto* element = FindThemeElement(selection, kThemeTextColor, states);
    if (!element)
        return -1;
    return static_cast<const CBrandDataXMLParser::CColorElement*>(element)->Color();
}

} // namespace

TEST(LocationPathTest, ControlPathsAreBuiltAndRulePathsSplitIntoTheSameForm)
{
    using C = LocationPath::Component;
    EXPECT_EQ(OverviewLabel().Components(),
              (std::vector<C>{{L"", L'/'}, {L"dlgMainWindow", L'/'}, {L"pgOverView", L'.'}, {L"lblErrorsFound", 0}}));
    // Parse trims surrounding spaces and splits on '/', '\\', '.' and ':', keeping each separator
    // with the name before it. A leading separator therefore yields the same empty root that a
    // built path has.
    EXPECT_EQ(LocationPath::Parse(L"  /a\\b.c:d ").Components(),
              (std::vector<C>{{L"", L'/'}, {L"a", L'\\'}, {L"b", L'.'}, {L"c", L':'}, {L"d", 0}}));
    // Repeated and trailing separators are kept as empty names rather than merged.
    EXPECT_EQ(LocationPath::Parse(L"a//").Components(), (std::vector<C>{{L"a", L'/'}, {L"", L'/'}, {L"", 0}}));
}

// Which rule locations select lblErrorsFound of the overview page, and the
// about dialog's label (a popup starts its own path).
TEST(LocationPathTest, RuleLocationsMatchTheStartOfAControlPath)
{
    LocationPath about;
    about.Append(L"dlgAbout", L'/');
    about.Append(L"lblVersion", L'.');
    struct Case {
        const wchar_t* location;
        bool overview;
        bool popup;
    } cases[] = {
        {L"", true, true},
        {L"*", true, true},
        {L"/", false, false},                        // an empty name after the root matches no dialog
        {L"/dlgMainWindow", true, false},
        {L"/DLGMAINWINDOW/pgoverview", true, false},
        {L"/dlgMainWindow/pgOverView.lblErrorsFound", true, false},
        {L"/*/*.lblErrorsFound", true, false},
        {L"/*/*/lblErrorsFound", false, false},     // the control's name follows '.'
        {L"/dlgMainWindow.pgOverView", false, false}, // separator differs
        {L"\\dlgMainWindow", false, false},
        {L"dlgMainWindow", false, false},             // paths begin with an empty component
        {L"/dlgMainWindow/pgOverView.lblErrorsFound.more", false, false},
        {L"/dlgAbout.lblVersion", false, true},
        {L"/*.lblVersion", false, true},
    };
    for (const Case& c : cases) {
        // An empty location becomes the default LocationPath rather than a parsed one, and like
        // "*" it matches every control.
        LocationPath rule = std::wstring(c.location).empty() ? LocationPath() : LocationPath::Parse(c.location);
        // The cases show four rules: names compare without regard to case, and "*" stands for any
        // one name. Separators must be equal, and a rule longer than the control's path does not
        // match.
        EXPECT_EQ(rule.MatchesStartOf(OverviewLabel()), c.overview) << c.location;
        EXPECT_EQ(rule.MatchesStartOf(about), c.popup) << c.location;
    }
}

TEST(ThemeTest, ColoursAreReadInColorrefOrderWithAnOptionalAlpha)
{
    // #RRGGBB becomes 0x00BBGGRR, so #FF0000 reads as 0x000000FF. A fourth pair of hex digits sets
    // alpha in the top byte, so #FF000080 gives 0x800000FF. Three or ten digits, colour names and
    // empty text are all rejected.
    struct Case {
        const wchar_t* text;
        uint32_t color;
        bool alpha;
    } cases[] = {
        {L"#FF0000", 0x000000FF, false}, {L"#00ff00", 0x0000FF00, false}, {L"  #0000FF\n", 0x00FF0000, false},
        {L"#FF000080", 0x800000FF, true}, {L"#F00", 0, false},           {L"#1234567890", 0, false},
        {L"red", 0, false},               {L"", 0, false},
    };
    for (const Case& c : cases) {
        // Both outputs start at values the parse must replace, so a case passes only if ParseColor
        // writes color and alpha even for rejected text, where it leaves 0 and false.
        uint32_t color = 0xDEADBEEF;
        bool alpha = !c.alpha;
        CBrandDataXMLParser::CColorElement::ParseColor(c.text, color, alpha);
        EXPECT_EQ(color, c.color) << c.text;
        EXPECT_EQ(alpha, c.alpha) << c.text;
    }
}

TEST(ThemeTest, RulesAreReadWithTheirAttributesInDocumentOrder)
{
    CBrandDataXMLParser theme;
    // The document covers several parsing rules: attribute names in any case, trimmed values, and
    // a state list split on ';' and ','. In that list '!' marks an excluded state and empty
    // entries are dropped. Unknown attributes are ignored, and elements that are not text_color,
    // or not directly under theme, are left out.
    ParseOk(theme,
        "<?xml version='1.0'?><theme>"
        "<text_color Class=' label ' STATE=' mouse_over ; !disabled,selected,' location='/dlgMainWindow'>#010203</text_color>"
        "<other class='label'>#FFFFFF</other>"
        "<text_color CLASS='button' colour='ignored'>  #0A0B0C0D  </text_color>"
        "<group><text_color class='lost'>#FFFFFF</text_color></group>"
        "<text_color>#FFFFFF<text_color class='nested'>#000000</text_color></text_color>"
        "</theme>");
    // Three rules remain: the first, the button rule, and the outer text_color whose nested child
    // is not read. That outer rule is why the third element has an empty class.
    ASSERT_EQ(theme.Elements().size(), 3u);
    auto* first = static_cast<const CBrandDataXMLParser::CColorElement*>(theme.Elements()[0].get());
    EXPECT_EQ(first->Kind(), L"text_color");
    EXPECT_EQ(first->Class(), L"label");
    EXPECT_EQ(first->RequiredStates(), (ThemeStates{L"mouse_over", L"selected"}));
    EXPECT_EQ(first->ExcludedStates(), (ThemeStates{L"disabled"}));
    EXPECT_EQ(first->Location(), LocationPath::Parse(L"/dlgMainWindow"));
    EXPECT_EQ(first->Color(), 0x030201u);
    auto* second = static_cast<const CBrandDataXMLParser::CColorElement*>(theme.Elements()[1].get());
    EXPECT_EQ(second->Class(), L"button");
    EXPECT_TRUE(second->Location().Empty());
    // Eight hex digits put the last pair in the top byte, so #0A0B0C0D reads as 0x0D0C0B0A with
    // alpha.
    EXPECT_EQ(second->Color(), 0x0D0C0B0Au);
    EXPECT_TRUE(second->HasAlpha());
    EXPECT_EQ(theme.Elements()[2]->Class(), L"");
}

// Selection by class and location, then the first rule in document order
// whose states fit.
TEST(ThemeTest, TheFirstFittingRuleOfTheControlsSelectionWins)
{
    CBrandDataXMLParser theme;
    ParseOk(theme,
        "<theme>"
        "<text_color class='button'>#000001</text_color>"
        "<text_color class='label' location='/dlgAbout'>#000002</text_color>"
        "<text_color class='LABEL' state='mouse_over,!disabled'>#000003</text_color>"
        "<text_color class='label' state='mouse_over'>#000004</text_color>"
        "<text_color class='label' state='mouse_over'>#000005</text_color>"
        "<text_color class='*' state='selected'>#000006</text_color>"
        "<text_color class='label'>#000007</text_color>"
        "<text_color>#000008</text_color>"
        "</theme>");
    const LocationPath label = OverviewLabel();
    struct Case {
        const wchar_t* controlClass;
        ThemeStates states;
        long long color;
    } cases[] = {
        {L"label", {L"mouse_over"}, 0x030000},                  // hovered, enabled
        {L"label", {L"mouse_over", L"disabled"}, 0x040000},    // hovered, disabled: the next rule
        {L"label", {L"selected"}, 0x060000},                   // "*" class
        {L"label", {}, 0x070000},                              // stateless rule
        {L"label", {L"disabled"}, 0x070000},
        {L"link_button", {}, 0x080000},                        // rule without class
        {L"button", {L"mouse_over"}, 0x010000},
    };
    // For a hovered, enabled label, the button rule fails on class and the /dlgAbout rule fails on
    // location, so the LABEL rule wins despite its case. Adding disabled trips that rule's
    // !disabled, so the next hover rule wins and the duplicate after it is never reached.
    for (const Case& c : cases)
        EXPECT_EQ(ColorFor(theme, c.controlClass, label, c.states), c.color) << c.controlClass;

    LocationPath about;
    about.Append(L"dlgAbout", L'/');
    about.Append(L"lblVersion", L'.');
    // The About dialog's path falls under /dlgAbout, so the location-bound rule comes ahead of
    // every later label rule.
    EXPECT_EQ(ColorFor(theme, L"label", about, {}), 0x020000);
    EXPECT_EQ(ColorFor(CBrandDataXMLParser(), L"label", label, {}), -1) << "no theme: built-in colours";
}

// A document that does not parse, or is no theme, changes nothing: the
// theme in force stays whole.
TEST(ThemeTest, AMalformedDocumentIsRejectedWhole)
{
    const char* bad[] = {
        "<theme><text_color class='label'>#FF0000</text_color><text_color>",   // cut short
        "<theme><text_color class='label'>#FF0000</text_color></themes>",      // mismatched end
        "<colours><text_color>#FF0000</text_color></colours>",                 // another root
        "",
        "\xFF\xFE<\0t\0",
    };
    for (const char* xml : bad) {
        CBrandDataXMLParser theme;
        // Each bad document is parsed over a theme that already holds one green rule, and that
        // rule must be unchanged after the failure.
        ParseOk(theme, "<theme><text_color>#00FF00</text_color></theme>");
        // The last entry contains zero bytes, so its six bytes are taken by length rather than up
        // to the first zero.
        std::string bytes = xml[0] == '\xFF' ? std::string(xml, 6) : std::string(xml);
        EXPECT_TRUE(FAILED(theme.ParseTheme(StreamOver(bytes).get()))) << xml;
        ASSERT_EQ(theme.Elements().size(), 1u) << xml;
        EXPECT_EQ(static_cast<const CBrandDataXMLParser::CColorElement*>(theme.Elements()[0].get())->Color(), 0xFF00u);
    }
}

TEST(ThemeTest, AThemeFileInUtf16IsRead)
{
    ScratchDir dir{L"ThemeFile"};
    // wchar_t is two bytes on Windows, so copying the wide string byte for byte gives UTF-16LE
    // text that begins with its byte order mark.
    std::wstring text = L"\xFEFF<theme><text_color class='label'>#102030</text_color></theme>";
    std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    CBrandDataXMLParser theme;
    EXPECT_EQ(theme.ParseThemeFile(dir.CreateFile(L"theme.xml", bytes)), S_OK);
    ASSERT_EQ(theme.Elements().size(), 1u);
    // A file that cannot be opened fails the same way a bad document does and leaves the loaded
    // rule in place.
    EXPECT_TRUE(FAILED(theme.ParseThemeFile(dir.Path() + L"\\missing.xml")));
    EXPECT_EQ(theme.Elements().size(), 1u);
}

// The example theme brand makers start from reads as documented.
TEST(ThemeTest, TheExampleThemeReadsAsItsCommentsSay)
{
    HMODULE module = ::GetModuleHandleW(nullptr);
    // The example theme is resource 1 of type EXAMPLETHEME in the test program, and its bytes are
    // measured with SizeofResource rather than read up to a terminating zero.
    HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(1), L"EXAMPLETHEME");
    ASSERT_NE(info, nullptr);
    const char* data = static_cast<const char*>(::LockResource(::LoadResource(module, info)));
    CBrandDataXMLParser theme;
    ParseOk(theme, std::string(data, ::SizeofResource(module, info)));
    ASSERT_EQ(theme.Elements().size(), 7u);

    LocationPath okButton;
    okButton.Append(L"dlgAbout", L'/');
    okButton.Append(L"btnOK", L'.');
    struct Case {
        const wchar_t* controlClass;
        LocationPath path;
        ThemeStates states;
        long long color;
    } cases[] = {
        {L"label", OverviewLabel(), {}, 0x0000C0},
        {L"label", OverviewLabel(), {L"disabled"}, 0x0000C0},
        {L"button", okButton, {}, 0xE0FFFFFF},
        {L"button", OverviewLabel(), {L"selected", L"has_focus"}, 0x4B0000},
        {L"link_button", okButton, {L"mouse_over"}, 0x0080FF},
        {L"link_button", okButton, {L"disabled"}, 0x808080},
        {L"link_button", okButton, {}, 0x4B0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorFor(theme, c.controlClass, c.path, c.states), c.color) << c.controlClass;
}
