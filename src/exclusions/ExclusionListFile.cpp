/*
 * Reads and writes exclusion list files. ParseExclusionListFile decodes UTF-16LE (with byte-order
 * mark) or UTF-8, splits the text into lines and takes them in pairs: a category selector, then
 * the lowered entry text. In built-in files, selector 0 can instead send the text to the k, m or v
 * lists according to the selector's first letter. FormatUserExclusionListFile writes entries in
 * the same two-line layout, and FailedEntryHash gives a 32-bit hash of an entry's text.
 */
#include "exclusions/ExclusionListFile.h"
#include "base/Text.h"
#include "config/ProblemCategories.h"
#include <cerrno>
#include <cstring>
#include <cwchar>

namespace {

std::wstring DecodeText(std::string_view bytes)
{
    // After the byte-order mark the bytes are copied straight into wide characters; an odd
    // trailing byte is dropped.
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        bytes.remove_prefix(2);
        std::wstring wide(bytes.size() / 2, L'\0');
        std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(wchar_t));
        return wide;
    }
    // Without the UTF-16 mark, the text is UTF-8, with an optional mark removed.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    return FromUtf8(bytes);
}

// The file's lines as a text-mode reader sees them.
std::vector<std::wstring> Lines(std::wstring_view text)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        // Splits only at line feeds, and no empty line follows a final one: "a\n\nb\n" gives "a",
        // "", "b".
        size_t end = text.find(L'\n', start);
        size_t stop = end == std::wstring_view::npos ? text.size() : end;
        lines.emplace_back(text.substr(start, stop - start));
        start = stop + 1;
    }
    return lines;
}

// A leading-digits conversion: optional sign, then digits; no digits is 0.
long ReadSelector(const std::wstring& text)
{
    errno = 0;
    long value = std::wcstol(text.c_str(), nullptr, 10);
    // An out-of-range value becomes -1, which the caller rejects like any negative category.
    return errno == ERANGE ? -1 : value;
}

} // namespace

std::wstring LowerAsciiLetters(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t& c : out)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return out;
}

void ParseExclusionListFile(std::string_view bytes, bool builtin, ExclusionListFileContent& into)
{
    std::vector<std::wstring> lines = Lines(DecodeText(bytes));
    // A selector without a following line ends the file.
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        std::wstring selector = Trim(lines[i]);
        std::wstring text = LowerAsciiLetters(Trim(lines[i + 1]));
        // A selector such as "K" has no digits and reads as 0, which is how letter selectors reach
        // the switch below.
        long category = ReadSelector(selector);
        if (category < 0 || category >= kProblemCategoryCount)
            continue;
        // Outside built-in files a letter selector stays category 0: "k" goes into entries.
        if (category == 0 && builtin) {
            wchar_t first = selector.empty() ? L'\0' : selector[0];
            switch (first) {
            case L'0':
                break;
            case L'K':
            case L'k':
                into.k.push_back(std::move(text));
                continue;
            case L'M':
            case L'm':
                into.m.push_back(std::move(text));
                continue;
            case L'V':
            case L'v':
                into.v.push_back(std::move(text));
                continue;
            default:
                // In a built-in file, a 0 selector starting with anything other than '0' or a
                // known letter is dropped.
                continue;
            }
        }
        into.entries.push_back(ExclusionEntry{static_cast<int>(category), std::move(text)});
    }
}

std::string FormatUserExclusionListFile(const std::vector<ExclusionEntry>& entries)
{
    // A UTF-8 byte-order mark comes first, then each entry as a category line and a text line,
    // each ending in CRLF.
    std::string out = "\xEF\xBB\xBF";
    for (const ExclusionEntry& e : entries)
        out += std::to_string(e.category) + "\r\n" + ToUtf8(e.text) + "\r\n";
    return out;
}

int32_t FailedEntryHash(std::wstring_view text)
{
    uint32_t hash = 0;
    for (wchar_t c : text)
        hash = hash * 33 + static_cast<uint16_t>(c);
    return static_cast<int32_t>(hash);
}
