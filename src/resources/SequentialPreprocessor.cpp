/*
 * Rewrites a source stream for a reader by replacing registered keys, matched as UTF-8 bytes, with
 * whatever their elements write. CSequentialPreprocessor pulls the source through a peek buffer.
 * Each ProcessBlock call scans one block for key occurrences, copies unmatched bytes into an
 * output queue, and lets each matching element consume its key from the source and write into that
 * same queue. Read drains the queue and runs another ProcessBlock only when the queue is empty, so
 * output is produced lazily, one block at a time. Keys, elements and the longest key length are
 * fixed by Create.
 */
#include "resources/SequentialPreprocessor.h"
#include "base/Text.h"
#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

using ISequentialChain = CChainIFaceWithIID<ISequentialStream, &IID_ISequentialStream>;

} // namespace

// Bytes produced by a pass and not yet handed to the reader.
class CSequentialPreprocessor::COutputQueue : public ISequentialStream {
public:
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override
    {
        // Serves only bytes not yet taken; m_begin indexes the first unread byte of m_bytes.
        ULONG n = static_cast<ULONG>(std::min<size_t>(size, m_bytes.size() - m_begin));
        if (n)
            std::memcpy(buffer, m_bytes.data() + m_begin, n);
        m_begin += n;
        // Once everything has been taken, the vector is emptied and m_begin reset, so later writes
        // start at index 0 instead of growing the vector across passes.
        if (m_begin == m_bytes.size()) {
            m_bytes.clear();
            m_begin = 0;
        }
        if (read)
            *read = n;
        // S_FALSE tells the caller the queue ran dry before size bytes;
        // CSequentialPreprocessor::Read ignores it and refills the queue with another pass.
        return n < size ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG size, ULONG* written) override
    {
        if (written)
            *written = 0;
        if (!buffer && size)
            return STG_E_INVALIDPOINTER;
        try {
            const uint8_t* p = static_cast<const uint8_t*>(buffer);
            // Growing the vector can throw; the exception is turned into E_OUTOFMEMORY so it never
            // crosses the interface boundary.
            m_bytes.insert(m_bytes.end(), p, p + size);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        if (written)
            *written = size;
        return S_OK;
    }
    bool Empty() const noexcept { return m_begin == m_bytes.size(); }

protected:
    virtual ~COutputQueue() = default;

private:
    std::vector<uint8_t> m_bytes;
    size_t m_begin = 0;
};

// ---- CStringSubstitutionPreprocElement ----

HRESULT CStringSubstitutionPreprocElement::Create(const std::wstring& key, const std::wstring& replacement,
                                                  TRefPtr<ISequentialPreprocessorElement>& element)
{
    // The key is validated as wide text before conversion, the same check
    // CSequentialPreprocessor::Create applies.
    if (!CSequentialPreprocessor::ValidateKey(key))
        return E_INVALIDARG;
    element = TRefPtr<ISequentialPreprocessorElement>(
        new CUnknownFoundation<CStringSubstitutionPreprocElement>(ToUtf8(key), ToUtf8(replacement)));
    return S_OK;
}

HRESULT CStringSubstitutionPreprocElement::Process(ISequentialStream* source, ISequentialStream* output)
{
    char discard[256];
    // Consumes as many source bytes as the UTF-8 key occupies, in reads of at most 256 bytes; for
    // example, a 600-byte key takes reads of 256, 256 and 88.
    size_t left = m_key.size();
    while (left) {
        ULONG want = static_cast<ULONG>(std::min(left, sizeof(discard)));
        ULONG got = 0;
        HRESULT hr = source->Read(discard, want, &got);
        if (FAILED(hr))
            return hr;
        // An exhausted source ends the loop early, and the replacement is still written.
        if (got == 0)
            break;
        left -= std::min<size_t>(got, left);
    }
    ULONG written = 0;
    return output->Write(m_replacement.data(), static_cast<ULONG>(m_replacement.size()), &written);
}

// ---- CSequentialPreprocessor ----

bool CSequentialPreprocessor::ValidateKey(const std::wstring& key)
{
    if (key.empty())
        return false;
    // Each character's numeric value must be at most 32766; an empty key is refused above.
    return std::all_of(key.begin(), key.end(), [](wchar_t c) { return static_cast<unsigned>(c) <= 32766; });
}

CSequentialPreprocessor::CSequentialPreprocessor(ISequentialStream* source)
    : m_source(CSequentialStreamPeekBufferOnSequentialStream::Create(source))
{
    // The queue is held twice: m_output owns the reference and is the ISequentialStream handed to
    // elements, while m_queue gives direct access to Empty.
    m_queue = new CUnknownFoundation<COutputQueue, CRefCount, ISequentialChain>();
    m_output = TRefPtr<ISequentialStream>(m_queue);
}

HRESULT CSequentialPreprocessor::Create(ISequentialStream* source, const std::vector<Element>& elements,
                                        TRefPtr<ISequentialStream>& stream)
{
    if (!source)
        return E_POINTER;
    auto* self = new CUnknownFoundation<CSequentialPreprocessor, CRefCount, ISequentialChain>(source);
    // The owner holds the new object so that an early E_INVALIDARG return releases it.
    TRefPtr<ISequentialStream> owner(self);
    for (const Element& e : elements) {
        if (!ValidateKey(e.first) || !e.second)
            return E_INVALIDARG;
        self->m_keys.push_back(Key{ToUtf8(e.first), e.second});
        // m_longestKey sets how far ProcessBlock peeks beyond each block.
        self->m_longestKey = std::max(self->m_longestKey, self->m_keys.back().bytes.size());
    }
    stream = std::move(owner);
    return S_OK;
}

HRESULT CSequentialPreprocessor::Read(void* buffer, ULONG size, ULONG* read)
{
    if (!buffer && size)
        return STG_E_INVALIDPOINTER;
    ULONG done = 0;
    HRESULT hr = S_OK;
    while (done < size) {
        // An empty queue triggers another pass; once the source is exhausted (m_done), the loop
        // ends with a short read.
        if (m_queue->Empty()) {
            if (m_done)
                break;
            hr = ProcessBlock();
            if (FAILED(hr))
                break;
            continue;
        }
        ULONG got = 0;
        m_queue->Read(static_cast<uint8_t*>(buffer) + done, size - done, &got);
        done += got;
    }
    if (read)
        *read = done;
    // On failure, the bytes already copied are still reported through read.
    if (FAILED(hr))
        return hr;
    return done < size ? S_FALSE : S_OK;
}

HRESULT CSequentialPreprocessor::Write(const void*, ULONG, ULONG* written)
{
    if (written)
        *written = 0;
    return STG_E_ACCESSDENIED;
}

// Copies source bytes unchanged into the queue up to an absolute position.
HRESULT CSequentialPreprocessor::PassThrough(ULONGLONG upTo)
{
    // Copies in pieces of at most kBlockSize; a source that ends early returns S_OK with Position
    // still below upTo.
    while (m_source->Position() < upTo) {
        ULONG want = static_cast<ULONG>(std::min<ULONGLONG>(upTo - m_source->Position(), kBlockSize));
        const uint8_t* data = nullptr;
        ULONG have = 0;
        HRESULT hr = m_source->Peek(want, &data, &have);
        if (FAILED(hr))
            return hr;
        if (have == 0)
            return S_OK;
        hr = m_queue->Write(data, have, nullptr);
        if (FAILED(hr))
            return hr;
        // Skip comes after the write, so the peeked pointer is used before the buffer can be
        // refilled or moved.
        m_source->Skip(have);
    }
    return S_OK;
}

// One pass: looks at the next block plus enough bytes beyond it to see a key
// that starts inside the block and runs past its end; keys starting beyond
// the block wait for the next pass.
HRESULT CSequentialPreprocessor::ProcessBlock()
{
    // Example: a block of 8192 and a longest key of 5 give a window of 8196, so a key starting at
    // byte 8191 is still fully visible.
    ULONG window = kBlockSize + static_cast<ULONG>(m_longestKey ? m_longestKey - 1 : 0);
    const uint8_t* data = nullptr;
    ULONG have = 0;
    HRESULT hr = m_source->Peek(window, &data, &have);
    if (FAILED(hr))
        return hr;
    if (have == 0) {
        m_done = true;
        return S_OK;
    }
    // A short peek means the source has ended, so the whole remainder belongs to this block;
    // otherwise only the first kBlockSize bytes are the block's own.
    ULONG limit = have < window ? have : kBlockSize;
    ULONGLONG base = m_source->Position();

    m_matches.clear();
    // The view points into the peek buffer and is used only before the first PassThrough, which
    // may refill and move that buffer.
    std::string_view text(reinterpret_cast<const char*>(data), have);
    for (size_t k = 0; k < m_keys.size(); ++k) {
        // Restarting at at+1 finds overlapping occurrences; find returns npos, which is larger
        // than limit and ends the loop.
        for (size_t at = text.find(m_keys[k].bytes); at < limit; at = text.find(m_keys[k].bytes, at + 1))
            m_matches.push_back(Match{base + at, k});
    }
    // By position; at one position the longer key wins.
    std::sort(m_matches.begin(), m_matches.end(), [this](const Match& a, const Match& b) {
        if (a.position != b.position)
            return a.position < b.position;
        return m_keys[a.key].bytes.size() > m_keys[b.key].bytes.size();
    });

    for (const Match& m : m_matches) {
        // Once a longer key at a position has been consumed, a shorter one at the same position
        // lies behind the source position and is skipped here.
        if (m.position < m_source->Position())
            continue; // inside bytes an earlier element consumed
        hr = PassThrough(m.position);
        if (FAILED(hr))
            return hr;
        hr = m_keys[m.key].element->Process(m_source.get(), m_output.get());
        if (FAILED(hr))
            return hr;
    }
    // Copies the rest of the block; if an element already consumed past base+limit, nothing is
    // copied.
    return PassThrough(base + limit);
}
