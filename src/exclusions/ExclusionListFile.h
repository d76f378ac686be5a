#pragma once
// The list file format (".wls"): records of two lines, a selector and an
// entry text. UTF-8 (a byte-order mark is honoured), written with a mark and
// CR LF line ends.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ExclusionEntry {
    int category = 0; // 0 to 14
    std::wstring text;
};

// What a list file adds: entries, and in built-in files texts for the
// exclusion lists K, M and V.
struct ExclusionListFileContent {
    std::vector<ExclusionEntry> entries;
    std::vector<std::wstring> k, m, v;
};

// Appends the records of a file's bytes to into. Built-in files may use the
// selector letters K, M and V; in the user's file a selector that reads as 0
// always means category 0.
void ParseExclusionListFile(std::string_view bytes, bool builtin, ExclusionListFileContent& into);

// The user's file: for each entry its category, a line end, its text, a line
// end; UTF-8 with a byte-order mark, CR LF.
std::string FormatUserExclusionListFile(const std::vector<ExclusionEntry>& entries);

// Entries are matched without regard to the case of the letters A to Z only.
std::wstring LowerAsciiLetters(std::wstring_view text);

// The name of a failed-repairs entry's value: hash = hash * 33 + code unit
// over the text, 32-bit wrapping, read as signed.
int32_t FailedEntryHash(std::wstring_view text);
