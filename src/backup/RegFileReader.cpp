/*
 * Parses the UTF-16 text of a registry export into an ordered list of records and refuses any line
 * outside the accepted forms. Lines yields successive lines without their line endings and counts
 * them. Parse classifies each non-empty line as a key header, key deletion, value or value
 * deletion. ParseHexValue pulls continuation lines from the same Lines object, so a record keeps
 * its starting line while an error inside a continuation reports the current line. Every refusal
 * throws through Refuse with the line number.
 */
#include "backup/RegFileReader.h"
#include "backup/RegFile.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "base/LoggingExceptions.h"
#include <cwctype>

namespace {

class Lines {
public:
    explicit Lines(std::wstring_view text) : m_text(text) {}

    // The next line without its CR LF; false at the end of the text.
    bool Next(std::wstring_view& line)
    {
        // A final line without a line feed is still returned. Text ending in a line feed yields no
        // extra empty line, because m_pos then reaches the end.
        if (m_pos >= m_text.size())
            return false;
        size_t end = m_text.find(L'\n', m_pos);
        size_t stop = end == std::wstring_view::npos ? m_text.size() : end;
        line = m_text.substr(m_pos, stop - m_pos);
        if (!line.empty() && line.back() == L'\r')
            line.remove_suffix(1);
        m_pos = end == std::wstring_view::npos ? m_text.size() : end + 1;
        // The count starts at 0, so the first line returned is numbered 1.
        ++m_number;
        return true;
    }
    size_t Number() const noexcept { return m_number; }

private:
    std::wstring_view m_text;
    size_t m_pos = 0;
    size_t m_number = 0;
};

[[noreturn]] void Refuse(size_t line, const wchar_t* what)
{
    throw CMessageException(FormatText(L"line %u: %ls", unsigned(line), what));
}

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// `"name"` with \\ and \" escapes, or `@`; pos ends after it.
std::wstring ParseName(std::wstring_view line, size_t& pos, size_t number)
{
    // The caller has checked that the line starts with '@' or a quote. '@' is the default value,
    // which has an empty name.
    if (line[0] == L'@') {
        pos = 1;
        return {};
    }
    std::wstring name;
    // The scan starts at 1, past the opening quote. For `"a\"b"=`, the name becomes a"b and pos is
    // left on the '='.
    for (pos = 1; pos < line.size(); ++pos) {
        wchar_t c = line[pos];
        if (c == L'"') {
            ++pos;
            return name;
        }
        if (c == L'\\') {
            if (++pos >= line.size() || (line[pos] != L'\\' && line[pos] != L'"'))
                Refuse(number, L"unknown escape in a value name");
            c = line[pos];
        }
        name += c;
    }
    Refuse(number, L"value name without its closing quote");
}

// "hex(t):" then comma-separated byte pairs; a line ending in a backslash
// continues on the next.
void ParseHexValue(std::wstring_view rest, Lines& lines, RegFileRecord& record)
{
    if (rest.substr(0, 4) != L"hex(")
        Refuse(record.line, L"value not in hex(n) form");
    size_t close = rest.find(L')');
    // The closing parenthesis must come after 1 to 8 hex digits (close between 5 and 12) and be
    // followed by a colon, so the type fits a ULONG.
    if (close == std::wstring_view::npos || close == 4 || close > 12 || rest.substr(close, 2) != L"):")
        Refuse(record.line, L"bad value type");
    ULONG type = 0;
    for (size_t i = 4; i < close; ++i) {
        int d = HexDigit(rest[i]);
        if (d < 0)
            Refuse(record.line, L"bad value type");
        // Digits accumulate four bits at a time: "hex(7):" gives type 7, and "hex(1b):" gives 0x1b
        // = 27.
        type = type << 4 | static_cast<ULONG>(d);
    }
    record.type = type;
    std::wstring_view data = rest.substr(close + 2);
    for (;;) {
        // A trailing backslash marks a continuation. It is removed before the bytes on this line
        // are parsed.
        bool more = !data.empty() && data.back() == L'\\';
        if (more)
            data.remove_suffix(1);
        size_t i = 0;
        while (i < data.size()) {
            while (i < data.size() && (data[i] == L' ' || data[i] == L'\t'))
                ++i;
            if (i == data.size())
                break;
            // A byte needs two characters; a lone last digit fails through hi = -1.
            int hi = i + 1 < data.size() ? HexDigit(data[i]) : -1;
            int lo = hi >= 0 ? HexDigit(data[i + 1]) : -1;
            if (lo < 0)
                Refuse(lines.Number(), L"bad hexadecimal byte");
            record.data.push_back(static_cast<BYTE>(hi << 4 | lo));
            i += 2;
            while (i < data.size() && (data[i] == L' ' || data[i] == L'\t'))
                ++i;
            // A comma after the last byte of a line is accepted, as in "41,00,\" before a
            // continuation.
            if (i < data.size() && data[i] == L',')
                ++i;
            else if (i < data.size())
                Refuse(lines.Number(), L"bytes not separated by commas");
        }
        if (!more)
            return;
        // The continuation line replaces data with its CR already stripped, and the same loop
        // parses it.
        if (!lines.Next(data))
            Refuse(lines.Number(), L"file ends inside a value");
    }
}

} // namespace

std::vector<RegFileRecord> CRegFileReader::Parse(std::wstring_view text)
{
    // The byte-order mark is optional here; only ReadFile requires it.
    if (!text.empty() && text.front() == L'\xFEFF')
        text.remove_prefix(1);
    Lines lines(text);
    std::wstring_view line;
    if (!lines.Next(line) || line != RegFileText::kHeaderLine)
        Refuse(1, L"not a registry export file");
    std::vector<RegFileRecord> records;
    std::wstring currentKey;
    while (lines.Next(line)) {
        if (line.empty())
            continue;
        RegFileRecord record;
        record.line = lines.Number();
        // "[-X]" is a deletion of X and "[X]" a header; "[]" and "[-]" leave an empty path and are
        // refused.
        if (line.front() == L'[') {
            if (line.size() < 2 || line.back() != L']')
                Refuse(record.line, L"key line without its closing bracket");
            bool deletion = line[1] == L'-';
            record.kind = deletion ? RegFileRecord::KeyDeletion : RegFileRecord::KeyHeader;
            record.keyPath = line.substr(deletion ? 2 : 1, line.size() - (deletion ? 3 : 2));
            if (record.keyPath.empty())
                Refuse(record.line, L"empty key path");
            // After a key deletion there is no current key, so a value that follows it is refused
            // until the next header.
            currentKey = deletion ? std::wstring() : record.keyPath;
        } else if (line.front() == L'@' || line.front() == L'"') {
            if (currentKey.empty())
                Refuse(record.line, L"value without a key");
            size_t pos = 0;
            record.name = ParseName(line, pos, record.line);
            record.keyPath = currentKey;
            if (pos >= line.size() || line[pos] != L'=')
                Refuse(record.line, L"value name without '='");
            std::wstring_view rest = line.substr(pos + 1);
            if (rest == L"-")
                record.kind = RegFileRecord::ValueDeletion;
            else {
                record.kind = RegFileRecord::Value;
                ParseHexValue(rest, lines, record);
            }
        } else {
            // Any other line start, such as a leading space or a ';' comment, is refused.
            Refuse(record.line, L"unexpected text");
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<RegFileRecord> CRegFileReader::ReadFile(const std::wstring& path)
{
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32);
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size))
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32);
    // The limit keeps the byte count within the DWORD passed to ReadFile. An odd byte count cannot
    // be UTF-16.
    if (size.QuadPart > 0x7FFFFFF0 || size.QuadPart % 2 != 0)
        throw CMessageException(L"not a UTF-16 registry export file");
    std::wstring text(static_cast<size_t>(size.QuadPart / 2), L'\0');
    DWORD read = 0;
    // The bytes are read straight into the wide string, which holds size / 2 two-byte characters.
    if (!::ReadFile(file.get(), text.data(), static_cast<DWORD>(size.QuadPart), &read, nullptr))
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32);
    // A short read is reported as a read fault rather than parsed as partial text.
    if (read != size.QuadPart)
        throw CErrorCodeException(ERROR_READ_FAULT, ERRKIND_WIN32);
    if (text.empty() || text.front() != L'\xFEFF')
        throw CMessageException(L"not a UTF-16 registry export file");
    return Parse(text);
}
