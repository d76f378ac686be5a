/*
 * Tests the XHTML subset parser and its layout. ParseXHtml turns markup into words, each with
 * breaks, spacing, bold, big, colour and a link index, plus a list of link targets.
 * ClassifyXHtmlLink sorts targets into open, goto and refuse. LayoutXHtml places the words in
 * boxes for a given width and collects each link's areas. Words flattens a parsed document into
 * one string so a whole parse can be checked against a short expected text.
 */
#include "Canvas.h"
#include "ui/XHTMLMarkup.h"
#include <gtest/gtest.h>

namespace {
// Each word becomes one '|' per break before it, a blank if space came before it, and its text.
// Then come '*' for bold, '^' for big, and '@' with its link index. For example,
// "<BIG><b>Warning</b></BIG>" gives "Warning*^".
std::wstring Words(const XHtmlDocument& doc)
{
    std::wstring out;
    for (const XHtmlWord& w : doc.Words) {
        out += std::wstring(w.BreaksBefore, L'|') + (w.SpaceBefore ? L" " : L"") + w.Text;
        if (w.Bold)
            out += L"*";
        if (w.Big)
            out += L"^";
        if (w.Link >= 0)
            out += L"@" + std::to_wstring(w.Link);
    }
    return out;
}
} // namespace

TEST(XHtmlMarkup, TagsTheProgramSendsInAnyCase)
{
    // Tags match in any case. Unknown tags such as span and i vanish but keep their text, and a
    // lone < stays as text. Entities are decoded once, so &amp;amp; becomes &amp;. Runs of blanks
    // and line ends fold to one space, with the ends trimmed. Words in one link share its index,
    // and each later link gets the next index.
    const struct {
        const wchar_t* markup;
        const wchar_t* words;
    } cases[] = {
        {L"one<BR>two<br/>three", L"one|two|three"},
        {L"a<br><br>b", L"a||b"},
        {L"<B>bold</B> plain <b>x</b>", L"bold* plain x*"},
        {L"<BIG><b>Warning</b></BIG> text", L"Warning*^ text"},
        {L"<span class=x>kept</span> <i>also</i>", L"kept also"},
        {L"see <a href=\"http://x.example/\">the tip</a>.", L"see the@0 tip@0."},
        {L"<A HREF='GOTO:updates'>go</A> <a href=a>b</a>", L"go@0 b@1"},
        {L"a < b &lt;c&gt; &amp;amp;", L"a < b <c> &amp;"},
        {L"  lead   and\r\ntrail  ", L"lead and trail"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Words(ParseXHtml(c.markup)), c.words) << c.markup;

    // The href's &amp; is decoded in the stored link target.
    const XHtmlDocument doc = ParseXHtml(L"<a href=\"https://a/?x=1&amp;y=2\">l</a>");
    ASSERT_EQ(doc.Links.size(), 1u);
    EXPECT_EQ(doc.Links[0], L"https://a/?x=1&y=2");
}

TEST(XHtmlMarkup, FontColoursByNameOrNumberAndTheyNest)
{
    // The seven words are r, b, r2, n, g, n2 and v. An inner font overrides the colour only until
    // its close tag.
    const XHtmlDocument doc = ParseXHtml(
        L"<FONT COLOR=\"Red\">r <font color=\"blue\">b</font> r2</FONT> n <font color=#00FF00>g</font>"
        L"<font color=\"nonsense\">n2</font><font color=Navy><font size=3>v</font></font>");
    ASSERT_EQ(doc.Words.size(), 7u);
    EXPECT_EQ(doc.Words[0].Colour, RGB(255, 0, 0));
    EXPECT_EQ(doc.Words[1].Colour, RGB(0, 0, 255));
    EXPECT_EQ(doc.Words[2].Colour, RGB(255, 0, 0));
    EXPECT_FALSE(doc.Words[3].Colour.has_value());
    EXPECT_EQ(doc.Words[4].Colour, RGB(0, 255, 0));
    EXPECT_FALSE(doc.Words[5].Colour.has_value()) << "an unknown colour keeps the current one";
    EXPECT_EQ(doc.Words[6].Colour, RGB(0, 0, 0x80)) << "a font without a colour keeps the current one";
    // All sixteen names checked here are accepted; orange and a five-digit number are not.
    const wchar_t* names[] = {L"black", L"silver", L"gray", L"white", L"maroon", L"red", L"purple", L"fuchsia",
                              L"green", L"lime", L"olive", L"yellow", L"navy", L"blue", L"teal", L"aqua"};
    for (const wchar_t* name : names)
        EXPECT_TRUE(ParseXHtmlColour(name).has_value()) << name;
    EXPECT_FALSE(ParseXHtmlColour(L"orange").has_value());
    EXPECT_FALSE(ParseXHtmlColour(L"#12345").has_value());
}

TEST(XHtmlMarkup, OnlyWebPagesOpenAndGotoKeysGoToTheOwner)
{
    const struct {
        const wchar_t* href;
        XHtmlLinkAction action;
    } cases[] = {
        {L"http://example.com/tip", XHtmlLinkAction::Open},
        {L"HTTPS://example.com/", XHtmlLinkAction::Open},
        {L"GOTO:updates", XHtmlLinkAction::Goto},
        {L"goto:", XHtmlLinkAction::Refuse},
        {L"file:///C:/windows/system32/calc.exe", XHtmlLinkAction::Refuse},
        {L"C:\\windows\\system32\\calc.exe", XHtmlLinkAction::Refuse},
        {L"javascript:alert(1)", XHtmlLinkAction::Refuse},
        {L"\\\\server\\share\\x.exe", XHtmlLinkAction::Refuse},
        {L" http://leading.space/", XHtmlLinkAction::Refuse},
        {L"mailto:a@b", XHtmlLinkAction::Refuse},
        {L"", XHtmlLinkAction::Refuse},
    };
    // Only http and https open, in any case, and GOTO with a key goes to the owner. An empty goto
    // key, a leading space, and every other scheme or path are refused.
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyXHtmlLink(c.href), c.action) << c.href;
    std::wstring key;
    // The key after the prefix comes back with its case kept.
    ASSERT_EQ(ClassifyXHtmlLink(L"Goto:UpdatePage", &key), XHtmlLinkAction::Goto);
    EXPECT_EQ(key, L"UpdatePage");
}

TEST(XHtmlMarkup, LayoutWrapsAtSpacesAndKnowsWhereEachLinkIs)
{
    Canvas canvas(400, 200);
    XHtmlFonts fonts(static_cast<HFONT>(::GetCurrentObject(canvas.dc(), OBJ_FONT)));
    // The six words are aaa, bbb, ccc, ddd, eee and fff, and ccc ddd is the only link.
    const XHtmlDocument doc = ParseXHtml(L"aaa bbb <a href=\"http://x/\">ccc ddd</a> eee<br>fff");
    const int word = canvas.Extent(L"aaa");
    const XHtmlLayout wide = LayoutXHtml(canvas.dc(), doc, fonts, 1000);
    ASSERT_EQ(wide.Placed.size(), 6u);
    // At 1000 pixels the first five words share a line, and the BR pushes fff to the next line.
    EXPECT_EQ(wide.Placed[4].Box.top, wide.Placed[0].Box.top);
    EXPECT_GT(wide.Placed[5].Box.top, wide.Placed[4].Box.top) << "BR";
    ASSERT_EQ(wide.LinkAreas.size(), 1u);
    EXPECT_EQ(wide.LinkAreas[0].size(), 1u) << "one line, one area";

    // Room for two words a line: the link spans two lines.
    const XHtmlLayout narrow = LayoutXHtml(canvas.dc(), doc, fonts, 2 * word + canvas.Extent(L" ") + 1);
    EXPECT_EQ(narrow.Placed[2].Box.left, 0);
    EXPECT_EQ(narrow.Placed[3].Box.top, narrow.Placed[2].Box.top);
    EXPECT_GT(narrow.Placed[4].Box.top, narrow.Placed[3].Box.top);
    EXPECT_EQ(narrow.LinkAreas[0].size(), 1u);
    EXPECT_LE(narrow.Size.cx, 2 * word + canvas.Extent(L" ") + 1);

    // At 5 pixels no word fits, so each word takes a line of its own, whole, and the expected
    // width is that of aaa.
    const XHtmlLayout tiny = LayoutXHtml(canvas.dc(), doc, fonts, 5);
    EXPECT_EQ(tiny.LinkAreas[0].size(), 2u) << "a link wrapped over two lines";
    EXPECT_EQ(tiny.Size.cx, canvas.Extent(L"aaa")) << "a word is never broken";

    // The big word's box is expected to be taller than the plain word's.
    const XHtmlLayout big = LayoutXHtml(canvas.dc(), ParseXHtml(L"<big>B</big> s"), fonts, 1000);
    EXPECT_GT(big.Placed[0].Box.bottom - big.Placed[0].Box.top, big.Placed[1].Box.bottom - big.Placed[1].Box.top);
    EXPECT_GT(big.Placed[1].Box.top, big.Placed[0].Box.top) << "the small word moves down to the shared baseline";
}
