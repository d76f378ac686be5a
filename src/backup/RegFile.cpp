/*
 * Writes the text of a registry export file: key headers, value records in hex form and deletion
 * records. It does this through a writer that appends to a file and a transaction that buffers the
 * same records until Commit. BaseState does the formatting and tracks the current key, while each
 * object supplies WriteText: the file writer writes straight away and cuts off any partial write,
 * and the transaction appends to its buffer. Commit hands the buffer to the parent in one write
 * and passes on the transaction's current key. CreateRegFile creates the file and writes the byte
 * order mark and header line.
 */
#include "backup/RegFile.h"
#include "base/LoggingExceptions.h"
#include "base/Text.h"
#include <cstring>
#include <vector>

// {6DAACBD5-F4E6-43C7-9AE9-C5E7D68CC44C}
const IID IID_IRegFile = {0x6DAACBD5, 0xF4E6, 0x43C7, {0x9A, 0xE9, 0xC5, 0xE7, 0xD6, 0x8C, 0xC4, 0x4C}};
// {DB57BCDF-E708-45BE-B8A7-01E7DFE0FC8B}
const IID IID_IRegFileTrans = {0xDB57BCDF, 0xE708, 0x45BE, {0xB8, 0xA7, 0x01, 0xE7, 0xDF, 0xE0, 0xFC, 0x8B}};

namespace {

// This is the starting size of the buffer for a value query; a larger value costs one more query.
constexpr ULONG kExportBuffer = 2048;
// Each hex line holds up to 32 "xx," groups, and every line but the last ends with a backslash.
constexpr size_t kBytesPerLine = 32;

// A transaction answers both of its interfaces; IUnknown is its IRegFile face.
struct CTransactionIFaces {
    template <class T>
    static bool Find(T* self, REFIID iid, void** out) noexcept
    {
        if (IsEqualIID(iid, IID_IRegFileTrans)) {
            *out = static_cast<IRegFileTrans*>(self);
            return true;
        }
        if (IsEqualIID(iid, IID_IRegFile) || IsEqualIID(iid, IID_IUnknown)) {
            *out = static_cast<IRegFile*>(self);
            return true;
        }
        return false;
    }
};

using RegFileObject = CUnknownFoundation<CRegFile::RegFileImp, CRefCount, CChainIFaceWithIID<IRegFile, &IID_IRegFile>>;
using TransactionObject = CUnknownFoundation<CRegFile::TransactionImp, CRefCount, CTransactionIFaces>;

std::wstring_view WithoutTrailingBackslashes(std::wstring_view path)
{
    while (!path.empty() && path.back() == L'\\')
        path.remove_suffix(1);
    return path;
}

// A line break or NUL inside a name would end the record early: the file
// could not give the name back, so such a name is refused before anything
// is written (and the caller then deletes nothing).
void RequireWritable(std::wstring_view name)
{
    // The explicit length of 3 keeps the NUL in the set, since a plain literal would end at it.
    if (name.find_first_of(std::wstring_view(L"\0\r\n", 3)) != std::wstring_view::npos)
        throw CErrorCodeException(ERROR_INVALID_NAME, ERRKIND_WIN32, L"name cannot be written to a registry file");
}

void AppendHexLines(std::wstring& out, const BYTE* data, ULONG size)
{
    static const wchar_t kDigits[] = L"0123456789abcdef";
    size_t done = 0;
    // Example: 40 bytes give a first line of 32 groups ending in ",\" and a second line of 8
    // groups whose last comma is removed. Each line starts with three spaces.
    do {
        size_t count = std::min<size_t>(kBytesPerLine, size - done);
        out += L"   ";
        for (size_t i = 0; i < count; ++i) {
            BYTE b = data[done + i];
            out += kDigits[b >> 4];
            out += kDigits[b & 0xF];
            out += L',';
        }
        done += count;
        if (done == size)
            out.pop_back();
        else
            out += L'\\';
        out += L"\r\n";
    } while (done < size);
}

} // namespace

TRefPtr<IRegFile> TransactionFile(IRegFileTrans* transaction)
{
    TRefPtr<IRegFile> file;
    // A transaction made by BeginTransaction answers IID_IRegFile with its IRegFile face. A null
    // transaction, or one that refuses the query, raises an exception.
    if (!transaction || FAILED(transaction->QueryInterface(IID_IRegFile, reinterpret_cast<void**>(file.put()))))
        throw CMessageException(L"transaction without a registry file interface");
    return file;
}

// Example: the name a\b"c is written as a\\b\"c.
std::wstring RegFileText::EscapeName(std::wstring_view name)
{
    std::wstring out;
    out.reserve(name.size() + 2);
    for (wchar_t c : name) {
        // A quote is escaped too: unescaped, it would end the name early for
        // every reader of the file.
        if (c == L'\\' || c == L'"')
            out += L'\\';
        out += c;
    }
    return out;
}

std::wstring RegFileText::ValueRecord(std::wstring_view name, ULONG type, const BYTE* data, ULONG size)
{
    // The empty name is the default value and is written as @. Every value is written as
    // hex(type), so any type round-trips byte for byte. Example: type 1 with bytes 41 00 gives
    // @=hex(1):   41,00 followed by CRLF.
    std::wstring out = name.empty() ? std::wstring(L"@") : L"\"" + EscapeName(name) + L"\"";
    out += FormatText(L"=hex(%lx):", type);
    if (size == 0)
        out += L"\r\n";
    else
        AppendHexLines(out, data, size);
    return out;
}

void CRegFile::BaseState::SetKey(std::wstring_view path)
{
    path = WithoutTrailingBackslashes(path);
    RequireWritable(path);
    // A header is written only when the key changes, compared without regard to case. Values of
    // the same key therefore share one header, and a path that differs only in case reuses the
    // earlier header.
    if (!m_currentKey.empty() && EqualsNoCase(path, m_currentKey))
        return;
    std::wstring text = L"\r\n[";
    text.append(path);
    text += L"]\r\n";
    WriteText(text);
    m_currentKey.assign(path);
}

void CRegFile::BaseState::DeleteKey(std::wstring_view path)
{
    path = WithoutTrailingBackslashes(path);
    RequireWritable(path);
    std::wstring text = L"\r\n[-";
    text.append(path);
    text += L"]\r\n";
    WriteText(text);
    // After a deletion record no key is current, so AddValue and DeleteValue throw until SetKey
    // writes a header again.
    m_currentKey.clear();
}

void CRegFile::BaseState::ExportValue(const CNtRegKey& key, std::wstring_view name)
{
    UNICODE_STRING us;
    NTSTATUS status = MakeCountedString(name, us);
    if (status != STATUS_SUCCESS)
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    std::vector<BYTE> record(kExportBuffer);
    ULONG result = 0;
    auto& api = NtRegistry();
    status = api.NtQueryValueKey(key.Handle(), &us, KeyValuePartialInformation, record.data(),
                                 static_cast<ULONG>(record.size()), &result);
    // There is one retry at the reported size, and never less than the fixed part, so Type and
    // DataLength can be read. If the second query still fails, the check below throws.
    if (IsBufferShortStatus(status)) {
        record.resize(std::max<size_t>(result, kValuePartialFixedSize));
        status = api.NtQueryValueKey(key.Handle(), &us, KeyValuePartialInformation, record.data(),
                                     static_cast<ULONG>(record.size()), &result);
    }
    if (status != STATUS_SUCCESS)
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    ULONG type, length;
    std::memcpy(&type, record.data() + offsetof(KEY_VALUE_PARTIAL_INFORMATION, Type), sizeof type);
    std::memcpy(&length, record.data() + offsetof(KEY_VALUE_PARTIAL_INFORMATION, DataLength), sizeof length);
    // A record shorter than the length it announces would export made-up bytes.
    if (length > record.size() - kValuePartialFixedSize)
        throw CErrorCodeException(static_cast<DWORD>(STATUS_BUFFER_OVERFLOW), ERRKIND_NTSTATUS);
    AddValue(name, type, record.data() + kValuePartialFixedSize, length);
}

void CRegFile::BaseState::AddValue(std::wstring_view name, ULONG type, const BYTE* data, ULONG size)
{
    if (m_currentKey.empty())
        throw CBaseLoggingException(L"no key set to which to add value");
    RequireWritable(name);
    WriteText(RegFileText::ValueRecord(name, type, data, size));
}

void CRegFile::BaseState::DeleteValue(std::wstring_view name)
{
    if (m_currentKey.empty())
        throw CBaseLoggingException(L"no key set from which to remove value");
    RequireWritable(name);
    std::wstring text = name.empty() ? std::wstring(L"@") : L"\"" + RegFileText::EscapeName(name) + L"\"";
    text += L"=-\r\n";
    WriteText(text);
}

TRefPtr<IRegFileTrans> CRegFile::BaseState::BeginTransaction()
{
    return TRefPtr<IRegFileTrans>(new TransactionObject(this));
}

void CRegFile::RegFileImp::WriteText(std::wstring_view text)
{
    if (text.empty())
        return;
    LARGE_INTEGER start{};
    ::SetFilePointerEx(m_file.get(), LARGE_INTEGER{}, &start, FILE_CURRENT);
    const DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    DWORD written = 0;
    BOOL ok = ::WriteFile(m_file.get(), text.data(), bytes, &written, nullptr);
    DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
    if (ok && written == bytes)
        return;
    // WriteFile reporting success but writing fewer bytes is treated as a full disk.
    if (error == ERROR_SUCCESS)
        error = ERROR_HANDLE_DISK_FULL;
    // Cut a partial record off again: the next record must not be glued to it.
    ::SetFilePointerEx(m_file.get(), start, nullptr, FILE_BEGIN);
    ::SetEndOfFile(m_file.get());
    throw CErrorCodeException(error, ERRKIND_WIN32, L"Failure in WriteFile");
}

void CRegFile::TransactionImp::WriteText(std::wstring_view text)
{
    // Nothing reaches the file until Commit. Until then the transaction keeps its own current key,
    // separate from the parent's.
    m_buffer.append(text);
}

void CRegFile::TransactionImp::Commit()
{
    // An empty buffer leaves the parent's current key alone, so a transaction that wrote nothing
    // changes nothing.
    if (m_buffer.empty())
        return;
    // The whole buffer goes out in one WriteText. If that fails, it cuts off what it wrote and
    // throws before the buffer is cleared or the key is handed on, so the file gets all of the
    // transaction or none of it.
    m_parent->WriteText(m_buffer);
    m_buffer.clear();
    m_parent->m_currentKey = std::move(m_currentKey);
    m_currentKey.clear();
}

TRefPtr<IRegFile> CreateRegFile(const std::wstring& fileName, bool raise)
{
    // CREATE_ALWAYS replaces any existing file, and share mode 0 keeps the file from being opened
    // by anyone else while the writer holds it.
    UniqueHandle file(::CreateFileW(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        DWORD error = ::GetLastError();
        if (raise)
            throw CErrorCodeException(error, ERRKIND_WIN32);
        return {};
    }
    TRefPtr<IRegFile> writer(new RegFileObject(std::move(file)));
    std::wstring start;
    // U+FEFF is written first as a UTF-16 wchar_t, which marks the file as Unicode text for
    // readers.
    start += L'\xFEFF';
    start.append(RegFileText::kHeaderLine);
    start += L"\r\n";
    try {
        static_cast<CRegFile::RegFileImp*>(writer.get())->WriteText(start);
    } catch (...) {
        if (raise)
            throw;
        return {};
    }
    return writer;
}
