#pragma once
// Rewrites a byte stream before the XML reader sees it: every occurrence of
// a registered key (matched as UTF-8 bytes) is handed to its element, which
// consumes it from the source and writes its replacement.
#include "resources/StreamAdapters.h"
#include <string>
#include <utility>
#include <vector>

struct ISequentialPreprocessorElement : public IUnknown {
    // Called with the source positioned at an occurrence of the element's
    // key; consumes what it replaces from source and writes to output.
    virtual HRESULT Process(ISequentialStream* source, ISequentialStream* output) = 0;
};

// Replaces its key by a fixed text (both written as UTF-8).
class CStringSubstitutionPreprocElement : public ISequentialPreprocessorElement {
public:
    // E_INVALIDARG for a key that cannot be registered (see ValidateKey).
    static HRESULT Create(const std::wstring& key, const std::wstring& replacement,
                          TRefPtr<ISequentialPreprocessorElement>& element);

    HRESULT STDMETHODCALLTYPE Process(ISequentialStream* source, ISequentialStream* output) override;

protected:
    CStringSubstitutionPreprocElement(std::string key, std::string replacement)
        : m_key(std::move(key)), m_replacement(std::move(replacement)) {}
    virtual ~CStringSubstitutionPreprocElement() = default;

private:
    std::string m_key;
    std::string m_replacement;
};

class CSequentialPreprocessor : public ISequentialStream {
public:
    // Source is read in blocks of this size.
    static constexpr ULONG kBlockSize = 8192;

    // A key must not be empty and no character may be above 32766.
    static bool ValidateKey(const std::wstring& key);

    using Element = std::pair<std::wstring, TRefPtr<ISequentialPreprocessorElement>>;
    // Fails with E_INVALIDARG when any key is refused by ValidateKey.
    static HRESULT Create(ISequentialStream* source, const std::vector<Element>& elements,
                          TRefPtr<ISequentialStream>& stream);

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override;

protected:
    explicit CSequentialPreprocessor(ISequentialStream* source);
    virtual ~CSequentialPreprocessor() = default;

private:
    struct Key {
        std::string bytes;
        TRefPtr<ISequentialPreprocessorElement> element;
    };
    struct Match {
        ULONGLONG position;
        size_t key;
    };
    class COutputQueue;

    HRESULT ProcessBlock();
    HRESULT PassThrough(ULONGLONG upTo);

    TRefPtr<CSequentialStreamPeekBufferOnSequentialStream> m_source;
    std::vector<Key> m_keys;
    size_t m_longestKey = 0;
    std::vector<Match> m_matches;
    TRefPtr<ISequentialStream> m_output;   // the queue, as elements see it
    COutputQueue* m_queue = nullptr;       // the same object
    bool m_done = false;
};
