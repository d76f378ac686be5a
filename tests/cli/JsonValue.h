#pragma once
// A strict JSON reader for tests: rejects anything RFC 8259 does not allow
// (raw control characters, bad escapes, invalid UTF-8, trailing text), and
// keeps strings as UTF-16 code units so that a lone surrogate written as
// \uXXXX reads back exactly.
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct JsonValue {
    enum Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Null;
    bool boolean = false;
    double number = 0;
    std::wstring string;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    // Throws std::out_of_range when the member is missing.
    const JsonValue& operator[](const std::string& key) const { return members.at(key); }
    bool Has(const std::string& key) const { return members.count(key) != 0; }
    int Int() const { return static_cast<int>(number); }
};

// Throws std::runtime_error naming the offset of the first fault.
JsonValue ParseJson(std::string_view text);
