/*
 * Tests cover the escaping and entity decoding helpers and DrawHtmlText, the markup renderer.
 * DrawHtmlText draws onto a Canvas, a memory bitmap with a known unsmoothed font, so a measured
 * width can be compared exactly with the plain text's extent and each text line's pixel colours
 * can be read back. The cases cover which tags are known, how whitespace, breaks and wrapping
 * work, how colours stack, and what an empty or missing input returns.
 */
#include "Canvas.h"
#include "ui/HtmlText.h"
#include <gtest/gtest.h>

TEST(HtmlEscape, DataBecomesTextThatDecodesBackUnchanged)
{
    // Markup characters become entities and quotes stay as they are, while control characters
    // become the visible Unicode control-picture symbols.
    const struct {
        std::wstring data;
        std::wstring escaped;
    } cases[] = {
        {L"plain text", L"plain text"},
        {L"<font color=#ffffff>", L"&lt;font color=#ffffff&gt;"},
        {L"a&b", L"a&amp;b"},
        {L"&lt;", L"&amp;lt;"},
        {L"\"q\"", L"\"q\""},
        {std::wstring(L"x\0y", 3), L"x\u2400y"},
        {L"\r\n\t", L"\u240D\u240A\u2409"},
        {L"\x7F", L"\u2421"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeHtmlText(c.data), c.escaped);
        // Only cases without control characters are round-tripped, since a control picture does
        // not decode back to the control character.
        if (c.data.find_first_of(std::wstring(L"\0\r\n\t\x7F", 5)) == std::wstring::npos)
            EXPECT_EQ(DecodeHtmlEntities(EscapeHtmlText(c.data)), c.data);
    }
    // Decoding replaces lt, gt, amp and quot once each; other entities and lone ampersands stay as
    // written.
    EXPECT_EQ(DecodeHtmlEntities(L"&lt;b&gt; &amp;amp; &quot;x&quot; &copy; & end&"), L"<b> &amp; \"x\" &copy; & end&");
}

class DrawHtmlTextTest : public ::testing::Test {
protected:
    DrawHtmlTextTest() : canvas(900, 300) {}
    // The tests below expect one line height for two lines and zero for one, so the returned value
    // is the advance below the first line.
    int Draw(std::wstring_view markup, UINT format = DT_WORDBREAK, int width = 880)
    {
        RECT box{10, 10, 10 + width, 290};
        return DrawHtmlText(canvas.dc(), markup.data(), static_cast<int>(markup.size()), &box, format);
    }
    // The colours of text line n (0-based) of a text drawn at y = 10.
    std::set<COLORREF> Line(int n) const
    {
        const int lh = canvas.LineHeight();
        return canvas.ColoursIn(10 + n * lh, 10 + (n + 1) * lh);
    }
    Canvas canvas;
};

TEST_F(DrawHtmlTextTest, WordsMeasureLikeTheirPlainText)
{
    const struct {
        const wchar_t* markup;
        const wchar_t* plain; // the same line in the base font
    } cases[] = {
        {L"C:\\Temp\\\\x.dll", L"C:/Temp/x.dll"},   // paths drawn with slashes
        {L"a&lt;b&gt;&amp;&quot;c", L"a<b>&\"c"},   // entities decoded
        {L"&amp;lt;", L"&lt;"},                     // decoded once
        {L"x &unknown; y", L"x &unknown; y"},       // other '&' kept
        {L"<span>x", L"<span>x"},                   // an unknown opening tag is text
        {L"a</span>b", L"ab"},                      // an unknown closing tag is dropped
        {L"<b >x", L"<b >x"},                       // no '>' right after the name: not a tag
        {L"a   b\t\r\nc", L"a b c"},                // whitespace is one space
        {L"<u>under</u>", L"under"},
        {L"<font color=#ff0000>red</font> rest", L"red rest"},
    };
    for (const auto& c : cases) {
        const SIZE size = canvas.Measure(c.markup);
        EXPECT_EQ(size.cx, canvas.Extent(c.plain)) << c.markup;
        EXPECT_EQ(size.cy, canvas.LineHeight()) << c.markup;
    }
}

TEST_F(DrawHtmlTextTest, BoldTagsIncludingAnyNameThatBeginsWithB)
{
    const int bold = canvas.Extent(L"word", true);
    ASSERT_NE(bold, canvas.Extent(L"word"));
    // Any tag name starting with b, in either case, and strong switch to the bold font, so each
    // must measure like the bold word.
    for (const wchar_t* markup : {L"<b>word</b>", L"<B>word</B>", L"<big>word</big>", L"<strong>word</strong>"})
        EXPECT_EQ(canvas.Measure(markup).cx, bold) << markup;
    EXPECT_EQ(canvas.Measure(L"<b>bo</b>ld").cx, canvas.Extent(L"bo", true) + canvas.Extent(L"ld"));
}

TEST_F(DrawHtmlTextTest, LinesBreaksParagraphsAndWrapping)
{
    const int lh = canvas.LineHeight();
    EXPECT_EQ(Draw(L"a<br>b"), lh);
    EXPECT_EQ(Draw(L"a<BR>  b"), lh);
    // A paragraph break advances one and a half lines; at the very start it adds nothing, and with
    // DT_SINGLELINE breaks are dropped and a and b join without a space.
    EXPECT_EQ(Draw(L"a<p>b"), lh + lh / 2);
    EXPECT_EQ(Draw(L"<p>a"), 0);
    EXPECT_EQ(Draw(L"a<br>b", DT_WORDBREAK | DT_SINGLELINE), 0);
    EXPECT_EQ(canvas.Measure(L"a<br>b", DT_SINGLELINE).cx, canvas.Extent(L"ab"));

    // Wrapping at spaces only when asked.
    const int narrow = canvas.Extent(L"aaaa") + 2;
    EXPECT_EQ(Draw(L"aaaa bbbb", DT_WORDBREAK, narrow), lh);
    EXPECT_EQ(Draw(L"aaaa bbbb", 0, narrow), 0);
    EXPECT_EQ(canvas.Measure(L"aaaa bbbb", 0, narrow).cx, canvas.Extent(L"aaaa bbbb"));
    const SIZE wrapped = canvas.Measure(L"aaaa bbbb", DT_WORDBREAK, narrow);
    EXPECT_EQ(wrapped.cy, 2 * lh);
    // The wrapped width is that of the widest line, here aaaa.
    EXPECT_EQ(wrapped.cx, canvas.Extent(L"aaaa"));

    // A word wider than the box is never broken; it widens the text.
    const std::wstring word(200, L'x');
    const SIZE wide = canvas.Measure(word, DT_WORDBREAK, 50);
    EXPECT_EQ(wide.cx, canvas.Extent(word));
    EXPECT_EQ(wide.cy, lh);
}

TEST_F(DrawHtmlTextTest, FontColoursStackAndClosingGoesBackToTheStartColour)
{
    // The DC's text colour at the start of the call is the start colour that ends up on lines
    // outside any font tag.
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = Canvas::kStartColour;
    Draw(L"<font color=#ff0000><b>The file referenced doesn't exist.</b></font><br>Key: HKLM/x<br>v=C:/x.dll");
    EXPECT_EQ(Line(0), std::set<COLORREF>{red});
    EXPECT_EQ(Line(1), std::set<COLORREF>{green});
    EXPECT_EQ(Line(2), std::set<COLORREF>{green});

    canvas.Clear();
    // Nested font tags push colours and each closing tag pops one; values with or without a hash,
    // quoted or not, and an upper-case tag all parse.
    Draw(L"<font color=#ff0000>a<br><FONT COLOR=\"#0000ff\">b<br></font>c<br></font>d<br>"
         L"<font color='0000FF'>e</font>");
    EXPECT_EQ(Line(0), std::set<COLORREF>{red});
    EXPECT_EQ(Line(1), std::set<COLORREF>{blue});
    EXPECT_EQ(Line(2), std::set<COLORREF>{red});
    EXPECT_EQ(Line(3), std::set<COLORREF>{green});
    EXPECT_EQ(Line(4), std::set<COLORREF>{blue});
    EXPECT_EQ(::GetTextColor(canvas.dc()), green) << "the DC's colour is restored";

    // Nothing carries over from an earlier call: with no colour pushed,
    // "</font>" restores the colour this call began with.
    canvas.Clear();
    Draw(L"<font color=#0000ff>left open");
    ::SetTextColor(canvas.dc(), red);
    canvas.Clear();
    Draw(L"</font>after");
    EXPECT_EQ(Line(0), std::set<COLORREF>{red});
}

TEST_F(DrawHtmlTextTest, NothingToDrawGivesZero)
{
    // A missing DC or text gives 0, and an empty text with DT_CALCRECT brings the box's right edge
    // back to its left edge.
    EXPECT_EQ(DrawHtmlText(nullptr, L"x", -1, nullptr, 0), 0);
    EXPECT_EQ(DrawHtmlText(canvas.dc(), nullptr, -1, nullptr, 0), 0);
    RECT box{5, 5, 100, 5};
    EXPECT_EQ(DrawHtmlText(canvas.dc(), L"", -1, &box, DT_CALCRECT), 0);
    EXPECT_EQ(box.right, 5);
    // Without a rectangle the text starts at the current position.
    ::MoveToEx(canvas.dc(), 0, 200, nullptr);
    EXPECT_EQ(DrawHtmlText(canvas.dc(), L"one<br>two", -1, nullptr, DT_WORDBREAK), canvas.LineHeight());
    EXPECT_FALSE(canvas.ColoursIn(200, 200 + 2 * canvas.LineHeight()).empty());
}
