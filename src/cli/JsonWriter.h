#pragma once
// Compact JSON text in UTF-8 for the console program's --json output.
// Registry names are counted UTF-16 and may hold anything: quotes,
// backslashes, control characters, NULs and lone surrogates all come out as
// valid JSON (a lone surrogate as its \uXXXX escape, since UTF-8 cannot carry it).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Appends text as a JSON string literal, quotes included.
void AppendJsonString(std::string& out, std::wstring_view text);
std::string JsonString(std::wstring_view text);

// Writes values in order and puts the commas in. Keys are plain ASCII names.
class CJsonWriter {
public:
    CJsonWriter& BeginObject();
    CJsonWriter& EndObject();
    CJsonWriter& BeginArray();
    CJsonWriter& EndArray();
    CJsonWriter& Key(std::string_view name);
    CJsonWriter& String(std::wstring_view text);
    CJsonWriter& Number(int64_t value);
    CJsonWriter& Bool(bool value);
    CJsonWriter& Null();

    // Shorthands for a member.
    CJsonWriter& Member(std::string_view name, std::wstring_view text) { return Key(name).String(text); }
    CJsonWriter& Member(std::string_view name, int64_t value) { return Key(name).Number(value); }
    CJsonWriter& MemberBool(std::string_view name, bool value) { return Key(name).Bool(value); }

    const std::string& Text() const noexcept { return m_out; }
    // Hands over the text written so far and forgets it, so that a long
    // document goes out in pieces instead of being held whole; the writer
    // carries on where it was.
    std::string TakeText() noexcept { return std::exchange(m_out, {}); }

private:
    void BeforeValue();

    std::string m_out;
    std::vector<bool> m_hasItems; // per open object or array
    bool m_afterKey = false;
};
