/*
 * Splits text into a tree of tokens: each parser that recognizes something lays a branch over a
 * range of its token's text, with flags that later path analysis reads. Tokenize walks positions
 * from the root and tries the parsers in chain order. The first Test that succeeds stores its
 * finding in state.found, and that same parser's Apply consumes it and returns the next position,
 * so Apply must directly follow its own Test. When no parser matches, reading moves one character
 * on. The TS_DRIVE_SEEN state flag is set by a drive and cleared by whitespace before a slash, by
 * a URL and by an illegal character. It gates slash conversion and the path context of later
 * characters.
 */
#include "scanners/TokenParsers.h"
#include "base/Text.h"
#include "scanners/FilePathTables.h"
#include <cwctype>

namespace {

bool IsSlash(wchar_t c) noexcept
{
    return c == L'\\' || c == L'/';
}

bool IsSpace(wchar_t c) noexcept
{
    return std::iswspace(c) != 0;
}

// Drive letters and URL schemes are letters of code 255 or less.
bool IsNarrowLetter(wchar_t c) noexcept
{
    // The 0xFF limit keeps letters from other scripts out of drive and scheme detection.
    return c <= 0xFF && std::iswalpha(c) != 0;
}

const std::wstring& CurrentText(const CTokenizerState& state)
{
    return state.pos.token->Text();
}

// Lays what Test found over the current token.
CTokenNode& LayFinding(CTokenizerState& state, DWORD setFlags, DWORD clearFlags)
{
    CParserFinding& f = state.found;
    return state.pos.token->AddBranch(f.from, f.to, std::move(f.text), setFlags, clearFlags);
}

// The reading position after a branch's replaced range.
CTokenPos After(CTokenNode& branch)
{
    // Reading resumes after the replaced range in the parent, so the branch's own text is not read
    // again. Enter is used instead where the content must be tokenized.
    return CTokenPos{branch.Parent(), branch.ReplacedTo()}.Next();
}

// A variable already being expanded by an enclosing token is not expanded
// again inside its own value: a value that names itself, directly or through
// other variables, would otherwise expand for ever.
bool IsBeingExpanded(const CTokenNode* token, const std::wstring& name)
{
    // Walks up through every enclosing token, not just the nearest one.
    for (; token != nullptr; token = token->Parent())
        if (!token->Variable().empty() && EqualsNoCase(token->Variable(), name))
            return true;
    return false;
}

// Collects the name after the '%' at index; false when no '%' closes it.
bool CollectVariableName(const std::wstring& text, size_t index, std::wstring& name, size_t& close)
{
    // Characters that are neither alphanumeric nor extra name characters are left out of the name
    // but do not end the scan; only a '%' closes it.
    for (size_t i = index + 1; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c == L'%') {
            close = i;
            return true;
        }
        if (std::iswalnum(c) || IsEnvNameExtraChar(c))
            name.push_back(c);
    }
    return false;
}

} // namespace

bool CTokenParserEnvVar::Test(CTokenizerState& state) const
{
    const std::wstring& text = CurrentText(state);
    size_t index = state.pos.index;
    std::wstring name;
    size_t close = 0;
    // Both an opening '%' and a closing '%' are needed; otherwise later parsers get the character.
    if (text[index] != L'%' || !CollectVariableName(text, index, name, close))
        return false;
    if (IsBeingExpanded(state.pos.token, name))
        return false;
    ::SetLastError(ERROR_SUCCESS);
    DWORD size = ::GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND)
        return false;
    // The finding spans from the opening to the closing '%' and carries the variable name, not its
    // value.
    state.found = CParserFinding{index, close, std::move(name), 0, 0, size};
    return true;
}

CTokenPos CTokenParserEnvVar::Apply(CTokenizerState& state) const
{
    CParserFinding& f = state.found;
    std::wstring name = std::move(f.text);
    std::wstring buffer(f.valueSize + 1, L'\0');
    ::GetEnvironmentVariableW(name.c_str(), buffer.data(), f.valueSize);
    // A value that changed since Test (and no longer fits) reads as empty.
    f.text.assign(buffer.c_str());
    // The branch records the variable for IsBeingExpanded. Entering it at 0 makes the value itself
    // tokenized next.
    CTokenNode& branch = LayFinding(state, TF_PATH_CONTEXT, 0);
    branch.SetVariable(std::move(name));
    return CTokenPos::Enter(&branch, 0);
}

bool CTokenParserQuotedText::Test(CTokenizerState& state) const
{
    const std::wstring& text = CurrentText(state);
    size_t index = state.pos.index;
    if (text[index] != L'"')
        return false;
    size_t close = text.find(L'"', index + 1);
    if (close == std::wstring::npos)
        return false;
    // The text excludes both quotes. An unmatched quote gives no finding and falls to the later
    // parsers.
    state.found = CParserFinding{index, close, text.substr(index + 1, close - index - 1)};
    return true;
}

CTokenPos CTokenParserQuotedText::Apply(CTokenizerState& state) const
{
    // Entered, so the quoted content is tokenized, where TF_QUOTED changes how whitespace and
    // separators are judged.
    return CTokenPos::Enter(&LayFinding(state, TF_QUOTED, 0), 0);
}

bool CTokenParser_whitespace_slash::Test(CTokenizerState& state) const
{
    const std::wstring& text = CurrentText(state);
    size_t index = state.pos.index;
    size_t end = index;
    // Example: in "app.exe /s", the space before '/' matches. A run of whitespace reaching the end
    // of the text matches too. Only the whitespace is replaced; the slash stays to be read next.
    while (end < text.size() && IsSpace(text[end]))
        ++end;
    if (end == index || (end < text.size() && !IsSlash(text[end])))
        return false;
    state.found = CParserFinding{index, end - 1, text.substr(index, end - index)};
    return true;
}

CTokenPos CTokenParser_whitespace_slash::Apply(CTokenizerState& state) const
{
    // Clearing the drive flag keeps the slash that follows from being converted into a path
    // separator.
    state.flags &= ~TS_DRIVE_SEEN;
    return After(LayFinding(state, TF_STOP | TF_BREAK, TF_PATH_CONTEXT));
}

bool CTokenParser_url_start::Test(CTokenizerState& state) const
{
    const std::wstring& text = CurrentText(state);
    size_t colon = state.pos.index;
    if (text[colon] != L':')
        return false;
    size_t first = colon;
    while (first > 0 && IsNarrowLetter(text[first - 1]))
        --first;
    size_t end = colon + 1;
    while (end < text.size() && text[end] == L'/')
        ++end;
    if (colon - first <= 2 || end == colon + 1)
        return false;
    state.found = CParserFinding{first, end - 1, text.substr(first, end - first), 0, colon - first + 1};
    return true;
}

CTokenPos CTokenParser_url_start::Apply(CTokenizerState& state) const
{
    size_t firstSlash = state.found.resume;
    state.flags &= ~TS_DRIVE_SEEN;
    CTokenNode& url = LayFinding(state, TF_URL | TF_STOP | TF_MAY_END | TF_END, TF_PATH_CONTEXT | TF_DRIVE);
    // Reading goes on inside the URL branch at its first slash, not after it.
    return CTokenPos{&url, firstSlash};
}

namespace {

// A separator ends the path when nothing, or unquoted whitespace, follows
// it, or when it closes quoted text.
bool SeparatorEndsPath(const CTokenNode& token, const CTokenPos& after)
{
    // No position after means the text ended.
    if (!after.IsValid())
        return true;
    bool afterQuoted = (after.token->Flags() & TF_QUOTED) != 0;
    if (IsSpace(after.Char()) && !afterQuoted)
        return true;
    return (token.Flags() & TF_QUOTED) != 0 && !afterQuoted;
}

} // namespace

bool CTokenParser_slash_conversion::Test(CTokenizerState& state) const
{
    const std::wstring& text = CurrentText(state);
    size_t index = state.pos.index;
    // Slashes count as separators only after a drive has been seen.
    if (!(state.flags & TS_DRIVE_SEEN) || !IsSlash(text[index]))
        return false;
    size_t end = index;
    bool forward = false;
    // A run of slashes becomes one "\" finding; forward notes whether any of them was '/'.
    for (; end < text.size() && IsSlash(text[end]); ++end)
        forward = forward || text[end] == L'/';
    CTokenPos after = CTokenPos{state.pos.token, end - 1}.Next();
    DWORD flags = TF_SEPARATOR;
    // A separator that ends the path may and does end it. Otherwise only a run holding '/' is
    // marked as a possible end.
    if (SeparatorEndsPath(*state.pos.token, after))
        flags |= TF_MAY_END | TF_END;
    else if (forward)
        flags |= TF_FORWARD_SLASH | TF_MAY_END;
    state.found = CParserFinding{index, end - 1, L"\\", flags};
    return true;
}

CTokenPos CTokenParser_slash_conversion::Apply(CTokenizerState& state) const
{
    return After(LayFinding(state, state.found.flags, 0));
}

bool CTokenParser_drive_colon::Test(CTokenizerState& state) const
{
    const std::wstring& text = CurrentText(state);
    size_t colon = state.pos.index;
    // Skipped inside a drive or URL token, whose own text holds a colon that would otherwise match
    // again.
    if (text[colon] != L':' || (state.pos.token->Flags() & (TF_DRIVE | TF_URL)))
        return false;
    // Example: "C:\" and "C:/" match, but "C:" at the end of the text or "C:x" does not.
    if (colon == 0 || !IsNarrowLetter(text[colon - 1]) || colon + 1 >= text.size() || !IsSlash(text[colon + 1]))
        return false;
    state.found = CParserFinding{colon - 1, colon + 1, text.substr(colon - 1, 3)};
    return true;
}

namespace {

// A second drive in the text: the token just before its letter, when it may
// end a path, now stops the path before it, so the two are judged apart.
void StopBeforeSecondDrive(const CTokenPos& letter)
{
    // Nothing before the letter means there is no earlier path to stop.
    CTokenPos before = letter.Prev();
    if (!before.IsValid())
        return;
    CTokenNode& token = *before.token;
    if (token.Flags() & (TF_MAY_END | TF_END))
        token.SetFlags((token.Flags() & ~TF_PATH_CONTEXT) | TF_STOP);
}

} // namespace

CTokenPos CTokenParser_drive_colon::Apply(CTokenizerState& state) const
{
    // A drive while one is already seen starts a second path.
    if (state.flags & TS_DRIVE_SEEN)
        StopBeforeSecondDrive(CTokenPos{state.pos.token, state.found.from});
    state.flags |= TS_DRIVE_SEEN;
    CTokenNode& drive = LayFinding(state, TF_DRIVE, 0);
    // A one-character branch over the letter carries TF_DRIVE_LETTER, the flag the drive-exemption
    // analyzer checks.
    drive.AddBranch(0, 0, drive.Text().substr(0, 1), TF_DRIVE_LETTER, 0);
    // Reading resumes at index 2, the slash, so slash conversion lays the separator.
    return CTokenPos{&drive, 2};
}

bool CTokenParser_char_set::Test(CTokenizerState& state) const
{
    // Each match covers exactly one character.
    wchar_t c = state.pos.Char();
    if (!Matches(state, c))
        return false;
    state.found = CParserFinding{state.pos.index, state.pos.index, std::wstring(1, c), FlagsToSet(state)};
    return true;
}

CTokenPos CTokenParser_char_set::Apply(CTokenizerState& state) const
{
    return After(LayFinding(state, state.found.flags, m_clearFlags));
}

bool CTokenParser_char_set::Matches(const CTokenizerState&, wchar_t c) const
{
    // Built with a null list and a count of 0, the view is empty and never matches; the whitespace
    // parser overrides this method.
    return std::wstring_view(m_chars, m_count).find(c) != std::wstring_view::npos;
}

DWORD CTokenParser_char_set::FlagsToSet(const CTokenizerState&) const
{
    return m_setFlags;
}

// An illegal character stops and breaks the path and marks an end.
CTokenParser_illegal_chars::CTokenParser_illegal_chars() noexcept
    : CTokenParser_char_set(TF_STOP | TF_END | TF_MAY_END | TF_BREAK, 0, IllegalPathChars().data(),
                            IllegalPathChars().size())
{
}

CTokenPos CTokenParser_illegal_chars::Apply(CTokenizerState& state) const
{
    // After an illegal character, slashes no longer count as separators until a new drive is seen.
    state.flags &= ~TS_DRIVE_SEEN;
    return CTokenParser_char_set::Apply(state);
}

namespace {

// Characters met after a drive are part of the path's context.
DWORD WithPathContext(DWORD flags, const CTokenizerState& state) noexcept
{
    return (state.flags & TS_DRIVE_SEEN) ? flags | TF_PATH_CONTEXT : flags;
}

} // namespace

CTokenParser_unlikely_chars::CTokenParser_unlikely_chars() noexcept
    : CTokenParser_char_set(TF_UNLIKELY | TF_MAY_END | TF_END, 0, UnlikelyPathChars().data(),
                            UnlikelyPathChars().size())
{
}

DWORD CTokenParser_unlikely_chars::FlagsToSet(const CTokenizerState& state) const
{
    return WithPathContext(SetFlags(), state);
}

CTokenParser_unquoted_whitespace::CTokenParser_unquoted_whitespace() noexcept
    : CTokenParser_char_set(TF_SPACE | TF_MAY_END | TF_END, 0, nullptr, 0)
{
}

bool CTokenParser_unquoted_whitespace::Matches(const CTokenizerState& state, wchar_t c) const
{
    // Whitespace inside quoted text does not end a path.
    return IsSpace(c) && !(state.pos.token->Flags() & TF_QUOTED);
}

DWORD CTokenParser_unquoted_whitespace::FlagsToSet(const CTokenizerState& state) const
{
    return WithPathContext(SetFlags(), state);
}

const std::array<const CTokenParser*, 9>& TokenParserChain()
{
    static const CTokenParserEnvVar envVar;
    static const CTokenParserQuotedText quoted;
    static const CTokenParser_whitespace_slash whitespaceSlash;
    static const CTokenParser_url_start url;
    static const CTokenParser_slash_conversion slashes;
    static const CTokenParser_drive_colon drive;
    static const CTokenParser_illegal_chars illegal;
    static const CTokenParser_unlikely_chars unlikely;
    static const CTokenParser_unquoted_whitespace whitespace;
    static const std::array<const CTokenParser*, 9> chain = {
        &envVar, &quoted, &whitespaceSlash, &url, &slashes, &drive, &illegal, &unlikely, &whitespace,
    };
    return chain;
}

// The walk ends when the position is no longer valid. Each Apply may move into a new branch or
// past one, so the tree grows as it is read.
void Tokenize(CTokenNode& root)
{
    const auto& chain = TokenParserChain();
    CTokenizerState state;
    state.pos = CTokenPos::Enter(&root, 0);
    while (state.pos.IsValid()) {
        const CTokenParser* match = nullptr;
        for (const CTokenParser* parser : chain) {
            if (parser->Test(state)) {
                match = parser;
                break;
            }
        }
        state.pos = match ? match->Apply(state) : state.pos.Next();
    }
}
