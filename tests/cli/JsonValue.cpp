/*
 * Parses one JSON text into a JsonValue tree by recursive descent over a string_view, keeping a
 * single byte offset that every helper moves forward. Document reads one value and then allows
 * only whitespace after it. Value looks at the first non-space character and branches to objects,
 * arrays, strings, literals or numbers. StringBody, with Utf8 and Hex4, decodes strings into
 * UTF-16 units. Any fault throws std::runtime_error carrying the offset where reading stopped.
 */
#include "JsonValue.h"
#include <cstdlib>

namespace {

class Reader {
public:
    // The Reader keeps a view and no copy, so the text must outlive it; ParseJson uses the Reader
    // within one expression.
    explicit Reader(std::string_view text) : m_text(text) {}

    JsonValue Document()
    {
        JsonValue value = Value();
        SkipSpace();
        // Trailing whitespace is allowed, so "1 \n" parses. "1 2" fails here at offset 2: Value
        // stops at 1 and SkipSpace moves on to 2.
        if (m_at != m_text.size())
            Fail("text after the value");
        return value;
    }

private:
    [[noreturn]] void Fail(const char* what) const
    {
        throw std::runtime_error(std::string("invalid JSON at offset ") + std::to_string(m_at) + ": " + what);
    }

    void SkipSpace()
    {
        while (m_at < m_text.size() &&
               (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            ++m_at;
    }

    // Skips whitespace before looking, so every caller sees the next significant character; it
    // never consumes that character.
    char Peek()
    {
        SkipSpace();
        if (m_at >= m_text.size())
            Fail("unexpected end");
        return m_text[m_at];
    }

    void Expect(char c)
    {
        if (Peek() != c)
            Fail("unexpected character");
        ++m_at;
    }

    // Compares at the current offset without skipping space; callers reach it only after Peek has
    // already skipped it. substr clamps at the end, so a short tail simply fails to match.
    bool Literal(std::string_view word)
    {
        if (m_text.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    JsonValue Value()
    {
        JsonValue v;
        const char c = Peek();
        if (c == '{') {
            v.kind = JsonValue::Object;
            ++m_at;
            if (Peek() == '}') {
                ++m_at;
                return v;
            }
            for (;;) {
                if (Peek() != '"')
                    Fail("member name expected");
                std::wstring wideKey = StringBody();
                // Each UTF-16 unit is narrowed to one char, so an ASCII name keeps its spelling in
                // the std::string key.
                std::string key(wideKey.begin(), wideKey.end());
                Expect(':');
                // emplace leaves the first entry in place and reports false for a repeated name,
                // which becomes an error instead of an overwrite.
                if (!v.members.emplace(key, Value()).second)
                    Fail("duplicate member");
                if (Peek() == ',') {
                    ++m_at;
                    continue;
                }
                // Anything other than ',' or '}' after a member fails here, such as a second
                // member without a comma.
                Expect('}');
                return v;
            }
        }
        if (c == '[') {
            v.kind = JsonValue::Array;
            ++m_at;
            if (Peek() == ']') {
                ++m_at;
                return v;
            }
            for (;;) {
                v.items.push_back(Value());
                if (Peek() == ',') {
                    ++m_at;
                    continue;
                }
                Expect(']');
                return v;
            }
        }
        if (c == '"') {
            v.kind = JsonValue::String;
            v.string = StringBody();
            return v;
        }
        // Literal advances only on a match, so "false" is tried at the same offset after "true"
        // fails.
        if (Literal("true") || Literal("false")) {
            v.kind = JsonValue::Bool;
            // Both words end in 'e', so the letter before it decides: "true" has 'u', "false" has
            // 's'.
            v.boolean = m_text[m_at - 1] == 'e' && m_text[m_at - 2] == 'u';
            return v;
        }
        // A default JsonValue is already Null, so nothing needs setting.
        if (Literal("null"))
            return v;
        // Anything else goes to NumberValue, including a stray letter, which fails there as "bad
        // number" because no digit follows.
        return NumberValue();
    }

    JsonValue NumberValue()
    {
        const size_t start = m_at;
        if (m_at < m_text.size() && m_text[m_at] == '-')
            ++m_at;
        auto digits = [&] {
            size_t from = m_at;
            while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
                ++m_at;
            return m_at - from;
        };
        const size_t intStart = m_at;
        // The integer part needs at least one digit and may start with 0 only when 0 is its only
        // digit: "0" and "-0.5" pass, "01" fails. m_text[intStart] is read only after digits()
        // found one, so it is in range.
        if (digits() == 0 || (m_text[intStart] == '0' && m_at - intStart > 1))
            Fail("bad number");
        if (m_at < m_text.size() && m_text[m_at] == '.') {
            ++m_at;
            if (digits() == 0)
                Fail("bad fraction");
        }
        if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
            ++m_at;
            if (m_at < m_text.size() && (m_text[m_at] == '+' || m_text[m_at] == '-'))
                ++m_at;
            if (digits() == 0)
                Fail("bad exponent");
        }
        JsonValue v;
        v.kind = JsonValue::Number;
        // The checks above fix the span, so strtod converts exactly the consumed characters; the
        // std::string copy gives it a terminated string.
        v.number = std::strtod(std::string(m_text.substr(start, m_at - start)).c_str(), nullptr);
        return v;
    }

    // Reads four hex digits in either case, most significant first: "00e9" gives 0xE9.
    unsigned Hex4()
    {
        if (m_at + 4 > m_text.size())
            Fail("short \\u escape");
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = m_text[m_at++];
            value <<= 4;
            if (h >= '0' && h <= '9')
                value |= h - '0';
            else if (h >= 'a' && h <= 'f')
                value |= h - 'a' + 10;
            else if (h >= 'A' && h <= 'F')
                value |= h - 'A' + 10;
            else
                Fail("bad \\u escape");
        }
        return value;
    }

    // One UTF-8 sequence, strictly (no overlong forms, no surrogates).
    void Utf8(std::wstring& out)
    {
        const auto b0 = static_cast<unsigned char>(m_text[m_at++]);
        // The lead byte fixes how many continuation bytes follow: 0xC2..0xDF one, 0xE0..0xEF two,
        // 0xF0..0xF4 three. Continuation bytes and the overlong leads 0xC0 and 0xC1 give -1.
        int more = b0 >= 0xF0 && b0 <= 0xF4 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC2 && b0 <= 0xDF ? 1 : -1;
        if (more < 0)
            Fail("invalid UTF-8 lead byte");
        // 0x3F >> more keeps the lead's payload bits, five for a two-byte form. For C3 A9: c =
        // 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        char32_t c = b0 & (0x3F >> more);
        for (int i = 0; i < more; ++i) {
            if (m_at >= m_text.size() || (static_cast<unsigned char>(m_text[m_at]) & 0xC0) != 0x80)
                Fail("invalid UTF-8 continuation");
            c = (c << 6) | (static_cast<unsigned char>(m_text[m_at++]) & 0x3F);
        }
        // Refuses overlong three- and four-byte forms, values past 0x10FFFF and encoded
        // surrogates. Two-byte overlongs never get here because their leads were already rejected.
        if ((more == 2 && c < 0x800) || (more == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
            Fail("invalid UTF-8 value");
        // Code points above the BMP become a surrogate pair. For U+1F600, c - 0x10000 = 0xF600, so
        // the units are 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (c >= 0x10000) {
            out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(c);
        }
    }

    std::wstring StringBody()
    {
        Expect('"');
        std::wstring out;
        for (;;) {
            if (m_at >= m_text.size())
                Fail("unterminated string");
            const auto c = static_cast<unsigned char>(m_text[m_at]);
            if (c == '"') {
                ++m_at;
                return out;
            }
            // JSON requires bytes below 0x20 to be escaped, so a raw tab or newline inside quotes
            // is an error.
            if (c < 0x20)
                Fail("raw control character in a string");
            if (c >= 0x80) {
                Utf8(out);
                continue;
            }
            ++m_at;
            if (c != '\\') {
                out += static_cast<wchar_t>(c);
                continue;
            }
            if (m_at >= m_text.size())
                Fail("unterminated escape");
            switch (m_text[m_at++]) {
            case '"': out += L'"'; break;
            case '\\': out += L'\\'; break;
            case '/': out += L'/'; break;
            case 'b': out += L'\b'; break;
            case 'f': out += L'\f'; break;
            case 'n': out += L'\n'; break;
            case 'r': out += L'\r'; break;
            case 't': out += L'\t'; break;
            case 'u': out += static_cast<wchar_t>(Hex4()); break;
            default: Fail("bad escape");
            }
        }
    }

    std::string_view m_text;
    // Offset of the next unread byte; it only moves forward.
    size_t m_at = 0;
};

} // namespace

JsonValue ParseJson(std::string_view text)
{
    return Reader(text).Document();
}
