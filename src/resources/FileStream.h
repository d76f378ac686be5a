#pragma once
// IStream over a file handle: what the packet file, the XML reader and the
// brand data read and write files through.
#include "base/UnknownFoundation.h"
#include "base/Unique.h"
#include <objidl.h>
#include <string>

class CFileStream : public IStream {
public:
    enum OpenMode {
        ReadOnly,        // existing file, others may read and write
        CreateWrite,     // replaces any existing file, others may read
    };
    // Returns the stream with one reference, or throws CErrorCodeException
    // (Win32) when the file cannot be opened or created.
    static TRefPtr<IStream> Open(const std::wstring& path, OpenMode mode);

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG size, ULONG* written) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

protected:
    CFileStream(UniqueHandle file, std::wstring path) : m_file(std::move(file)), m_path(std::move(path)) {}
    virtual ~CFileStream() = default;

private:
    UniqueHandle m_file;
    std::wstring m_path;
};
