/*
 * Checks CJsonWriter output byte for byte. JsonString must give the listed text for names with
 * quotes, controls, NULs, non-ASCII and unpaired surrogates, and that text must read back through
 * ParseJson to the same UTF-16 units. Chained Begin, Member and End calls must place commas and
 * braces correctly, also when the text is taken out in pieces.
 */
#include "cli/JsonWriter.h"
#include "JsonValue.h"
#include <gtest/gtest.h>

namespace {

// One escaping case: a label for the test name, the UTF-16 input and the exact JSON expected.
struct EscapeCase {
    const char* what;
    std::wstring name;
    std::string json;
};

// Names a registry key or value can really carry.
const EscapeCase kCases[] = {
    {"empty", L"", R"("")"},
    {"plain path", L"HKEY_LOCAL_MACHINE\\SOFTWARE\\App", R"("HKEY_LOCAL_MACHINE\\SOFTWARE\\App")"},
    {"quotes", L"say \"hi\"", R"("say \"hi\"")"},
    {"short escapes", L"a\b\f\n\r\tz", R"("a\b\f\n\r\tz")"},
    {"other controls", std::wstring(L"\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
    {"embedded NULs", std::wstring(L"Nul\0Key\0", 8), R"("Nul\u0000Key\u0000")"},
    {"non-ASCII", L"caf\u00e9 \u4e2d \u20ac", "\"caf\xc3\xa9 \xe4\xb8\xad \xe2\x82\xac\""},
    {"surrogate pair", L"\xd83d\xde00", "\"\xf0\x9f\x98\x80\""},
    {"lone high surrogate", L"a\xd800z", R"("a\ud800z")"},
    {"lone low surrogate", L"\xdc00", R"("\udc00")"},
    {"high surrogate at the end", L"x\xdbff", R"("x\udbff")"},
    {"two high surrogates", L"\xd800\xd800\xdc00", "\"\\ud800\xf0\x90\x80\x80\""},
    {"reversed pair", L"\xdc00\xd800", R"("\udc00\ud800")"},
    {"line separators", L"\u2028\u2029", R"("\u2028\u2029")"},
    {"slash and apostrophe stay", L"a/b'c", R"("a/b'c")"},
};

class JsonEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(JsonEscape, WritesValidJsonThatReadsBackExactly)
{
    const std::string json = JsonString(GetParam().name);
    EXPECT_EQ(json, GetParam().json);
    JsonValue read = ParseJson(json);
    EXPECT_EQ(read.kind, JsonValue::String);
    // Comparing whole wstrings also checks embedded NULs, since the length counts them.
    EXPECT_EQ(read.string, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(AwkwardNames, JsonEscape, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(JsonWriter, PutsCommasBetweenMembersAndItems)
{
    CJsonWriter json;
    json.BeginObject()
        .Member("name", L"x")
        .Key("list")
        .BeginArray()
        .Number(1)
        .Number(-2)
        .BeginObject()
        .EndObject()
        .BeginArray()
        .EndArray()
        .EndArray()
        .MemberBool("stopped", false)
        .Key("counts")
        .BeginObject()
        .Member("4", 1)
        .Member("9", 0)
        .EndObject()
        .EndObject();
    // An empty object and an empty array inside the array take commas like any other item:
    // [1,-2,{},[]].
    EXPECT_EQ(json.Text(), R"({"name":"x","list":[1,-2,{},[]],"stopped":false,"counts":{"4":1,"9":0}})");
}

// Text taken out in pieces joins up to the same document.
TEST(JsonWriter, PiecesTakenOnTheWayJoinUpToTheWholeDocument)
{
    CJsonWriter json;
    std::string pieces;
    json.BeginObject().Key("problems").BeginArray();
    // TakeText hands over what is written so far while the writer keeps its nesting and comma
    // state, so the next object still gets its leading comma.
    pieces += json.TakeText();
    for (int i = 0; i < 3; ++i) {
        json.BeginObject().Member("number", i).EndObject();
        pieces += json.TakeText();
    }
    json.EndArray().Member("total", 3).EndObject();
    pieces += json.TakeText();
    EXPECT_EQ(pieces, R"({"problems":[{"number":0},{"number":1},{"number":2}],"total":3})");
    // Every piece was taken out, so nothing is left in the writer.
    EXPECT_EQ(json.Text(), "");
}

} // namespace
