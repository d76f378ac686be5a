/*
 * Wide-string helpers over the C runtime and Win32 text calls. Both UTF-8 narrowing functions go
 * through Narrow, which sizes the result with one WideCharToMultiByte call and fills it with a
 * second. JoinArguments quotes each item through QuoteArgument.
 */
#include "base/Text.h"
#include "base/Windows.h"
#include <cstdarg>
#include <cwchar>

std::wstring Hex32(unsigned long value)
{
    wchar_t buffer[16];
    // At most eleven characters are needed: 0x, eight digits and the terminator, since unsigned
    // long is 32 bits on Windows.
    std::swprintf(buffer, 16, L"0x%08lX", value);
    return buffer;
}

std::wstring FormatText(const wchar_t* format, ...)
{
    std::wstring out(128, L'\0');
    for (;;) {
        va_list args;
        va_start(args, format);
        // The size includes the slot after the last character, so exactly out.size() characters
        // fit. A 300-character text fails at 128 and 256, fits at 512, and is then cut to 300.
        int n = std::vswprintf(out.data(), out.size() + 1, format, args);
        va_end(args);
        if (n >= 0 && static_cast<size_t>(n) <= out.size()) {
            out.resize(static_cast<size_t>(n));
            return out;
        }
        // vswprintf reports -1 when the text does not fit: grow and retry.
        if (out.size() > (1u << 26))
            return {};
        // Past 2^26 characters an empty string is returned; any negative result counts as too
        // small, so other formatting failures end there too.
        out.resize(out.size() * 2);
    }
}

namespace {

std::string Narrow(std::wstring_view text, DWORD flags, bool& ok)
{
    ok = true;
    if (text.empty())
        return {};
    int n = ::WideCharToMultiByte(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                  nullptr, nullptr);
    // 0 means the conversion failed, for instance on a lone surrogate under WC_ERR_INVALID_CHARS.
    if (n <= 0) {
        ok = false;
        return {};
    }
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                          nullptr);
    return out;
}

} // namespace

std::string ToUtf8(std::wstring_view text)
{
    bool ok;
    return Narrow(text, 0, ok);
}

bool ToUtf8Strict(std::wstring_view text, std::string& out)
{
    bool ok;
    out = Narrow(text, WC_ERR_INVALID_CHARS, ok);
    return ok;
}

std::wstring FromUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // A failed conversion also yields an empty string, so callers cannot tell it apart from empty
    // input.
    if (n <= 0)
        return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::wstring ToUpper(std::wstring_view text)
{
    std::wstring out(text);
    if (!out.empty())
        ::CharUpperBuffW(out.data(), static_cast<DWORD>(out.size()));
    return out;
}

std::wstring ToLower(std::wstring_view text)
{
    std::wstring out(text);
    if (!out.empty())
        ::CharLowerBuffW(out.data(), static_cast<DWORD>(out.size()));
    return out;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b)
{
    // TRUE asks for an ordinal comparison that ignores case and does not depend on the locale.
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

std::wstring Trim(std::wstring_view text, std::wstring_view chars)
{
    size_t first = text.find_first_not_of(chars);
    if (first == std::wstring_view::npos)
        return {};
    size_t last = text.find_last_not_of(chars);
    // For "  ab \n", first is 2 and last is 3, giving "ab"; text made only of chars gives an empty
    // string.
    return std::wstring(text.substr(first, last - first + 1));
}

std::wstring Join(const std::vector<std::wstring>& parts, std::wstring_view separator)
{
    std::wstring out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += separator;
        out += parts[i];
    }
    return out;
}

std::wstring QuoteArgument(std::wstring_view arg)
{
    // Non-empty text with no space, tab, newline, vertical tab or quote is returned as is. An
    // empty argument becomes a pair of quotes so it is not dropped.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
        return std::wstring(arg);
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held until the next character. Before a quote each is doubled and one
        // more escapes the quote, so one backslash then a quote becomes three backslashes then the
        // quote. Before any other character they are written unchanged.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // Before the closing quote every backslash is doubled.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

std::wstring JoinArguments(const std::vector<std::wstring>& args)
{
    std::wstring line;
    for (const std::wstring& arg : args) {
        if (!line.empty())
            line += L' ';
        line += QuoteArgument(arg);
    }
    return line;
}
