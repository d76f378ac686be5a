/*
 * Escapes UTF-16 text into JSON string literals encoded in UTF-8, and builds compact JSON
 * documents with CJsonWriter. Each method that writes a value first calls BeforeValue, which puts
 * a comma before every value except the first in its container and except a value right after Key.
 * m_hasItems holds one flag per open object or array: each Begin pushes a flag and each End pops
 * it. Begin and End calls must therefore be balanced, and a value must follow each Key.
 */
#include "cli/JsonWriter.h"
#include <cstdio>

namespace {

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendEscape(std::string& out, unsigned unit)
{
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", unit);
    out += escape;
}

void AppendUtf8(std::string& out, char32_t c)
{
    // UTF-8 uses one byte below 0x80, two below 0x800, three below 0x10000 and four above; for
    // example, U+00E9 becomes C3 A9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

void AppendJsonString(std::string& out, std::wstring_view text)
{
    out += '"';
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        switch (c) {
        // The short escapes come first, and continue skips the checks below.
        case L'"': out += "\\\""; continue;
        case L'\\': out += "\\\\"; continue;
        case L'\b': out += "\\b"; continue;
        case L'\f': out += "\\f"; continue;
        case L'\n': out += "\\n"; continue;
        case L'\r': out += "\\r"; continue;
        case L'\t': out += "\\t"; continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029) {
            // Control characters must be escaped; DEL and the two Unicode line
            // separators are escaped too, for tools that print or embed the text.
            AppendEscape(out, c);
        } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // A pair combines into one code point, which is written as four UTF-8 bytes; for
            // example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. ++i skips the low
            // half.
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            AppendEscape(out, c);
        } else {
            AppendUtf8(out, c);
        }
    }
    out += '"';
}

std::string JsonString(std::wstring_view text)
{
    std::string out;
    AppendJsonString(out, text);
    return out;
}

void CJsonWriter::BeforeValue()
{
    // A value right after a key belongs to that key, so it gets no comma.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // A value outside any container, the top-level one, gets no comma.
    if (!m_hasItems.empty()) {
        if (m_hasItems.back())
            m_out += ',';
        m_hasItems.back() = true;
    }
}

CJsonWriter& CJsonWriter::BeginObject()
{
    BeforeValue();
    m_out += '{';
    m_hasItems.push_back(false);
    return *this;
}

CJsonWriter& CJsonWriter::EndObject()
{
    m_hasItems.pop_back();
    m_out += '}';
    return *this;
}

CJsonWriter& CJsonWriter::BeginArray()
{
    BeforeValue();
    m_out += '[';
    m_hasItems.push_back(false);
    return *this;
}

CJsonWriter& CJsonWriter::EndArray()
{
    m_hasItems.pop_back();
    m_out += ']';
    return *this;
}

CJsonWriter& CJsonWriter::Key(std::string_view name)
{
    BeforeValue();
    m_out += '"';
    // The name is copied without escaping, so it must not contain characters that need escaping.
    m_out += name;
    m_out += "\":";
    m_afterKey = true;
    return *this;
}

CJsonWriter& CJsonWriter::String(std::wstring_view text)
{
    BeforeValue();
    AppendJsonString(m_out, text);
    return *this;
}

CJsonWriter& CJsonWriter::Number(int64_t value)
{
    BeforeValue();
    m_out += std::to_string(value);
    return *this;
}

CJsonWriter& CJsonWriter::Bool(bool value)
{
    BeforeValue();
    m_out += value ? "true" : "false";
    return *this;
}

CJsonWriter& CJsonWriter::Null()
{
    BeforeValue();
    m_out += "null";
    return *this;
}
