/*
 * Escapes data, decodes entities and lays out a small tag markup on a GDI device context.
 * DrawHtmlText takes a working copy with slashes normalised and hands it to HtmlLayout::Run, which
 * splits it into whitespace runs, tags and words. ReadTag turns each known tag, through ApplyTag,
 * into style bits, line moves or pushed and popped text colours. Word measures each word in the
 * font for the current style bits, wraps it and draws it unless DT_CALCRECT is set. The layout
 * creates a font for each style combination the first time it is needed and owns it, so the DC
 * must be restored before the layout is destroyed.
 */
#include "ui/HtmlText.h"
#include "base/Unique.h"
#include <algorithm>
#include <array>
#include <cwctype>
#include <vector>

std::wstring EscapeHtmlText(std::wstring_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        switch (c) {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        default:
            // Control characters map onto the Control Pictures block: tab (0x09) becomes U+2409,
            // and DEL becomes U+2421.
            if (c < 0x20)
                out += static_cast<wchar_t>(0x2400 + c);
            else if (c == 0x7F)
                out += static_cast<wchar_t>(0x2421);
            else
                out += c;
        }
    }
    return out;
}

std::wstring DecodeHtmlEntities(std::wstring_view text)
{
    static const struct {
        std::wstring_view entity;
        wchar_t character;
    } kEntities[] = {{L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&amp;", L'&'}, {L"&quot;", L'"'}};
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        bool decoded = false;
        if (text[i] == L'&') {
            for (const auto& e : kEntities) {
                // substr stops at the end of the text, so a cut-off "&l" at the very end matches
                // nothing and the '&' is copied as it is.
                if (text.substr(i, e.entity.size()) == e.entity) {
                    out += e.character;
                    i += e.entity.size();
                    decoded = true;
                    break;
                }
            }
        }
        // An '&' that matched no entity, and every other character, is copied one character at a
        // time.
        if (!decoded)
            out += text[i++];
    }
    return out;
}

namespace {

// Close deletes the font with DeleteObject; a null handle means no font.
struct FontTraits {
    using Handle = HFONT;
    static Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ::DeleteObject(h); }
};
using UniqueFont = Unique<FontTraits>;

// The style bits form an index into the font cache: bold with underline is 1|4 = 5. A kStyleCount
// of 0x20 covers all 32 combinations of the five bits.
enum Style : unsigned { kBold = 1, kItalic = 2, kUnderline = 4, kSuperscript = 8, kSubscript = 0x10 };
constexpr size_t kStyleCount = 0x20;
// At most eight earlier colours are kept for closing font tags; once eight are held, a further
// font tag still sets its colour but saves nothing.
constexpr size_t kMaxColours = 8;

enum class Tag { None, U, Sup, Sub, Strong, P, I, Font, Em, Br, B };

// Matched by prefix in this order: the first name the tag's name begins
// with decides ("big" reads as b).
const struct {
    // "br" has to come before "b", or every br would read as bold.
    std::wstring_view name;
    Tag tag;
} kTags[] = {{L"u", Tag::U},   {L"sup", Tag::Sup},   {L"sub", Tag::Sub}, {L"strong", Tag::Strong},
             {L"p", Tag::P},   {L"i", Tag::I},       {L"font", Tag::Font}, {L"em", Tag::Em},
             {L"br", Tag::Br}, {L"b", Tag::B}};

// Compares character by character through towlower, so case folding follows the C library locale;
// an empty prefix matches any text.
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::towlower(text[i]) != std::towlower(prefix[i]))
            return false;
    return true;
}

// An empty name, as in "<>" or "< b>", begins with none of the names and gives Tag::None.
Tag MatchTag(std::wstring_view name)
{
    for (const auto& t : kTags)
        if (StartsWithNoCase(name, t.name))
            return t.tag;
    return Tag::None;
}

// Any character that is not a hexadecimal digit gives 0, so "#zz0000" parses as black.
int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return 0;
}

// One optional quote, an optional '#', then RRGGBB; a character that is not
// a hexadecimal digit (or is missing) counts as 0.
COLORREF ParseColour(std::wstring_view value)
{
    size_t at = 0;
    if (at < value.size() && (value[at] == L'"' || value[at] == L'\''))
        ++at;
    if (at < value.size() && value[at] == L'#')
        ++at;
    int digits[6] = {};
    for (int& d : digits)
        d = at < value.size() ? HexDigit(value[at++]) : 0;
    // For "#1A2B3C": red is 1*16+10 = 26, green 2*16+11 = 43, blue 3*16+12 = 60.
    return RGB(digits[0] * 16 + digits[1], digits[2] * 16 + digits[3], digits[4] * 16 + digits[5]);
}

// Backslashes drawn as slashes, doubled slashes once.
std::wstring WorkingCopy(std::wstring_view text)
{
    std::wstring slashed(text);
    std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
    std::wstring copy;
    copy.reserve(slashed.size());
    for (size_t i = 0; i < slashed.size(); ++i) {
        copy += slashed[i];
        // Each slash that follows another slash is skipped, pair by pair: "///" becomes "//", and
        // "////" also becomes "//".
        if (slashed[i] == L'/' && i + 1 < slashed.size() && slashed[i + 1] == L'/')
            ++i;
    }
    return copy;
}

// The pen position m_x, m_y is relative to m_left, m_top; m_available is the wrap width, and it
// grows when a word cannot fit.
class HtmlLayout {
public:
    // Records the DC's text colour and font before any tag changes them, so unstyled words and a
    // closing font tag with nothing saved go back to them. A negative width counts as 0.
    HtmlLayout(HDC dc, UINT format, int left, int top, int width)
        : m_dc(dc), m_format(format), m_left(left), m_top(top), m_available(std::max(width, 0)),
          m_startColour(::GetTextColor(dc)), m_baseFont(static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT)))
    {
        ::GetObjectW(m_baseFont, sizeof(m_baseLogFont), &m_baseLogFont);
    }

    void Run(const std::wstring& s);
    int LineHeight() const noexcept { return m_lineHeight; }
    int Y() const noexcept { return m_y; }
    int MaxX() const noexcept { return m_maxX; }

private:
    bool Draws() const noexcept { return (m_format & DT_CALCRECT) == 0; }
    bool SingleLine() const noexcept { return (m_format & DT_SINGLELINE) != 0; }
    HFONT StyleFont();
    void ApplyTag(Tag tag, bool closing, std::wstring_view attributes);
    void Word(std::wstring_view raw, bool spaceBefore);
    size_t ReadTag(const std::wstring& s, size_t at, bool& spaceBefore);

    HDC m_dc;
    UINT m_format;
    int m_left, m_top, m_available;
    COLORREF m_startColour;
    HFONT m_baseFont;
    LOGFONTW m_baseLogFont{};
    // Indexed by the style bits; slot 0 stays empty because StyleFont returns the base font for
    // it.
    std::array<UniqueFont, kStyleCount> m_fonts;
    std::vector<COLORREF> m_colours;
    unsigned m_style = 0;
    int m_lineHeight = 0;
    int m_x = 0, m_y = 0, m_maxX = 0;
    bool m_started = false; // something was laid out (p at the very start adds nothing)
};

// If CreateFontIndirectW fails, the slot stays empty, the base font is used, and creation is tried
// again the next time that style is needed.
HFONT HtmlLayout::StyleFont()
{
    if (m_style == 0)
        return m_baseFont;
    UniqueFont& font = m_fonts[m_style];
    if (!font) {
        LOGFONTW lf = m_baseLogFont;
        lf.lfWeight = (m_style & kBold) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = (m_style & kItalic) ? TRUE : FALSE;
        lf.lfUnderline = (m_style & kUnderline) ? TRUE : FALSE;
        if (m_style & (kSuperscript | kSubscript))
            lf.lfHeight = lf.lfHeight * 7 / 10;
        font.reset(::CreateFontIndirectW(&lf));
    }
    return font ? font.get() : m_baseFont;
}

void HtmlLayout::ApplyTag(Tag tag, bool closing, std::wstring_view attributes)
{
    // Closing clears the bit whatever the nesting, so in "<b><b>x</b>y" the y is drawn plain.
    auto setStyle = [&](unsigned bit) { m_style = closing ? (m_style & ~bit) : (m_style | bit); };
    switch (tag) {
    case Tag::B:
    case Tag::Strong: setStyle(kBold); break;
    case Tag::I:
    case Tag::Em: setStyle(kItalic); break;
    case Tag::U: setStyle(kUnderline); break;
    case Tag::Sup: setStyle(kSuperscript); break;
    case Tag::Sub: setStyle(kSubscript); break;
    case Tag::Br:
        if (!closing && !SingleLine()) {
            m_y += m_lineHeight;
            m_x = 0;
        }
        break;
    case Tag::P:
        if (!closing && !SingleLine() && m_started) {
            // With a line height of 16, p moves m_y by 16 + 8 = 24. A p before anything has been
            // laid out moves nothing.
            m_y += m_lineHeight + m_lineHeight / 2;
            m_x = 0;
        }
        break;
    case Tag::Font:
        // Closing pops the last saved colour, or goes back to the starting colour when nothing is
        // saved.
        if (closing) {
            COLORREF colour = m_startColour;
            if (!m_colours.empty()) {
                colour = m_colours.back();
                m_colours.pop_back();
            }
            ::SetTextColor(m_dc, colour);
        } else if (attributes.size() > 1 && IsMarkupSpace(attributes[0]) &&
                   StartsWithNoCase(attributes.substr(1), L"color=")) {
            // The attributes begin at the whitespace that ended the name, so one space plus
            // "color=" is seven characters and substr(7) starts at the value. "<font  color=" with
            // two spaces does not match.
            if (m_colours.size() < kMaxColours)
                m_colours.push_back(::GetTextColor(m_dc));
            ::SetTextColor(m_dc, ParseColour(attributes.substr(7)));
        }
        break;
    case Tag::None: break;
    }
}

void HtmlLayout::Word(std::wstring_view raw, bool spaceBefore)
{
    const std::wstring word = DecodeHtmlEntities(raw);
    ::SelectObject(m_dc, StyleFont());
    if (spaceBefore) {
        SIZE space{};
        ::GetTextExtentPoint32W(m_dc, L" ", 1, &space);
        m_x += space.cx;
    }
    SIZE extent{};
    ::GetTextExtentPoint32W(m_dc, word.c_str(), static_cast<int>(word.size()), &extent);
    const int width = extent.cx;
    // A word wider than the whole width widens m_available instead of being broken, and later
    // lines then wrap at the wider width.
    if (width > m_available)
        m_available = width;
    // Only a word with space before it can wrap. With an available width of 100, m_x at 80 after
    // the space and a word 30 wide: with DT_WORDBREAK the word starts a new line at x 0, and
    // without it m_available becomes 110.
    if (spaceBefore && m_x + width > m_available) {
        if ((m_format & DT_WORDBREAK) && !SingleLine()) {
            m_y += m_lineHeight;
            m_x = 0;
        } else {
            m_available = m_x + width;
        }
    }
    if (Draws()) {
        // The box runs to the available width and uses DT_NOCLIP, so the word is not cut.
        // DT_BOTTOM drops the smaller subscript font to the bottom of the line, while superscript
        // stays at the top.
        RECT box{m_left + m_x, m_top + m_y, m_left + m_available, m_top + m_y + m_lineHeight};
        UINT flags = DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP | DT_LEFT;
        if (m_style & kSubscript)
            flags |= DT_BOTTOM;
        ::DrawTextW(m_dc, word.c_str(), static_cast<int>(word.size()), &box, flags);
    }
    m_x += width;
    m_maxX = std::max(m_maxX, m_x);
    m_started = true;
}

// At a '<': reads a tag and applies it, or drops an unknown closing tag, or
// hands an opening '<' that is no tag on as a word. Returns the next position.
size_t HtmlLayout::ReadTag(const std::wstring& s, size_t at, bool& spaceBefore)
{
    const size_t n = s.size();
    const bool closing = at + 1 < n && s[at + 1] == L'/';
    const size_t nameBegin = at + (closing ? 2 : 1);
    size_t nameEnd = nameBegin;
    while (nameEnd < n && !IsMarkupSpace(s[nameEnd]) && s[nameEnd] != L'<' && s[nameEnd] != L'>')
        ++nameEnd;
    const Tag tag = MatchTag(std::wstring_view(s).substr(nameBegin, nameEnd - nameBegin));
    if (tag != Tag::None) {
        size_t tagEnd = nameEnd;
        // Except for an opening font tag, a known tag counts only if '>' follows the name
        // directly: "<b class=x>" is no tag and is drawn as the words "<b" and "class=x>".
        bool isTag = nameEnd < n && s[nameEnd] == L'>';
        if (tag == Tag::Font && !closing) {
            // An opening font tag runs to the next '<' or '>', or to the end of the text;
            // everything between the name and there is its attributes.
            tagEnd = s.find_first_of(L"<>", nameEnd);
            if (tagEnd == std::wstring::npos)
                tagEnd = n;
            isTag = true;
        }
        if (isTag) {
            ApplyTag(tag, closing, std::wstring_view(s).substr(nameEnd, tagEnd - nameEnd));
            // A font tag ended by '<' or by the end of the text still applies, and the scan goes
            // on at that '<'.
            size_t next = tagEnd < n && s[tagEnd] == L'>' ? tagEnd + 1 : tagEnd;
            const bool lineTag = !closing && (tag == Tag::Br || tag == Tag::P) && !SingleLine();
            // After a line tag, whitespace is swallowed so the next line does not begin with a
            // space. After other tags it is swallowed only when space came before, so "a <b> c"
            // keeps one gap, not two.
            if (lineTag || spaceBefore) {
                while (next < n && IsMarkupSpace(s[next]))
                    ++next;
            }
            if (lineTag)
                spaceBefore = false;
            return next;
        }
    }
    if (closing) // an unknown closing tag is dropped
        return nameEnd < n && s[nameEnd] == L'>' ? nameEnd + 1 : nameEnd;
    // An opening '<' with an unknown name becomes a word up to the next whitespace or '<': "<3
    // you" draws "<3" and then "you".
    size_t wordEnd = at + 1;
    while (wordEnd < n && !IsMarkupSpace(s[wordEnd]) && s[wordEnd] != L'<')
        ++wordEnd;
    Word(std::wstring_view(s).substr(at, wordEnd - at), spaceBefore);
    spaceBefore = false;
    return wordEnd;
}

void HtmlLayout::Run(const std::wstring& s)
{
    SIZE first{};
    ::GetTextExtentPoint32W(m_dc, s.c_str(), static_cast<int>(std::min<size_t>(s.size(), 2)), &first);
    // The line height is that of the first two characters, at most, in the DC's starting font, and
    // it holds for the whole call; style fonts do not change it. If it is not positive, the font's
    // tmHeight is used.
    m_lineHeight = first.cy;
    if (m_lineHeight <= 0) {
        TEXTMETRICW tm{};
        ::GetTextMetricsW(m_dc, &tm);
        m_lineHeight = tm.tmHeight;
    }
    const size_t n = s.size();
    bool spaceBefore = false;
    for (size_t i = 0; i < n;) {
        if (IsMarkupSpace(s[i])) {
            while (i < n && IsMarkupSpace(s[i]))
                ++i;
            spaceBefore = true;
        } else if (s[i] == L'<') {
            i = ReadTag(s, i, spaceBefore);
        } else {
            size_t end = i;
            while (end < n && !IsMarkupSpace(s[end]) && s[end] != L'<')
                ++end;
            Word(std::wstring_view(s).substr(i, end - i), spaceBefore);
            spaceBefore = false;
            i = end;
        }
    }
}

} // namespace

int DrawHtmlText(HDC dc, const wchar_t* text, int length, RECT* rect, UINT format)
{
    // A null dc or null text draws nothing and returns 0.
    if (!dc || !text)
        return 0;
    const size_t size = length < 0 ? wcslen(text) : static_cast<size_t>(length);
    // The layout reads only DT_CALCRECT, DT_SINGLELINE and DT_WORDBREAK, and it always lays out
    // from the left, so the alignment and tab flags are cleared.
    format = (format & ~(DT_CENTER | DT_RIGHT | DT_TABSTOP)) | DT_NOPREFIX;

    int left = 0, top = 0, width = 0;
    if (rect) {
        left = rect->left;
        top = rect->top;
        width = rect->right - rect->left;
    } else {
        POINT at{};
        ::GetCurrentPositionEx(dc, &at);
        left = at.x;
        top = at.y;
        // Without a rect, the text may run from the current position to the device's horizontal
        // resolution.
        width = ::GetDeviceCaps(dc, HORZRES) - at.x;
    }

    // SaveDC also records the text colour, which font tags change, so RestoreDC puts it back.
    const int saved = ::SaveDC(dc);
    int y = 0;
    {
        // The layout owns the style fonts; the DC lets go of them first.
        HtmlLayout layout(dc, format, left, top, width);
        layout.Run(WorkingCopy(std::wstring_view(text, size)));
        ::RestoreDC(dc, saved);
        y = layout.Y();
        if ((format & DT_CALCRECT) && rect) {
            rect->right = left + layout.MaxX();
            rect->bottom = top + layout.Y() + layout.LineHeight();
        }
    }
    return y;
}
