#pragma once
// Small stream adapters used by the XML layer and its callers. Each does
// only what its name says.
#include "base/UnknownFoundation.h"
#include <objidl.h>
#include <cstdint>
#include <vector>

// Read-only IStream over a memory block the caller keeps alive (a resource,
// a string held by the caller).
class CStreamOnFixedBuffer : public IStream {
public:
    static TRefPtr<IStream> Create(const void* data, size_t size);

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream** out) override;

protected:
    CStreamOnFixedBuffer(const uint8_t* data, size_t size, size_t position)
        : m_data(data), m_size(size), m_position(position) {}
    virtual ~CStreamOnFixedBuffer() = default;

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position;
};

// ILockBytes over a byte vector that grows as it is written; the sequential
// stream over it reads and writes at its own position.
class CSimpleLockBytesOnVector : public ILockBytes {
public:
    static TRefPtr<CSimpleLockBytesOnVector> Create(std::vector<uint8_t> initial = {});

    const std::vector<uint8_t>& Data() const noexcept { return m_data; }
    // A sequential stream over this store, starting at offset 0.
    TRefPtr<ISequentialStream> CreateSequentialStream();

    HRESULT STDMETHODCALLTYPE ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG size, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG size, ULONG* written) override;
    HRESULT STDMETHODCALLTYPE Flush() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;

    class CSequentialStream : public ISequentialStream {
    public:
        HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override;
        HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG size, ULONG* written) override;

    protected:
        explicit CSequentialStream(CSimpleLockBytesOnVector* store) : m_store(store) {}
        virtual ~CSequentialStream() = default;

    private:
        TRefPtr<CSimpleLockBytesOnVector> m_store;
        ULONGLONG m_position = 0;
    };

protected:
    explicit CSimpleLockBytesOnVector(std::vector<uint8_t> initial) : m_data(std::move(initial)) {}
    virtual ~CSimpleLockBytesOnVector() = default;

private:
    std::vector<uint8_t> m_data;
};

// Look-ahead over a sequential stream: Peek shows bytes without consuming
// them, Read and Skip consume. The source is read in 8192-byte pieces.
class CSequentialStreamPeekBufferOnSequentialStream : public ISequentialStream {
public:
    static constexpr ULONG kSourceChunk = 8192;

    static TRefPtr<CSequentialStreamPeekBufferOnSequentialStream> Create(ISequentialStream* source);

    // Makes up to `size` bytes visible at *data; *available is less than
    // size only at the end of the source. The pointer stays valid until the
    // next call on this object.
    HRESULT Peek(ULONG size, const uint8_t** data, ULONG* available);
    // Consumes up to `size` bytes; *skipped is less only at the end.
    HRESULT Skip(ULONG size, ULONG* skipped = nullptr);
    // Bytes consumed so far.
    ULONGLONG Position() const noexcept { return m_consumed; }

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override;

protected:
    explicit CSequentialStreamPeekBufferOnSequentialStream(ISequentialStream* source) : m_source(source) {}
    virtual ~CSequentialStreamPeekBufferOnSequentialStream() = default;

private:
    HRESULT Fill(ULONG wanted);

    TRefPtr<ISequentialStream> m_source;
    std::vector<uint8_t> m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
    bool m_sourceDone = false;
    ULONGLONG m_consumed = 0;
};
