/*
 * Test helpers for the iterator tests: a whitelist filter that matches substrings without regard
 * to case, and a step loop that drives a chain to its end. It also supplies factories for a fixed
 * root link on a scratch key and its path prefix. The filter gathers everything fed to it until
 * Rewind, so a text can match across several feeds. WalkPaths reads the chain's current path
 * inside Walk's per-item callback, while that item is still current.
 */
#include "IteratorTestSupport.h"
#include "base/Text.h"
#include <gtest/gtest.h>

CSubstringFilter::CSubstringFilter(std::vector<std::wstring> texts)
{
    for (auto& t : texts)
        t = ToUpper(t);
    // The upper-cased texts are shared as const, so Clone copies only the pointer, the fed text
    // and the flag.
    m_texts = std::make_shared<const std::vector<std::wstring>>(std::move(texts));
}

std::unique_ptr<CWhiteListFilter> CSubstringFilter::Clone() const
{
    return std::make_unique<CSubstringFilter>(*this);
}

void CSubstringFilter::Rewind()
{
    m_fed.clear();
    m_matched = false;
}

bool CSubstringFilter::Feed(std::wstring_view text)
{
    // Fed text is appended, so feeding "\B" then "X" matches "\BX". A match holds until Rewind.
    m_fed += ToUpper(text);
    for (const auto& t : *m_texts)
        m_matched = m_matched || m_fed.find(t) != std::wstring::npos;
    return m_matched;
}

int Walk(CBaseIterator& chain, const std::function<void()>& onItem, int limit)
{
    int items = 0;
    for (int steps = 0; steps < limit; ++steps) {
        int result = chain.Advance();
        // Any result other than done or item still uses up a step but is not counted.
        if (result == kStepDone)
            return items;
        if (result == kStepItem) {
            ++items;
            if (onItem)
                onItem();
        }
    }
    ADD_FAILURE() << "the walk did not end";
    return items;
}

std::vector<std::wstring> WalkPaths(CBaseIterator& chain, const std::wstring& base)
{
    std::vector<std::wstring> paths;
    Walk(chain, [&] {
        std::wstring path = chain.CurrentPath();
        // Only a matching prefix is removed; other paths are kept whole.
        if (!base.empty() && path.starts_with(base))
            path.erase(0, base.size());
        paths.push_back(path);
    });
    return paths;
}

std::unique_ptr<CRegKeyStaticIteratorWithRoot> ScratchRoot(const ScratchKey& scratch,
                                                           const CWhiteListFilter* filter)
{
    return std::make_unique<CRegKeyStaticIteratorWithRoot>(scratch.Root(), scratch.SubPath(), filter, TestBatch());
}

std::wstring ScratchBase(const ScratchKey& scratch)
{
    return scratch.FullPath() + L"\\";
}

LogBatchPtr TestBatch()
{
    return CreateLogBatch(nullptr, L"iterator test");
}
