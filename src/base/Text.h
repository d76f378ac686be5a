#pragma once
// Small text helpers (GCC 12 has no std::format).
#include <string>
#include <string_view>
#include <vector>

// "0x%08X"
std::wstring Hex32(unsigned long value);
// printf-style formatting into a wide string of any length. In mingw's wide
// formats %s means a narrow string: always write %ls / %hs.
std::wstring FormatText(const wchar_t* format, ...);
// UTF-16 <-> UTF-8. ToUtf8 replaces lone surrogates with U+FFFD; the strict
// form fails on them (returns false).
std::string ToUtf8(std::wstring_view text);
bool ToUtf8Strict(std::wstring_view text, std::string& out);
std::wstring FromUtf8(std::string_view text);
std::wstring ToUpper(std::wstring_view text);
std::wstring ToLower(std::wstring_view text);
// Case-insensitive comparison in the system's sense (CompareStringOrdinal).
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
std::wstring Trim(std::wstring_view text, std::wstring_view chars = L" \t\r\n");
std::wstring Join(const std::vector<std::wstring>& parts, std::wstring_view separator);
// One argument of a command line, quoted so that CommandLineToArgvW and the C
// runtime give it back unchanged (backslashes doubled only before a quote).
std::wstring QuoteArgument(std::wstring_view arg);
// The arguments quoted and joined with single spaces.
std::wstring JoinArguments(const std::vector<std::wstring>& args);
