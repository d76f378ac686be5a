#pragma once
// The markup of label texts (warnings, tips, descriptions): BR, B, BIG,
// FONT COLOR (the sixteen HTML 3.2 names or #RRGGBB), A HREF and their
// closing tags, in any case. Other tags are dropped and their text kept;
// &lt; &gt; &amp; &quot; are decoded. Laid out in words wrapped at spaces.
#include "base/Unique.h"
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct XHtmlWord {
    std::wstring Text;
    bool Bold = false;
    bool Big = false;
    std::optional<COLORREF> Colour; // none: the control's text colour (links: blue)
    int Link = -1;                   // index into XHtmlDocument::Links
    bool SpaceBefore = false;
    int BreaksBefore = 0;            // BRs between the previous word and this one
};

struct XHtmlDocument {
    std::vector<XHtmlWord> Words;
    std::vector<std::wstring> Links; // the href of each link, in order
};

XHtmlDocument ParseXHtml(std::wstring_view markup);
// "Red", "navy", "#00FF00"...; none for anything else.
std::optional<COLORREF> ParseXHtmlColour(std::wstring_view value);

// What a link's target may do: only web pages are opened (tips are
// downloaded), "GOTO:" plus a page key is handed to the owner, and anything
// else (file:, paths, script, other schemes) is refused.
enum class XHtmlLinkAction { Open, Goto, Refuse };
XHtmlLinkAction ClassifyXHtmlLink(std::wstring_view href, std::wstring* gotoKey = nullptr);

struct XHtmlFontTraits {
    using Handle = HFONT;
    static Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ::DeleteObject(h); }
};

// The font variants of one base font: bold, big and underlined (links).
class XHtmlFonts {
public:
    explicit XHtmlFonts(HFONT base = nullptr) { Reset(base); }
    void Reset(HFONT base);
    HFONT Get(bool bold, bool big, bool underline);

private:
    LOGFONTW m_base{};
    std::array<Unique<XHtmlFontTraits>, 8> m_fonts;
};

struct XHtmlPlacedWord {
    size_t Word = 0; // index into XHtmlDocument::Words
    RECT Box{};
};

struct XHtmlLayout {
    std::vector<XHtmlPlacedWord> Placed;
    std::vector<std::vector<RECT>> LinkAreas; // per link: one rectangle per line it covers
    SIZE Size{};
};

// Places the words in lines no wider than width (a longer word overflows),
// aligned on a common baseline per line, from (0, 0).
XHtmlLayout LayoutXHtml(HDC dc, const XHtmlDocument& document, XHtmlFonts& fonts, int width);
