#pragma once
// Reads back what CRegFile writes: key headers, key deletions, hex(n) values
// with continuation lines and value deletions. Anything else is refused, so
// a restore never guesses at a file it did not write.
#include "base/Windows.h"
#include <string>
#include <string_view>
#include <vector>

struct RegFileRecord {
    enum Kind { KeyHeader, KeyDeletion, Value, ValueDeletion };
    Kind kind = KeyHeader;
    std::wstring keyPath; // the key (for values: the key of the last header)
    std::wstring name;    // values and value deletions; empty = default value
    ULONG type = 0;
    std::vector<BYTE> data;
    size_t line = 0; // 1-based line of the record's start
};

class CRegFileReader {
public:
    // Throws CMessageException ("line %u: ...") for text CRegFile does not write.
    static std::vector<RegFileRecord> Parse(std::wstring_view text);
    // Reads a UTF-16LE file with its byte-order mark. Throws CErrorCodeException
    // (Win32) when it cannot be read, else as Parse.
    static std::vector<RegFileRecord> ReadFile(const std::wstring& path);
};
