/*
 * Checks a whole document before the XML reader sees it. UTF-16 is recognized by a byte order mark
 * or by a '<' paired with a zero byte; anything else must be valid UTF-8, sequence by sequence.
 * Every character, reduced to itself when ASCII or to 0x80 otherwise, goes to a CMarkupTracker.
 * That tracker is a state machine taking one character at a time: it counts open elements and
 * notes whether any start tag has closed. The document passes only when it ends in content, with
 * at least one element seen and none left open.
 */
#include "resources/XmlInputCheck.h"
#include "resources/XmlLiteReader.h"
#include <string>

namespace {

// Follows markup far enough to know whether the document is complete:
// element nesting, tags with quoted attribute values, comments, CDATA,
// processing instructions and declarations. Characters outside ASCII are
// passed as 0x80 (they never take part in markup).
class CMarkupTracker {
public:
    // A start tag adds one to the depth at its '>' unless the last character outside quotes was
    // '/', so "<a>" opens an element while "<a/>" leaves the depth as it was. An end tag lowers
    // the depth at its '>', never below zero.
    void Put(char32_t c)
    {
        switch (m_state) {
        case Content:
            if (c == '<')
                m_state = Lt;
            break;
        case Lt:
            // The character after '<' chooses the kind of markup. It also seeds m_last so that in
            // "<a>", where the name's only character is eaten here, the '>' does not see a '/'
            // left over from an earlier "<b/>".
            m_state = c == '/' ? EndTag : c == '!' ? Bang : c == '?' ? Pi : StartTag;
            m_bang.clear();
            m_last = c;
            break;
        case StartTag:
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = Quoted;
            } else if (c == '>') {
                m_rootSeen = true;
                if (m_last != '/')
                    ++m_depth;
                m_state = Content;
            } else {
                m_last = c;
            }
            break;
        case Quoted:
            if (c == m_quote) {
                m_state = StartTag;
                // Setting m_last to the quote keeps a '/' inside a value, as in href="x/", from
                // making the tag count as self-closing.
                m_last = c;
            }
            break;
        case EndTag:
            if (c == '>') {
                if (m_depth > 0)
                    --m_depth;
                m_state = Content;
            }
            break;
        case Bang:
            // Collects what follows "<!" to match "--" or "[CDATA["; a non-ASCII character becomes
            // '?' so it can match neither.
            m_bang.push_back(static_cast<char>(c < 0x80 ? c : '?'));
            if (m_bang == "--")
                Enter(Comment);
            else if (m_bang == "[CDATA[")
                Enter(CData);
            else if (std::string_view("--").substr(0, m_bang.size()) != m_bang &&
                     std::string_view("[CDATA[").substr(0, m_bang.size()) != m_bang) {
                // Once the prefix can match neither, the markup is a declaration. The same
                // character is fed again in the new state so that a '[' or '>' it holds is
                // counted; for example "<!>" closes at once.
                Enter(Declaration);   // "<!DOCTYPE ..." and the like
                Put(c);
            }
            break;
        case Comment:
            // Enter reset the previous characters, so the dashes that opened the comment do not
            // count: "<!-->" stays open and needs a later "-->".
            Close(c == '>' && m_prev1 == '-' && m_prev2 == '-', c);
            break;
        case CData:
            Close(c == '>' && m_prev1 == ']' && m_prev2 == ']', c);
            break;
        case Pi:
            Close(c == '>' && m_prev1 == '?', c);
            break;
        case Declaration:
            if (c == '[')
                ++m_brackets;
            else if (c == ']' && m_brackets > 0)
                --m_brackets;
            // Only a '>' outside square brackets ends a declaration, so "<!DOCTYPE r [<!ENTITY e
            // 'x'>]>" stays open until its final '>'.
            Close(c == '>' && m_brackets == 0, c);
            break;
        }
    }
    bool Complete() const noexcept { return m_state == Content && m_rootSeen && m_depth == 0; }

private:
    enum State { Content, Lt, StartTag, Quoted, EndTag, Bang, Comment, CData, Pi, Declaration };

    void Enter(State state)
    {
        m_state = state;
        m_prev1 = m_prev2 = 0;
        m_brackets = 0;
    }
    void Close(bool end, char32_t c)
    {
        if (end) {
            m_state = Content;
            return;
        }
        m_prev2 = m_prev1;
        m_prev1 = c;
    }

    State m_state = Content;
    std::string m_bang;
    char32_t m_quote = 0, m_last = 0, m_prev1 = 0, m_prev2 = 0;
    size_t m_depth = 0;
    int m_brackets = 0;
    bool m_rootSeen = false;
};

// Length of the UTF-8 sequence at p (0 when it is not valid UTF-8).
size_t Utf8Length(const unsigned char* p, size_t left)
{
    unsigned char b = p[0];
    size_t n;
    // Lead bytes C0, C1 and F5 and above fall to the final else. E0 and F0 raise the lowest
    // allowed second byte and ED and F4 lower the highest, so E0 80 80 (overlong) is refused
    // because its second byte is below A0.
    unsigned char lo = 0x80, hi = 0xBF;   // bounds of the second byte
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF)
        n = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0)
            lo = 0xA0;
        if (b == 0xED)
            hi = 0x9F;   // no encoded surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0)
            lo = 0x90;
        if (b == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the input is invalid too.
    if (left < n || p[1] < lo || p[1] > hi)
        return 0;
    for (size_t i = 2; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    }
    return n;
}

} // namespace

HRESULT CheckXmlInput(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t size = bytes.size();
    CMarkupTracker tracker;

    // FF FE or "<" then a zero byte means little-endian; FE FF or a zero byte then "<" means
    // big-endian.
    bool le = (size >= 2 && p[0] == 0xFF && p[1] == 0xFE) || (size >= 2 && p[0] == '<' && p[1] == 0);
    bool be = (size >= 2 && p[0] == 0xFE && p[1] == 0xFF) || (size >= 2 && p[0] == 0 && p[1] == '<');
    if (le || be) {
        // A byte order mark is skipped only when present, and the loop bound drops an odd trailing
        // byte.
        size_t start = (p[0] == 0xFF || p[0] == 0xFE) ? 2 : 0;
        for (size_t i = start; i + 1 < size; i += 2) {
            char32_t unit = le ? (p[i] | (p[i + 1] << 8)) : ((p[i] << 8) | p[i + 1]);
            // UTF-16 code units are not validated; every non-ASCII unit, surrogates included, is
            // passed as 0x80.
            tracker.Put(unit < 0x80 ? unit : 0x80);
        }
        return tracker.Complete() ? S_OK : static_cast<HRESULT>(MX_E_INPUTEND);
    }

    // A UTF-8 byte order mark is skipped.
    size_t i = (size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) ? 3 : 0;
    while (i < size) {
        size_t n = Utf8Length(p + i, size - i);
        // The first invalid sequence refuses the document with MX_E_ENCODING, whatever the markup
        // state.
        if (n == 0)
            return static_cast<HRESULT>(MX_E_ENCODING);
        tracker.Put(n == 1 ? p[i] : 0x80);
        i += n;
    }
    return tracker.Complete() ? S_OK : static_cast<HRESULT>(MX_E_INPUTEND);
}
