// The tokenizer's interpretation of a text, read back span by span in
// reading order with each span's flags.
#include "base/Text.h"
#include "base/LoggingExceptions.h"
#include "scanners/PathResults.h"
#include "scanners/TokenParsers.h"
#include <gtest/gtest.h>

namespace {

struct Span {
    std::wstring text;
    DWORD flags;
    bool operator==(const Span&) const = default;
};

void PrintTo(const Span& span, std::ostream* os)
{
    *os << '"' << ToUtf8(span.text) << "\" " << ToUtf8(Hex32(span.flags));
}

std::vector<Span> ReadSpans(const std::wstring& text)
{
    CTokenRoot root(text);
    Tokenize(root);
    std::vector<Span> spans;
    for (CTokenPos pos = CTokenPos::Enter(&root, 0); pos.IsValid();) {
        CTokenSpan span(pos);
        spans.push_back({std::wstring(span.text), span.flags});
        pos = span.end;
    }
    return spans;
}

struct TokenCase {
    std::wstring input;
    std::vector<Span> spans;
};

class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const wchar_t* value) : m_name(name)
    {
        ::SetEnvironmentVariableW(name, value);
    }
    ~ScopedVariable() { ::SetEnvironmentVariableW(m_name, nullptr); }

private:
    const wchar_t* m_name;
};

} // namespace

TEST(TokenTree, SpansAndFlagsInReadingOrder)
{
    ScopedVariable variable(L"KV_TT_DIR", L"C:\\d");
    const std::vector<TokenCase> cases = {
        // Drive (letter inside), separator, unquoted space after a drive.
        {L"C:\\a b", {{L"C", 0x3}, {L":", 0x1}, {L"\\", 0x41}, {L"a", 0}, {L" ", 0xC30}, {L"b", 0}}},
        // Quoted text: flags flow inward; a separator closing quoted text may end
        // the path; whitespace before a slash stops, and later slashes stay text.
        {L"\"C:\\My Dir\\\" /x",
         {{L"C", 0x203}, {L":", 0x201}, {L"\\", 0x241}, {L"My Dir", 0x200}, {L"\\", 0x270}, {L" ", 0x104}, {L"/x", 0}}},
        // A variable's value is read in place of its name and tokenized too.
        {L"%KV_TT_DIR%\\x", {{L"C", 0x803}, {L":", 0x801}, {L"\\", 0x841}, {L"d", 0x800}, {L"\\", 0x40}, {L"x", 0}}},
        // A URL stops; the forward-slash run after the drive behind it may end the path.
        {L"file:///C:/x//y", {{L"file:///", 0x40000130}, {L"C", 0x3}, {L":", 0x1}, {L"\\", 0xD1}, {L"x", 0},
                              {L"\\", 0xD0}, {L"y", 0}}},
        // A second drive turns the space before it into a stop.
        {L"C:\\a C:\\b", {{L"C", 0x3}, {L":", 0x1}, {L"\\", 0x41}, {L"a", 0}, {L" ", 0x530}, {L"C", 0x3},
                          {L":", 0x1}, {L"\\", 0x41}, {L"b", 0}}},
        // A separator at the end; illegal and unlikely characters.
        {L"C:\\a\\", {{L"C", 0x3}, {L":", 0x1}, {L"\\", 0x41}, {L"a", 0}, {L"\\", 0x70}}},
        {L"C:\\a|b;c", {{L"C", 0x3}, {L":", 0x1}, {L"\\", 0x41}, {L"a", 0}, {L"|", 0x134}, {L"b", 0}, {L";", 0x38},
                        {L"c", 0}}},
        {L"C:\\a;b", {{L"C", 0x3}, {L":", 0x1}, {L"\\", 0x41}, {L"a", 0}, {L";", 0x838}, {L"b", 0}}},
        // A tab not followed by a slash is illegal, not whitespace.
        {L"C:\\a\tb", {{L"C", 0x3}, {L":", 0x1}, {L"\\", 0x41}, {L"a", 0}, {L"\t", 0x134}, {L"b", 0}}},
        // Two letters before ":/" make a drive, three a URL.
        {L"ab:/x", {{L"a", 0}, {L"b", 0x3}, {L":", 0x1}, {L"\\", 0xD1}, {L"x", 0}}},
        {L"abc:/x", {{L"abc:/", 0x40000130}, {L"x", 0}}},
        // An empty quoted string ends tokenizing and reading.
        {L"\"\" C:\\x", {}},
        {L"x \"\" C:\\x", {{L"x", 0}, {L" ", 0x430}}},
        // An unmatched quote and an undefined variable stay text.
        {L"\"C:\\x", {{L"\"", 0}, {L"C", 0x3}, {L":", 0x1}, {L"\\", 0x41}, {L"x", 0}}},
        {L"%KV_TT_UNDEFINED%", {{L"%", 0x38}, {L"KV_TT_UNDEFINED", 0}, {L"%", 0x38}}},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(ToUtf8(c.input));
        EXPECT_EQ(ReadSpans(c.input), c.spans);
    }
}

TEST(TokenTree, ReadingForwardAndBackwardCrossesBranches)
{
    CTokenRoot root(L"a\"bc\"d");
    Tokenize(root);
    CTokenPos a = CTokenPos::Enter(&root, 0);
    CTokenPos b = a.Next();
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(b.Char(), L'b');
    EXPECT_NE(b.token, &root);
    CTokenPos c = b.Next();
    CTokenPos d = c.Next();
    EXPECT_EQ(c.Char(), L'c');
    EXPECT_EQ(d.Char(), L'd');
    EXPECT_EQ(d.token, &root);
    EXPECT_TRUE(d.Prev() == c);
    EXPECT_TRUE(b.Prev() == a);
    EXPECT_FALSE(a.Prev().IsValid());
    CTokenPos end = d.Next();
    EXPECT_FALSE(end.IsValid());
    EXPECT_THROW(end.Char(), CMessageException);
}
