#pragma once
// The token tree of the file path evaluator: the input text with
// interpretations (tokens) laid over ranges of it, and the reading order that
// walks the interpreted text.
#include "base/Windows.h"
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

// Token flags. The values are part of the evaluator's contract.
constexpr DWORD TF_DRIVE = 0x00000001;
constexpr DWORD TF_DRIVE_LETTER = 0x00000002;
constexpr DWORD TF_BREAK = 0x00000004;
constexpr DWORD TF_UNLIKELY = 0x00000008;
constexpr DWORD TF_MAY_END = 0x00000010;
constexpr DWORD TF_END = 0x00000020;
constexpr DWORD TF_SEPARATOR = 0x00000040;
constexpr DWORD TF_FORWARD_SLASH = 0x00000080;
constexpr DWORD TF_STOP = 0x00000100;
constexpr DWORD TF_QUOTED = 0x00000200;
constexpr DWORD TF_SPACE = 0x00000400;
constexpr DWORD TF_PATH_CONTEXT = 0x00000800;
constexpr DWORD TF_URL = 0x40000000;

class CTokenNode;

// A reading position: a token and a character index into its text.
struct CTokenPos {
    // Index of the position before the first character of the root.
    static constexpr size_t kBeforeStart = static_cast<size_t>(-1);

    CTokenNode* token = nullptr;
    size_t index = 0;

    // A position reads a character when its token is present and the index
    // lies inside the token's text.
    bool IsValid() const noexcept;
    // The character at the position; reading outside the text is an internal
    // error (CMessageException "A Fit").
    wchar_t Char() const;
    // One step forward in reading order: past the end of a branch reading goes
    // on after the range the branch replaced; landing where a branch starts
    // enters it (repeatedly, for nested branches). The end of the root text
    // gives an invalid position.
    CTokenPos Next() const;
    // The mirror of Next: before a branch's first character reading goes on
    // before its replaced range, and branches ending where it lands are
    // entered at their last character.
    CTokenPos Prev() const;
    // Where the maximal run of characters of this token that starts here
    // ends: the first reading position of the next branch of the token, or
    // the position after the token's replaced range.
    CTokenPos NextBoundary() const;

    // The first reading position at an index of a token (entering branches).
    static CTokenPos Enter(CTokenNode* token, size_t index);

    friend bool operator==(const CTokenPos& a, const CTokenPos& b) noexcept
    {
        return a.token == b.token && a.index == b.index;
    }
};

// A token: interpreted text standing in for characters
// replacedFrom..replacedTo (inclusive) of the token it branches from.
class CTokenNode {
public:
    // A root token: the whole input, no flags, no enclosing token.
    explicit CTokenNode(std::wstring text);
    virtual ~CTokenNode();
    CTokenNode(const CTokenNode&) = delete;
    CTokenNode& operator=(const CTokenNode&) = delete;

    DWORD Flags() const noexcept { return m_flags; }
    void SetFlags(DWORD flags) noexcept { m_flags = flags; }
    const std::wstring& Text() const noexcept { return m_text; }
    CTokenNode* Parent() const noexcept { return m_parent; }
    size_t ReplacedFrom() const noexcept { return m_from; }
    size_t ReplacedTo() const noexcept { return m_to; }
    // The environment variable whose value this token holds (empty for other tokens).
    const std::wstring& Variable() const noexcept { return m_variable; }
    void SetVariable(std::wstring name) { m_variable = std::move(name); }

    // Lays a branch over from..to of this token. Its flags are setFlags plus
    // this token's flags without clearFlags, so flags flow into everything
    // laid over a token.
    CTokenNode& AddBranch(size_t from, size_t to, std::wstring text, DWORD setFlags, DWORD clearFlags);

    CTokenNode* BranchAt(size_t index) const noexcept;
    CTokenNode* BranchEndingAt(size_t index) const noexcept;
    // The first branch starting at index or later, with its start index.
    CTokenNode* FirstBranchFrom(size_t index, size_t& start) const noexcept;

private:
    CTokenNode(CTokenNode* parent, size_t from, size_t to, std::wstring text, DWORD flags);

    DWORD m_flags = 0;
    std::wstring m_text;
    CTokenNode* m_parent = nullptr;
    size_t m_from = 0;
    size_t m_to = 0;
    std::wstring m_variable;
    std::map<size_t, std::unique_ptr<CTokenNode>> m_starting;
    std::map<size_t, CTokenNode*> m_ending;
};

// A maximal run of characters inside one token, from a position to its next
// boundary. Its flags are its token's, or TF_STOP when it starts nowhere.
struct CTokenSpan {
    CTokenPos start;
    CTokenPos end;
    DWORD flags = TF_STOP;
    std::wstring_view text;

    CTokenSpan() = default;
    explicit CTokenSpan(const CTokenPos& from);
};
