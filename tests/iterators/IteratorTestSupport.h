#pragma once
// Helpers of the iterator tests: a small whitelist filter, a debugging log
// read back from its file, and walks that collect what a chain presents.
#include "registry/BaseIterator.h"
#include "registry/RegKeyStaticIterator.h"
#include "common/LogCapture.h"
#include "common/Scratch.h"
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Matches when any of its texts occurs in the text fed so far, ignoring the
// case of letters.
class CSubstringFilter : public CWhiteListFilter {
public:
    explicit CSubstringFilter(std::vector<std::wstring> texts);
    std::unique_ptr<CWhiteListFilter> Clone() const override;
    void Rewind() override;
    bool Feed(std::wstring_view text) override;

private:
    std::shared_ptr<const std::vector<std::wstring>> m_texts; // upper case
    std::wstring m_fed;
    bool m_matched = false;
};

// Steps the chain to its end; calls onItem for every item. Fails the test
// when the walk does not end within limit steps.
int Walk(CBaseIterator& chain, const std::function<void()>& onItem = {}, int limit = 1000000);
// The paths of the items, relative to base (when they start with it).
std::vector<std::wstring> WalkPaths(CBaseIterator& chain, const std::wstring& base = {});

// A fixed key link on a scratch key, to start chains with.
std::unique_ptr<CRegKeyStaticIteratorWithRoot> ScratchRoot(const ScratchKey& scratch,
                                                           const CWhiteListFilter* filter = nullptr);
// "HKEY_CURRENT_USER\Software\KelvaneTests\<name>\"
std::wstring ScratchBase(const ScratchKey& scratch);

LogBatchPtr TestBatch();
