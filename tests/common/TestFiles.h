#pragma once
// Reading files a test made or had the program make.
#include <string>

// The whole file ("" when it cannot be opened); shares writing, so a file
// still open elsewhere can be read.
std::string ReadFileBytes(const std::wstring& path);
// The file as UTF-16LE text (byte-order mark included).
std::wstring ReadUtf16File(const std::wstring& path);
