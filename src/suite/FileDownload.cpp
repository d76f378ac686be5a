/*
 * Brings a listed file to disk. The HTTP body is streamed through CFileSink, which writes each
 * piece to a temporary file in the target's folder and feeds the same bytes to a SHA-256 hash.
 * DownloadListedFile checks the target path, caps the transfer at the entry's size, and moves the
 * temporary file over the target only once both size and hash agree. On every exit that does not
 * reach Commit, CTemporaryFile's destructor deletes the temporary file. LocalFileMatches rereads
 * an existing file to compare its size and hash.
 */
#include "suite/FileDownload.h"
#include "suite/SuiteError.h"
#include <shlwapi.h>
#include <vector>

namespace {

// Writes the body to the temporary file and hashes it.
class CFileSink : public IBodySink {
public:
    explicit CFileSink(HANDLE file) : m_file(file) {}
    void Write(const void* data, DWORD size) override
    {
        DWORD written = 0;
        // A short write counts as a failure. The hash is updated only after the write, so it
        // covers the bytes on disk.
        if (!::WriteFile(m_file, data, size, &written, nullptr) || written != size)
            Fail(SQ_E_FILE);
        m_hash.Update(data, size);
    }
    Sha256Digest Finish() { return m_hash.Finish(); }

private:
    HANDLE m_file;
    CSha256 m_hash;
};

// The temporary file, deleted unless the download was committed.
class CTemporaryFile {
public:
    explicit CTemporaryFile(const std::wstring& folder)
    {
        wchar_t name[MAX_PATH + 16] = {};
        // GetTempFileNameW needs the folder to leave room for the generated name within MAX_PATH.
        if (folder.size() >= MAX_PATH - 14 || !::GetTempFileNameW(folder.c_str(), L"sq~", 0, name))
            Fail(SQ_E_FILE);
        m_path = name;
        // GetTempFileNameW with a unique value of 0 has already created the empty file, so
        // CREATE_ALWAYS reopens it. Share mode 0 keeps other openers out while the body is
        // written.
        m_file.reset(::CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!m_file) {
            ::DeleteFileW(m_path.c_str());
            Fail(SQ_E_FILE);
        }
    }
    ~CTemporaryFile()
    {
        // The handle is closed first because the file was opened without delete sharing, which
        // would make DeleteFileW fail.
        m_file.reset();
        if (!m_committed)
            ::DeleteFileW(m_path.c_str());
    }
    HANDLE File() const { return m_file.get(); }
    // Closes the file and moves it over target.
    void Commit(const std::wstring& target)
    {
        // The data is flushed and the handle closed before the move. m_committed is set only after
        // MoveFileExW succeeds, so a failed move still leaves the file to the destructor.
        if (!::FlushFileBuffers(m_file.get()))
            Fail(SQ_E_FILE);
        m_file.reset();
        if (!::MoveFileExW(m_path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            Fail(SQ_E_FILE);
        m_committed = true;
    }

private:
    std::wstring m_path;
    UniqueHandle m_file;
    bool m_committed = false;
};

std::wstring FolderOf(const std::wstring& path)
{
    // For example, "C:\dir\f.bin" gives "C:\dir". Keeping the temporary file on the target's
    // volume matters because MoveFileExW without MOVEFILE_COPY_ALLOWED cannot move across volumes.
    const size_t slash = path.find_last_of(L'\\');
    return path.substr(0, slash);
}

} // namespace

bool IsSafeLocalPath(const std::wstring& path)
{
    // At least four characters guarantee that path[0..2] can be read, with room for a name after
    // "C:\".
    if (path.size() < 4 || path.size() >= MAX_PATH || ::PathIsRelativeW(path.c_str()) || path.back() == L'\\' ||
        path.find(L'/') != std::wstring::npos)
        return false;
    const bool drive = path[1] == L':' && path[2] == L'\\';
    const bool unc = path[0] == L'\\' && path[1] == L'\\' && path[2] != L'?' && path[2] != L'.';
    if (!drive && !unc)
        return false;
    // Each backslash-separated segment is checked. For example, "C:\a\..\b" fails on "..", while
    // the empty leading segments of a UNC path pass.
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos)
            end = path.size();
        const std::wstring_view segment(path.data() + start, end - start);
        if (segment == L"." || segment == L"..")
            return false;
        start = end + 1;
    }
    // Any colon after the drive's is rejected, which rules out stream names such as "C:\a:b".
    return path.find_first_of(L"*?\"<>|") == std::wstring::npos && path.find(L':', 2) == std::wstring::npos;
}

bool LocalFileMatches(const std::wstring& path, const ManifestEntry& entry)
{
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size{};
    // The size is compared first, so a mismatch skips reading the file.
    if (!file || !::GetFileSizeEx(file.get(), &size) || static_cast<uint64_t>(size.QuadPart) != entry.size)
        return false;
    CSha256 hash;
    std::vector<unsigned char> buffer(256 * 1024);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
            return false;
        // A synchronous ReadFile that succeeds with zero bytes marks the end of the file.
        if (got == 0)
            break;
        hash.Update(buffer.data(), got);
    }
    return hash.Finish() == entry.sha256;
}

DWORD DownloadListedFile(const CServiceUrl& url, DWORD stallTimeoutMs, const ManifestEntry& entry,
                         const std::wstring& target, const TransferProgress& progress)
{
    if (!IsSafeLocalPath(target))
        return SQ_E_UNSAFE_NAME;
    CTemporaryFile temporary(FolderOf(target));
    CFileSink sink(temporary.File());
    TransferLimits limits;
    // A body longer than the entry stops as soon as it passes the size, with the same code that a
    // short body gets below.
    limits.maxBytes = entry.size;
    limits.overLimitCode = SQ_E_SIZE_MISMATCH;
    limits.stallTimeoutMs = stallTimeoutMs;
    limits.deadlineTick = TransferDeadline(stallTimeoutMs, entry.size);
    uint64_t received = 0;
    if (DWORD code = HttpGet(url, url.PathOf(entry.path), limits, sink, progress, entry.size, received))
        return code;
    // This catches a short body when the response had no Content-Length header for HttpGet to
    // check.
    if (received != entry.size)
        return SQ_E_SIZE_MISMATCH;
    if (sink.Finish() != entry.sha256)
        return SQ_E_HASH_MISMATCH;
    temporary.Commit(target);
    return SQ_OK;
}
