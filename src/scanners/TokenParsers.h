#pragma once
// The nine token parsers of the file path evaluator and the tokenizer that
// offers every reading position to them in chain order.
#include "scanners/TokenTree.h"
#include <array>
#include <string>

// Tokenizer state flag: a drive has been met since the last point that clears it.
constexpr DWORD TS_DRIVE_SEEN = 0x1;

// What a parser's Test found, kept for the Apply that follows. It lives in
// the state of one tokenizing run, so the shared parser instances hold no
// per-run data.
struct CParserFinding {
    size_t from = 0;       // replaced range in the current token
    size_t to = 0;
    std::wstring text;     // the branch's text
    DWORD flags = 0;       // flags to set, when Test decides them
    size_t resume = 0;     // parser-specific index (URL: first '/' in the branch)
    DWORD valueSize = 0;   // environment variable: size reported for the value
};

struct CTokenizerState {
    DWORD flags = 0;
    CTokenPos pos;
    CParserFinding found;
};

class CTokenParser {
public:
    virtual ~CTokenParser() = default;
    // Whether the parser recognises something at the state's position.
    virtual bool Test(CTokenizerState& state) const = 0;
    // Lays the branch Test found; returns where tokenizing continues.
    virtual CTokenPos Apply(CTokenizerState& state) const = 0;
};

// '%' opening a defined environment variable: the branch holds its value.
class CTokenParserEnvVar : public CTokenParser {
public:
    bool Test(CTokenizerState& state) const override;
    CTokenPos Apply(CTokenizerState& state) const override;
};

// A double quote with a later one: the branch holds the text between.
class CTokenParserQuotedText : public CTokenParser {
public:
    bool Test(CTokenizerState& state) const override;
    CTokenPos Apply(CTokenizerState& state) const override;
};

// Whitespace followed by a slash or the end: a stop (arguments follow).
class CTokenParser_whitespace_slash : public CTokenParser {
public:
    bool Test(CTokenizerState& state) const override;
    CTokenPos Apply(CTokenizerState& state) const override;
};

// "xxx:/": the start of a URL, which never starts a path.
class CTokenParser_url_start : public CTokenParser {
public:
    bool Test(CTokenizerState& state) const override;
    CTokenPos Apply(CTokenizerState& state) const override;
};

// A run of '\' and '/' after a drive becomes one separator "\".
class CTokenParser_slash_conversion : public CTokenParser {
public:
    bool Test(CTokenizerState& state) const override;
    CTokenPos Apply(CTokenizerState& state) const override;
};

// "X:\" or "X:/": a drive, with a one-letter token inside.
class CTokenParser_drive_colon : public CTokenParser {
public:
    bool Test(CTokenizerState& state) const override;
    CTokenPos Apply(CTokenizerState& state) const override;
};

// One character of a set laid as its own token.
class CTokenParser_char_set : public CTokenParser {
public:
    CTokenParser_char_set(DWORD setFlags, DWORD clearFlags, const wchar_t* chars, size_t count) noexcept
        : m_setFlags(setFlags), m_clearFlags(clearFlags), m_chars(chars), m_count(count)
    {
    }
    bool Test(CTokenizerState& state) const override;
    CTokenPos Apply(CTokenizerState& state) const override;

protected:
    virtual bool Matches(const CTokenizerState& state, wchar_t c) const;
    virtual DWORD FlagsToSet(const CTokenizerState& state) const;
    DWORD SetFlags() const noexcept { return m_setFlags; }

private:
    DWORD m_setFlags;
    DWORD m_clearFlags;
    const wchar_t* m_chars;
    size_t m_count;
};

class CTokenParser_illegal_chars : public CTokenParser_char_set {
public:
    CTokenParser_illegal_chars() noexcept;
    CTokenPos Apply(CTokenizerState& state) const override;
};

class CTokenParser_unlikely_chars : public CTokenParser_char_set {
public:
    CTokenParser_unlikely_chars() noexcept;

protected:
    DWORD FlagsToSet(const CTokenizerState& state) const override;
};

class CTokenParser_unquoted_whitespace : public CTokenParser_char_set {
public:
    CTokenParser_unquoted_whitespace() noexcept;

protected:
    bool Matches(const CTokenizerState& state, wchar_t c) const override;
    DWORD FlagsToSet(const CTokenizerState& state) const override;
};

// The parsers in chain order (process-wide instances).
const std::array<const CTokenParser*, 9>& TokenParserChain();

// Lays the interpretations over the root's text.
void Tokenize(CTokenNode& root);
