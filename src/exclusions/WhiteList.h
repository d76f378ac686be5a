#pragma once
// The whitelist: every exclusion source merged into one key tree, and the
// question asked of it for every candidate problem and every key a pruning
// iterator visits: does any exclusion text occur inside this subject, for
// this category?
#include "registry/WhiteListFilter.h"
#include "exclusions/WhiteListKeyTree.h"
#include "resources/FileStream.h"
#include "resources/XMLParser.h"
#include <functional>
#include <memory>

class CLogBatch;

// The scan state of one query: a position in the compiled tree, fed the
// match form of a subject piece by piece.
class CWhiteListMatcher {
public:
    CWhiteListMatcher(const CWhiteListKeyTree* tree, DWORD mask) : m_tree(tree), m_mask(mask) {}

    void Rewind() noexcept
    {
        m_state = CWhiteListKeyTree::kStart;
        m_pending = 0;
        m_answer = CWhiteListKeyTree::kStart;
        m_matched = false;
    }
    // Continues with text; true once an item of the mask has matched. A high
    // surrogate at the end of text waits for the next piece.
    bool Feed(std::wstring_view text)
    {
        if (!m_matched)
            ForEachWhiteListByte(text, m_pending, [this](uint8_t byte) { return StepByte(byte); });
        return m_matched;
    }
    // Ends the subject (a high surrogate left over counts as U+FFFD).
    bool Finish()
    {
        if (m_pending && !m_matched) {
            m_pending = 0;
            for (uint8_t byte : {0xEF, 0xBF, 0xBD})
                if (StepByte(byte))
                    break;
        }
        return m_matched;
    }
    bool Matched() const noexcept { return m_matched; }
    // The item of the first match: the longest key ending at the first
    // subject byte where any key of the mask ended.
    const CWhiteListItem* Answer() const { return m_matched ? m_tree->ItemAt(m_answer, m_mask) : nullptr; }
    DWORD Mask() const noexcept { return m_mask; }
    void SetMask(DWORD mask) noexcept { m_mask = mask; }

private:
    bool StepByte(uint8_t byte)
    {
        m_state = m_tree->Step(m_state, byte);
        if (m_tree->Mask(m_state) & m_mask) {
            m_matched = true;
            m_answer = m_state;
        }
        return m_matched;
    }

    const CWhiteListKeyTree* m_tree;
    DWORD m_mask;
    CWhiteListKeyTree::State m_state = CWhiteListKeyTree::kStart;
    CWhiteListKeyTree::State m_answer = CWhiteListKeyTree::kStart;
    wchar_t m_pending = 0;
    bool m_matched = false;
};

class CWhiteListSifter {
public:
    // The merge of an item added under a key that holds one already: the
    // masks are OR-ed, the stored text stays.
    struct CMergeCollision {
        // Throws CErrorCodeException(E_INVALIDARG) if the keys differ.
        void operator()(CWhiteListItem& stored, const CWhiteListItem& added) const;
    };

    // Whitelist XML: a receiver for every "item" element, wherever it stands.
    class CParser : public CXMLParser {
    protected:
        XMLReceiverPtr GetElementReceiver(std::wstring_view name) override;
    };

    // A stream that stores every byte complemented (the whitelist data file).
    class CObfuscatedStream;
    static TRefPtr<IStream> CreateObfuscatedStream(IStream* inner);

    // The master sifter: an empty tree of its own, query mask 0x7FFF.
    CWhiteListSifter();
    // A sifter over master's tree with its own scan state and query mask.
    CWhiteListSifter(const CWhiteListSifter& master, DWORD queryMask);
    // A scanner's sifter: master's tree, the category's bit as query mask.
    std::unique_ptr<CWhiteListSifter> CreateCategorySifter(int category) const;

    DWORD QueryMask() const noexcept { return m_mask; }
    const CWhiteListKeyTree& Tree() const noexcept { return *m_tree; }

    // Adds an exclusion; texts that are empty after trimming add nothing.
    void AddItem(std::wstring_view text, DWORD mask);
    // Reads whitelist XML; items completed before a fault stay. Returns the
    // parse status (negative on failure).
    HRESULT LoadXml(ISequentialStream* stream);
    // The same for a file, read through CObfuscatedStream when obfuscated.
    HRESULT LoadXmlFile(const std::wstring& path, bool obfuscated);

    // Fills the tree from every source, in order: the sources registered
    // with RegisterWhiteListSource (built-in ignore entries, user ignore
    // list, failed repairs, exclusion lists), "whitelist.xml" of the data
    // folder, the wait for a whitelist download, "wxfdata.wxf" of the data
    // folder, the built-in whitelist.
    void LoadWhitelist(CLogBatch* batch = nullptr);

    // The item matching "<keyPath>\<valueName>|<data>", or null. The item
    // stays valid until more items are added.
    const CWhiteListItem* SiftProblem(std::wstring_view keyPath, std::wstring_view valueName, std::wstring_view data);
    bool SiftText(std::wstring_view text);
    // "<tag>:<text>" against every category, whatever the query mask.
    bool SiftTagged(std::wstring_view text, std::wstring_view tag);

    // An incremental matcher with this sifter's query mask for iterators.
    std::unique_ptr<CWhiteListFilter> CreateFilter() const;

private:
    void PrepareScan(DWORD mask);

    std::shared_ptr<CWhiteListKeyTree> m_tree;
    DWORD m_mask;
    CWhiteListMatcher m_scan;
};

// Sources of exclusions the whitelist does not own, called by LoadWhitelist
// in this order around its own files. Nothing is registered by default.
enum class WhiteListSource {
    BuiltInIgnoreEntries,   // "*.wls" of the program folder, each its category's bit
    UserIgnoreList,         // "ignore.wls" of the data folder, each its category's bit
    FailedRepairs,          // the failed-repairs list, each its category's bit
    ExclusionLists,         // the built-in lists K, M, V, every text for all categories
    DownloadWait,           // waits (bounded) for a running whitelist download; adds nothing
    Count
};
using WhiteListSourceHandler = std::function<void(CWhiteListSifter& master)>;
// Sets (or, with an empty handler, clears) the handler of a source.
void RegisterWhiteListSource(WhiteListSource source, WhiteListSourceHandler handler);
