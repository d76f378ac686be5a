#pragma once
// Regular-expression search that is safe for names of any legal length.
#include <regex>
#include <string_view>

// The flags pattern levels compile with: Perl-like syntax with look-ahead,
// case-insensitive.
constexpr std::regex_constants::syntax_option_type kPatternRegexFlags =
    std::regex_constants::ECMAScript | std::regex_constants::icase;

// Whether the expression finds a match anywhere in text. The library's
// matcher recurses once or more per character (a 2 MB stack overflows at a
// few thousand characters), so text longer than a key name is searched on a
// helper thread with a stack reserved for the longest counted string.
// Throws what the library throws, or CErrorCodeException when no thread can
// be made.
bool RegexSearch(const std::wregex& expression, std::wstring_view text);

// Texts up to this length are searched on the caller's stack.
constexpr size_t kRegexInlineChars = 512;
