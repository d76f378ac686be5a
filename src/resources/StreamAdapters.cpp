/*
 * Implements small COM stream adapters over memory and over another stream. CStreamOnFixedBuffer
 * reads a caller-owned block through IStream with its own seekable position, and Clone gives a
 * second cursor on the same block. CSimpleLockBytesOnVector stores bytes in a growing vector; its
 * nested CSequentialStream walks that vector with a private position while holding a reference to
 * the store. CSequentialStreamPeekBufferOnSequentialStream keeps a sliding buffer over a source so
 * callers can look ahead with Peek and then consume with Skip or Read, with Position counting
 * consumed bytes. Each object is built through a CUnknownFoundation wrapper combining the class
 * with CRefCount and an interface chain.
 */
#include "resources/StreamAdapters.h"
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

using IStreamChain = CChainIFaceWithIID<IStream, &IID_IStream, CChainIFaceWithIID<ISequentialStream, &IID_ISequentialStream>>;
using ISequentialChain = CChainIFaceWithIID<ISequentialStream, &IID_ISequentialStream>;

using CFixedBufferObject = CUnknownFoundation<CStreamOnFixedBuffer, CRefCount, IStreamChain>;
using CLockBytesObject =
    CUnknownFoundation<CSimpleLockBytesOnVector, CRefCount, CChainIFaceWithIID<ILockBytes, &IID_ILockBytes>>;
using CLockBytesStreamObject =
    CUnknownFoundation<CSimpleLockBytesOnVector::CSequentialStream, CRefCount, ISequentialChain>;
using CPeekBufferObject = CUnknownFoundation<CSequentialStreamPeekBufferOnSequentialStream, CRefCount, ISequentialChain>;

// Grants the object wrappers access to the protected constructors.
template <class Object, class... Args>
Object* NewObject(Args&&... args)
{
    return new Object(std::forward<Args>(args)...);
}

} // namespace

// ---- CStreamOnFixedBuffer ----

TRefPtr<IStream> CStreamOnFixedBuffer::Create(const void* data, size_t size)
{
    // The stream starts at position 0 and points at the caller's block without copying it.
    return TRefPtr<IStream>(NewObject<CFixedBufferObject>(static_cast<const uint8_t*>(data), size, size_t{0}));
}

HRESULT CStreamOnFixedBuffer::Read(void* buffer, ULONG size, ULONG* read)
{
    if (!buffer && size)
        return STG_E_INVALIDPOINTER;
    // Seek may leave the position past m_size, in which case nothing remains to read.
    size_t left = m_position < m_size ? m_size - m_position : 0;
    ULONG n = static_cast<ULONG>(std::min<size_t>(size, left));
    if (n)
        std::memcpy(buffer, m_data + m_position, n);
    m_position += n;
    if (read)
        *read = n;
    return n < size ? S_FALSE : S_OK;
}

HRESULT CStreamOnFixedBuffer::Write(const void*, ULONG, ULONG* written)
{
    if (written)
        *written = 0;
    return STG_E_ACCESSDENIED;
}

HRESULT CStreamOnFixedBuffer::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position)
{
    LONGLONG base = 0;
    switch (origin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(m_position); break;
    case STREAM_SEEK_END: base = static_cast<LONGLONG>(m_size); break;
    default: return STG_E_INVALIDFUNCTION;
    }
    // Positions beyond the end are accepted and only a result below zero is refused; for example,
    // size 10 with STREAM_SEEK_END and move -3 gives 7.
    LONGLONG target = base + move.QuadPart;
    if (target < 0)
        return STG_E_INVALIDFUNCTION;
    m_position = static_cast<size_t>(target);
    if (position)
        position->QuadPart = static_cast<ULONGLONG>(target);
    return S_OK;
}

HRESULT CStreamOnFixedBuffer::CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* readOut,
                                     ULARGE_INTEGER* writtenOut)
{
    if (!target)
        return STG_E_INVALIDPOINTER;
    size_t left = m_position < m_size ? m_size - m_position : 0;
    // Performs at most one Write of up to the ULONG maximum; for example, a request of 100 with 40
    // bytes left copies 40.
    ULONG n = static_cast<ULONG>(std::min<ULONGLONG>({size.QuadPart, left, std::numeric_limits<ULONG>::max()}));
    ULONG put = 0;
    HRESULT hr = n ? target->Write(m_data + m_position, n, &put) : S_OK;
    // The position advances by the bytes taken from the buffer, which readOut reports, while
    // writtenOut carries what the target accepted.
    m_position += n;
    if (readOut)
        readOut->QuadPart = n;
    if (writtenOut)
        writtenOut->QuadPart = put;
    return hr;
}

HRESULT CStreamOnFixedBuffer::Stat(STATSTG* stat, DWORD)
{
    if (!stat)
        return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    // All other fields stay zeroed, including the name, so the flags argument has no effect.
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = m_size;
    stat->grfMode = STGM_READ;
    return S_OK;
}

HRESULT CStreamOnFixedBuffer::Clone(IStream** out)
{
    // The clone shares the same caller-owned block and starts at the current position but moves
    // independently; the AddRef gives *out its reference.
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = NewObject<CFixedBufferObject>(m_data, m_size, m_position);
    (*out)->AddRef();
    return S_OK;
}

// ---- CSimpleLockBytesOnVector ----

TRefPtr<CSimpleLockBytesOnVector> CSimpleLockBytesOnVector::Create(std::vector<uint8_t> initial)
{
    return TRefPtr<CSimpleLockBytesOnVector>(NewObject<CLockBytesObject>(std::move(initial)));
}

TRefPtr<ISequentialStream> CSimpleLockBytesOnVector::CreateSequentialStream()
{
    // The stream's TRefPtr to this store keeps the store alive for as long as the stream exists.
    return TRefPtr<ISequentialStream>(NewObject<CLockBytesStreamObject>(this));
}

HRESULT CSimpleLockBytesOnVector::ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG size, ULONG* read)
{
    if (!buffer && size)
        return STG_E_INVALIDPOINTER;
    ULONG n = 0;
    // Offsets at or beyond the end read nothing and still return S_OK.
    if (offset.QuadPart < m_data.size())
        n = static_cast<ULONG>(std::min<ULONGLONG>(size, m_data.size() - offset.QuadPart));
    if (n)
        std::memcpy(buffer, m_data.data() + offset.QuadPart, n);
    if (read)
        *read = n;
    return S_OK;
}

HRESULT CSimpleLockBytesOnVector::WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG size, ULONG* written)
{
    if (written)
        *written = 0;
    if (!buffer && size)
        return STG_E_INVALIDPOINTER;
    // Example: with 10 bytes stored, writing 4 at offset 20 resizes to 24, and bytes 10 to 19
    // become zero.
    ULONGLONG end = offset.QuadPart + size;
    if (end > m_data.max_size() || end > std::numeric_limits<size_t>::max())
        return STG_E_MEDIUMFULL;
    try {
        // The vector only grows here; a write inside the current data leaves the size unchanged.
        if (end > m_data.size())
            m_data.resize(static_cast<size_t>(end));
    } catch (const std::bad_alloc&) {
        return STG_E_MEDIUMFULL;
    }
    if (size)
        std::memcpy(m_data.data() + offset.QuadPart, buffer, size);
    if (written)
        *written = size;
    return S_OK;
}

HRESULT CSimpleLockBytesOnVector::SetSize(ULARGE_INTEGER size)
{
    if (size.QuadPart > std::numeric_limits<size_t>::max())
        return STG_E_MEDIUMFULL;
    try {
        // Can shrink as well as grow; any added bytes are zero.
        m_data.resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
        return STG_E_MEDIUMFULL;
    }
    return S_OK;
}

HRESULT CSimpleLockBytesOnVector::Stat(STATSTG* stat, DWORD)
{
    if (!stat)
        return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_LOCKBYTES;
    stat->cbSize.QuadPart = m_data.size();
    stat->grfMode = STGM_READWRITE;
    return S_OK;
}

HRESULT CSimpleLockBytesOnVector::CSequentialStream::Read(void* buffer, ULONG size, ULONG* read)
{
    ULONG got = 0;
    ULARGE_INTEGER at;
    at.QuadPart = m_position;
    HRESULT hr = m_store->ReadAt(at, buffer, size, &got);
    // The position moves by what ReadAt delivered, so a read at the end leaves it unchanged and
    // returns S_FALSE.
    m_position += got;
    if (read)
        *read = got;
    if (FAILED(hr))
        return hr;
    return got < size ? S_FALSE : S_OK;
}

HRESULT CSimpleLockBytesOnVector::CSequentialStream::Write(const void* buffer, ULONG size, ULONG* written)
{
    ULONG put = 0;
    ULARGE_INTEGER at;
    at.QuadPart = m_position;
    HRESULT hr = m_store->WriteAt(at, buffer, size, &put);
    // Writes past the end grow the store through WriteAt, so consecutive writes append.
    m_position += put;
    if (written)
        *written = put;
    return hr;
}

// ---- CSequentialStreamPeekBufferOnSequentialStream ----

TRefPtr<CSequentialStreamPeekBufferOnSequentialStream>
CSequentialStreamPeekBufferOnSequentialStream::Create(ISequentialStream* source)
{
    return TRefPtr<CSequentialStreamPeekBufferOnSequentialStream>(NewObject<CPeekBufferObject>(source));
}

HRESULT CSequentialStreamPeekBufferOnSequentialStream::Fill(ULONG wanted)
{
    // Bytes in m_buffer from m_begin to m_end are buffered but unconsumed. The loop runs until
    // wanted bytes are buffered or the source has ended; once m_sourceDone is set, the source is
    // never read again.
    while (m_end - m_begin < wanted && !m_sourceDone) {
        if (m_begin > 0) {
            // Moves the unconsumed bytes to the front so the buffer does not grow with the total
            // stream length.
            std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
            m_end -= m_begin;
            m_begin = 0;
        }
        // Example: with m_begin 100, m_end 8192 and wanted 8196, the move leaves m_end at 8092,
        // need becomes 16284, and one read of up to 8192 bytes follows.
        size_t need = std::max<size_t>(wanted, m_end + kSourceChunk);
        if (m_buffer.size() < need)
            m_buffer.resize(need);
        ULONG room = static_cast<ULONG>(std::min<size_t>(m_buffer.size() - m_end, kSourceChunk));
        ULONG got = 0;
        HRESULT hr = m_source->Read(m_buffer.data() + m_end, room, &got);
        if (FAILED(hr))
            return hr;
        // Clamped so that a source reporting more than room cannot push m_end past the buffer.
        got = std::min(got, room);
        m_end += got;
        // S_FALSE or nothing read: the source is exhausted.
        if (got == 0 || hr == S_FALSE)
            m_sourceDone = true;
    }
    return S_OK;
}

HRESULT CSequentialStreamPeekBufferOnSequentialStream::Peek(ULONG size, const uint8_t** data, ULONG* available)
{
    if (!data || !available)
        return E_POINTER;
    // Fill may move or resize the buffer, so *data is taken after it; *available is capped at
    // size, and a Fill failure is still returned along with whatever was already buffered.
    HRESULT hr = Fill(size);
    *data = m_buffer.data() + m_begin;
    *available = static_cast<ULONG>(std::min<size_t>(size, m_end - m_begin));
    return hr;
}

HRESULT CSequentialStreamPeekBufferOnSequentialStream::Skip(ULONG size, ULONG* skipped)
{
    HRESULT hr = Fill(size);
    ULONG n = static_cast<ULONG>(std::min<size_t>(size, m_end - m_begin));
    // m_consumed advances with m_begin, so Position counts every byte taken by Skip or Read.
    m_begin += n;
    m_consumed += n;
    if (skipped)
        *skipped = n;
    return hr;
}

HRESULT CSequentialStreamPeekBufferOnSequentialStream::Read(void* buffer, ULONG size, ULONG* read)
{
    if (!buffer && size)
        return STG_E_INVALIDPOINTER;
    ULONG done = 0;
    HRESULT hr = S_OK;
    while (done < size) {
        if (m_begin == m_end) {
            // Refills only when the buffer is empty, asking for at most one chunk; an empty buffer
            // after Fill means the source has ended.
            hr = Fill(std::min<ULONG>(size - done, kSourceChunk));
            if (FAILED(hr) || m_begin == m_end)
                break;
        }
        ULONG n = static_cast<ULONG>(std::min<size_t>(size - done, m_end - m_begin));
        std::memcpy(static_cast<uint8_t*>(buffer) + done, m_buffer.data() + m_begin, n);
        m_begin += n;
        m_consumed += n;
        done += n;
    }
    if (read)
        *read = done;
    if (FAILED(hr))
        return hr;
    return done < size ? S_FALSE : S_OK;
}

HRESULT CSequentialStreamPeekBufferOnSequentialStream::Write(const void*, ULONG, ULONG* written)
{
    if (written)
        *written = 0;
    return STG_E_ACCESSDENIED;
}
