/*
 * Implements IStream directly over a Win32 file handle, converting each Win32 failure with
 * HRESULT_FROM_WIN32. Open chooses access, sharing and creation from the mode and wraps the object
 * in the reference-counting foundation, which answers for IStream and ISequentialStream. Every
 * read, write, seek and copy uses the handle's single file pointer, so Seek, Read, Write, SetSize
 * and CopyTo share one current position.
 */
#include "resources/FileStream.h"
#include "base/LoggingExceptions.h"
#include <algorithm>
#include <cstring>

namespace {
using CFileStreamObject =
    CUnknownFoundation<CFileStream, CRefCount,
                       CChainIFaceWithIID<IStream, &IID_IStream,
                                          CChainIFaceWithIID<ISequentialStream, &IID_ISequentialStream>>>;
}

TRefPtr<IStream> CFileStream::Open(const std::wstring& path, OpenMode mode)
{
    DWORD access = mode == ReadOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    DWORD share = mode == ReadOnly ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
    DWORD disposition = mode == ReadOnly ? OPEN_EXISTING : CREATE_ALWAYS;
    UniqueHandle file(::CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Throws with the Win32 error of the failed open or create.
    if (!file)
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32);
    return TRefPtr<IStream>(new CFileStreamObject(std::move(file), path));
}

HRESULT CFileStream::Read(void* buffer, ULONG size, ULONG* read)
{
    DWORD got = 0;
    BOOL ok = ::ReadFile(m_file.get(), buffer, size, &got, nullptr);
    HRESULT hr = ok ? S_OK : HRESULT_FROM_WIN32(::GetLastError());
    // The byte count is stored even when the read failed.
    if (read)
        *read = got;
    // A short read, including end of file with 0 bytes, gives S_FALSE as ISequentialStream
    // expects.
    if (SUCCEEDED(hr) && got < size)
        hr = S_FALSE;
    return hr;
}

HRESULT CFileStream::Write(const void* buffer, ULONG size, ULONG* written)
{
    DWORD put = 0;
    BOOL ok = ::WriteFile(m_file.get(), buffer, size, &put, nullptr);
    HRESULT hr = ok ? S_OK : HRESULT_FROM_WIN32(::GetLastError());
    if (written)
        *written = put;
    // A short write without an API error is reported as a full medium.
    if (SUCCEEDED(hr) && put < size)
        hr = STG_E_MEDIUMFULL;
    return hr;
}

HRESULT CFileStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position)
{
    LARGE_INTEGER now{};
    // STREAM_SEEK_SET, CUR and END have the same values as FILE_BEGIN, CURRENT and END, so origin
    // is passed through unchanged.
    if (!::SetFilePointerEx(m_file.get(), move, &now, origin))
        return HRESULT_FROM_WIN32(::GetLastError());
    if (position)
        position->QuadPart = static_cast<ULONGLONG>(now.QuadPart);
    return S_OK;
}

HRESULT CFileStream::SetSize(ULARGE_INTEGER size)
{
    LARGE_INTEGER keep{}, zero{}, target{};
    target.QuadPart = static_cast<LONGLONG>(size.QuadPart);
    // The current position is saved, the pointer is moved to the new size, and the file is cut or
    // extended there.
    if (!::SetFilePointerEx(m_file.get(), zero, &keep, FILE_CURRENT) ||
        !::SetFilePointerEx(m_file.get(), target, nullptr, FILE_BEGIN) || !::SetEndOfFile(m_file.get()))
        return HRESULT_FROM_WIN32(::GetLastError());
    ::SetFilePointerEx(m_file.get(), keep, nullptr, FILE_BEGIN);
    return S_OK;
}

HRESULT CFileStream::CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* readOut, ULARGE_INTEGER* writtenOut)
{
    BYTE chunk[8192];
    ULONGLONG done = 0, put = 0;
    while (done < size.QuadPart) {
        // Copies in chunks of at most 8 KB; for a size of 20000 the chunks are 8192, 8192 and 3616
        // bytes.
        ULONG want = static_cast<ULONG>(std::min<ULONGLONG>(sizeof(chunk), size.QuadPart - done));
        ULONG got = 0;
        HRESULT hr = Read(chunk, want, &got);
        if (FAILED(hr))
            return hr;
        // End of file stops the copy early, and readOut then reports less than size.
        if (got == 0)
            break;
        done += got;
        ULONG wrote = 0;
        hr = target->Write(chunk, got, &wrote);
        put += wrote;
        // On a failure the function returns before filling readOut and writtenOut.
        if (FAILED(hr))
            return hr;
    }
    if (readOut)
        readOut->QuadPart = done;
    if (writtenOut)
        writtenOut->QuadPart = put;
    return S_OK;
}

HRESULT CFileStream::Commit(DWORD)
{
    // The commit flags are ignored; the file's buffers are flushed.
    return ::FlushFileBuffers(m_file.get()) ? S_OK : HRESULT_FROM_WIN32(::GetLastError());
}

HRESULT CFileStream::Stat(STATSTG* stat, DWORD flags)
{
    if (!stat)
        return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(m_file.get(), &info))
        return HRESULT_FROM_WIN32(::GetLastError());
    stat->type = STGTY_STREAM;
    stat->cbSize.LowPart = info.nFileSizeLow;
    stat->cbSize.HighPart = info.nFileSizeHigh;
    stat->mtime = info.ftLastWriteTime;
    stat->ctime = info.ftCreationTime;
    stat->atime = info.ftLastAccessTime;
    if (!(flags & STATFLAG_NONAME)) {
        // The name is the path given to Open, including its terminator; the caller frees it with
        // CoTaskMemFree, as STATSTG requires.
        size_t bytes = (m_path.size() + 1) * sizeof(wchar_t);
        stat->pwcsName = static_cast<LPOLESTR>(::CoTaskMemAlloc(bytes));
        if (!stat->pwcsName)
            return E_OUTOFMEMORY;
        std::memcpy(stat->pwcsName, m_path.c_str(), bytes);
    }
    return S_OK;
}
