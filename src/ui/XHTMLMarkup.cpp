/*
 * Turns label markup into a list of styled words, then places those words in wrapped lines.
 * ParseXHtml scans the text and hands tags to ParseState::Tag, which updates the bold and big
 * counters, a colour stack and the current link. It hands runs of text to ParseState::Word, which
 * stamps that state on each word along with pending spaces and breaks. LayoutXHtml measures each
 * word in its XHtmlFonts variant; LineBuilder gathers a line, aligns it on a common baseline when
 * finished and joins neighbouring words of one link into one rectangle per line.
 */
#include "ui/XHTMLMarkup.h"
#include "ui/HtmlText.h"
#include <algorithm>
#include <cwctype>

namespace {

std::wstring Lower(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t& c : out)
        c = static_cast<wchar_t>(std::towlower(c));
    return out;
}

// name=value pairs of a tag; names lower case, values unquoted.
std::vector<std::pair<std::wstring, std::wstring>> Attributes(std::wstring_view s)
{
    std::vector<std::pair<std::wstring, std::wstring>> out;
    size_t i = 0;
    while (i < s.size()) {
        // Slashes are skipped like spaces, so the "/" of a self-closing tag is never read as a
        // name.
        while (i < s.size() && (IsMarkupSpace(s[i]) || s[i] == L'/'))
            ++i;
        const size_t nameBegin = i;
        while (i < s.size() && !IsMarkupSpace(s[i]) && s[i] != L'=' && s[i] != L'/')
            ++i;
        std::wstring name = Lower(s.substr(nameBegin, i - nameBegin));
        while (i < s.size() && IsMarkupSpace(s[i]))
            ++i;
        std::wstring value;
        // An attribute without "=" keeps an empty value, e.g. a bare href gives ("href", "").
        if (i < s.size() && s[i] == L'=') {
            ++i;
            while (i < s.size() && IsMarkupSpace(s[i]))
                ++i;
            if (i < s.size() && (s[i] == L'"' || s[i] == L'\'')) {
                const wchar_t quote = s[i++];
                // An unclosed quote takes the rest of the text; end + 1 then passes the size and
                // ends the loop, e.g. color='red gives "red".
                const size_t end = std::min(s.find(quote, i), s.size());
                value = s.substr(i, end - i);
                i = end + 1;
            } else {
                // An unquoted value runs to the next space, so it keeps any slash, e.g. href=x/
                // gives "x/".
                const size_t begin = i;
                while (i < s.size() && !IsMarkupSpace(s[i]))
                    ++i;
                value = s.substr(begin, i - begin);
            }
        }
        // An empty name, as from a lone "=", is dropped after its value is consumed.
        if (!name.empty())
            out.emplace_back(std::move(name), DecodeHtmlEntities(value));
    }
    return out;
}

struct ParseState {
    XHtmlDocument doc;
    // Nesting counters: a word is bold or big while its counter is above zero.
    int bold = 0;
    int big = 0;
    // One entry per open FONT tag, holding the colour in force inside it.
    std::vector<std::optional<COLORREF>> colours;
    // Index into doc.Links of the open A tag, -1 outside links.
    int link = -1;
    // Whitespace was seen since the last word.
    bool space = false;
    // BR tags seen since the last word.
    int breaks = 0;

    void Tag(std::wstring_view content)
    {
        const bool closing = !content.empty() && content[0] == L'/';
        if (closing)
            content.remove_prefix(1);
        size_t nameEnd = 0;
        // The name stops at a slash too, so "br/" reads as "br".
        while (nameEnd < content.size() && !IsMarkupSpace(content[nameEnd]) && content[nameEnd] != L'/')
            ++nameEnd;
        const std::wstring name = Lower(content.substr(0, nameEnd));
        const std::wstring_view rest = content.substr(nameEnd);
        if (name == L"br") {
            // A closing BR adds nothing.
            if (!closing)
                ++breaks;
        } else if (name == L"b" || name == L"strong") {
            // The clamp keeps a stray closing tag from pushing the counter below zero and
            // swallowing a later opening tag.
            bold = std::max(0, bold + (closing ? -1 : 1));
        } else if (name == L"big") {
            big = std::max(0, big + (closing ? -1 : 1));
        } else if (name == L"font") {
            if (closing) {
                if (!colours.empty())
                    colours.pop_back();
                return;
            }
            // A FONT without a valid colour inherits the enclosing colour.
            std::optional<COLORREF> colour = colours.empty() ? std::nullopt : colours.back();
            for (const auto& [key, value] : Attributes(rest))
                if (key == L"color")
                    if (auto parsed = ParseXHtmlColour(value))
                        colour = parsed;
            // The entry is pushed even when the colour is unchanged, so each closing FONT pops the
            // entry of its own tag.
            colours.push_back(colour);
        } else if (name == L"a") {
            if (closing) {
                link = -1;
                return;
            }
            // An A without href opens no link; when a tag has several href attributes, the last
            // one becomes the current link. A closing A ends any link, whatever the nesting.
            link = -1;
            for (const auto& [key, value] : Attributes(rest))
                if (key == L"href") {
                    doc.Links.push_back(value);
                    link = static_cast<int>(doc.Links.size()) - 1;
                }
        }
    }

    void Word(std::wstring_view raw)
    {
        XHtmlWord word;
        word.Text = DecodeHtmlEntities(raw);
        word.Bold = bold > 0;
        word.Big = big > 0;
        word.Colour = colours.empty() ? std::nullopt : colours.back();
        word.Link = link;
        // No space is marked before the first word or after a break, since such a word starts a
        // line.
        word.SpaceBefore = space && breaks == 0 && !doc.Words.empty();
        word.BreaksBefore = breaks;
        doc.Words.push_back(std::move(word));
        // Pending space and breaks belong only to the word just made.
        space = false;
        breaks = 0;
    }
};

bool StartsTag(std::wstring_view s, size_t at)
{
    // A "<" as the last character is plain text.
    if (at + 1 >= s.size())
        return false;
    const wchar_t next = s[at + 1];
    // Only "<" followed by a letter, "/" or "!" starts a tag, so "a < b" and "<3" stay text.
    return std::iswalpha(next) || next == L'/' || next == L'!';
}

} // namespace

XHtmlDocument ParseXHtml(std::wstring_view s)
{
    ParseState state;
    size_t i = 0;
    while (i < s.size()) {
        if (IsMarkupSpace(s[i])) {
            state.space = true;
            ++i;
        } else if (s[i] == L'<' && StartsTag(s, i) && s.find(L'>', i) != std::wstring_view::npos) {
            const size_t end = s.find(L'>', i);
            state.Tag(s.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            // A word runs at least one character, up to a space or a tag, e.g. "a<b>c" gives the
            // words "a" and "c" with no space between them.
            size_t end = i + 1;
            while (end < s.size() && !IsMarkupSpace(s[end]) && !(s[end] == L'<' && StartsTag(s, end)))
                ++end;
            state.Word(s.substr(i, end - i));
            i = end;
        }
    }
    return std::move(state.doc);
}

std::optional<COLORREF> ParseXHtmlColour(std::wstring_view value)
{
    static const struct {
        const wchar_t* name;
        COLORREF colour;
    } kNames[] = {
        {L"black", RGB(0, 0, 0)},       {L"silver", RGB(0xC0, 0xC0, 0xC0)}, {L"gray", RGB(0x80, 0x80, 0x80)},
        {L"white", RGB(255, 255, 255)}, {L"maroon", RGB(0x80, 0, 0)},        {L"red", RGB(255, 0, 0)},
        {L"purple", RGB(0x80, 0, 0x80)}, {L"fuchsia", RGB(255, 0, 255)},     {L"green", RGB(0, 0x80, 0)},
        {L"lime", RGB(0, 255, 0)},      {L"olive", RGB(0x80, 0x80, 0)},      {L"yellow", RGB(255, 255, 0)},
        {L"navy", RGB(0, 0, 0x80)},     {L"blue", RGB(0, 0, 255)},           {L"teal", RGB(0, 0x80, 0x80)},
        {L"aqua", RGB(0, 255, 255)},
    };
    const std::wstring lower = Lower(value);
    for (const auto& n : kNames)
        if (lower == n.name)
            return n.colour;
    // Only the seven-character form is read; "#fff" gives none.
    if (lower.size() == 7 && lower[0] == L'#' &&
        std::all_of(lower.begin() + 1, lower.end(), [](wchar_t c) { return std::iswxdigit(c) != 0; })) {
        const unsigned long rgb = std::wcstoul(lower.c_str() + 1, nullptr, 16);
        // COLORREF keeps red in its low byte, so the bytes are swapped around, e.g. "#ff8000"
        // gives RGB(0xFF, 0x80, 0x00).
        return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    return std::nullopt;
}

XHtmlLinkAction ClassifyXHtmlLink(std::wstring_view href, std::wstring* gotoKey)
{
    const std::wstring lower = Lower(href);
    // The prefix is matched case-insensitively, so "HTTPS:" also opens.
    if (lower.rfind(L"http:", 0) == 0 || lower.rfind(L"https:", 0) == 0)
        return XHtmlLinkAction::Open;
    // A bare "goto:" is refused, because no key follows it; the key keeps the case it had in href.
    if (lower.rfind(L"goto:", 0) == 0 && href.size() > 5) {
        if (gotoKey)
            *gotoKey = std::wstring(href.substr(5));
        return XHtmlLinkAction::Goto;
    }
    return XHtmlLinkAction::Refuse;
}

void XHtmlFonts::Reset(HFONT base)
{
    // A null base falls back to the stock GUI font.
    if (!base)
        base = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    ::GetObjectW(base, sizeof(m_base), &m_base);
    // The cached variants are dropped, so the next Get builds them from the new base.
    for (auto& font : m_fonts)
        font.reset();
}

HFONT XHtmlFonts::Get(bool bold, bool big, bool underline)
{
    // One slot per combination, bold 1, big 2, underline 4, e.g. a bold link uses slot 5.
    auto& font = m_fonts[(bold ? 1 : 0) | (big ? 2 : 0) | (underline ? 4 : 0)];
    if (!font) {
        LOGFONTW lf = m_base;
        if (bold)
            lf.lfWeight = FW_BOLD;
        if (big)
            lf.lfHeight = lf.lfHeight * 5 / 4;
        lf.lfUnderline = underline ? TRUE : FALSE;
        font.reset(::CreateFontIndirectW(&lf));
    }
    return font.get();
}

namespace {

// One measured word waiting in the current line: its word index, left edge, width, height and
// ascent.
struct LineWord {
    size_t word;
    int x, width, height, ascent;
};

class LineBuilder {
public:
    LineBuilder(const XHtmlDocument& doc, XHtmlLayout& out, int emptyHeight)
        : m_doc(doc), m_out(out), m_emptyHeight(emptyHeight) {}

    int X() const noexcept { return m_x; }
    void Add(size_t word, int x, int width, int height, int ascent)
    {
        m_line.push_back({word, x, width, height, ascent});
        // The pen moves to the word's right edge, and the layout width grows to the widest line.
        m_x = x + width;
        m_out.Size.cx = std::max<LONG>(m_out.Size.cx, m_x);
    }
    void Finish()
    {
        // The line's baseline lies at its largest ascent and its depth is the largest descent,
        // e.g. words of height 15 with ascent 12 and height 19 with ascent 15 give ascent 15 and
        // descent 4, and the first word's top is 3 below the line top.
        int ascent = 0, descent = 0;
        for (const LineWord& w : m_line) {
            ascent = std::max(ascent, w.ascent);
            descent = std::max(descent, w.height - w.ascent);
        }
        // A line with no words, as between two breaks, takes the base font height.
        if (m_line.empty())
            ascent = m_emptyHeight;
        int previousLink = -1;
        for (const LineWord& w : m_line) {
            const int top = m_top + ascent - w.ascent;
            const RECT box{w.x, top, w.x + w.width, top + w.height};
            m_out.Placed.push_back({w.word, box});
            const int link = m_doc.Words[w.word].Link;
            if (link >= 0) {
                if (m_out.LinkAreas.size() <= static_cast<size_t>(link))
                    m_out.LinkAreas.resize(link + 1);
                auto& areas = m_out.LinkAreas[link];
                // Adjacent words of the same link on one line grow one rectangle across the space
                // between them; a link that wraps gets a new rectangle on each line.
                if (link == previousLink && !areas.empty()) {
                    areas.back().right = box.right;
                    areas.back().top = std::min(areas.back().top, box.top);
                    areas.back().bottom = std::max(areas.back().bottom, box.bottom);
                } else {
                    areas.push_back(box);
                }
            }
            previousLink = link;
        }
        // The next line starts below this one, and the layout height follows the last line.
        m_top += ascent + descent;
        m_out.Size.cy = m_top;
        m_line.clear();
        m_x = 0;
    }
    bool Empty() const noexcept { return m_line.empty(); }

private:
    const XHtmlDocument& m_doc;
    XHtmlLayout& m_out;
    int m_emptyHeight;
    std::vector<LineWord> m_line;
    int m_x = 0, m_top = 0;
};

} // namespace

XHtmlLayout LayoutXHtml(HDC dc, const XHtmlDocument& doc, XHtmlFonts& fonts, int width)
{
    XHtmlLayout out;
    // One slot per link, so a link with no placed words still has an empty entry.
    out.LinkAreas.resize(doc.Links.size());
    // Saving the DC lets RestoreDC deselect the font variants selected below.
    const int saved = ::SaveDC(dc);
    ::SelectObject(dc, fonts.Get(false, false, false));
    TEXTMETRICW base{};
    ::GetTextMetricsW(dc, &base);
    // The base font's height is the height of empty lines.
    LineBuilder line(doc, out, base.tmHeight);
    for (size_t i = 0; i < doc.Words.size(); ++i) {
        const XHtmlWord& word = doc.Words[i];
        // Each break ends the current line, e.g. two breaks after text end the text line and add
        // one empty line.
        for (int b = 0; b < word.BreaksBefore; ++b)
            line.Finish();
        ::SelectObject(dc, fonts.Get(word.Bold, word.Big, word.Link >= 0));
        TEXTMETRICW tm{};
        ::GetTextMetricsW(dc, &tm);
        SIZE extent{}, space{};
        ::GetTextExtentPoint32W(dc, word.Text.c_str(), static_cast<int>(word.Text.size()), &extent);
        ::GetTextExtentPoint32W(dc, L" ", 1, &space);
        // The space, measured in the word's own font, is added only mid-line, so a word that
        // starts a line sits at x 0.
        int x = line.X() + (word.SpaceBefore && !line.Empty() ? space.cx : 0);
        // Wrapping needs a non-empty line, so a word wider than the limit stands alone and
        // overflows; e.g. width 100, pen at 80, space 4 and word 30 give 114 and a new line.
        if (!line.Empty() && x + extent.cx > width) {
            line.Finish();
            x = 0;
        }
        line.Add(i, x, extent.cx, tm.tmHeight, tm.tmAscent);
    }
    if (!line.Empty())
        line.Finish();
    ::RestoreDC(dc, saved);
    return out;
}
