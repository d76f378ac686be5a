#pragma once
// The incremental whitelist matcher that pruning iterators carry: a copy of
// the sifter's scan state that is fed a path piece by piece, so a walk never
// re-reads the part of the path its parent link already matched.
#include <memory>
#include <string_view>

class CWhiteListFilter {
public:
    virtual ~CWhiteListFilter() = default;
    // An independent copy of the current state.
    virtual std::unique_ptr<CWhiteListFilter> Clone() const = 0;
    // Back to the start state (nothing fed yet).
    virtual void Rewind() = 0;
    // Continues the match with text; true when an item of the filter's
    // category mask matched (now or earlier along the fed text).
    virtual bool Feed(std::wstring_view text) = 0;
};
