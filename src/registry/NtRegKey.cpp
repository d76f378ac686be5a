/*
 * Wraps an NT registry key handle, opening, creating, reading, writing and deleting keys and
 * values through the table returned by NtRegistry(). The handle is owned alone: moves transfer it,
 * and Close releases it once. Records come back in caller buffers: small ones on the stack and
 * larger ones on the heap once a call reports the size it needs. Fields are read with memcpy at
 * structure offsets. Value reads go through CNtRegValue::Fill with a lambda, while string reads
 * use the string's own storage.
 */
#include "registry/NtRegKey.h"
#include "registry/NtRegValue.h"
#include "registry/RegRoots.h"
#include "base/LoggingExceptions.h"
#include <cstring>
#include <cwchar>
#include <memory>
#include <utility>

namespace {

// Records up to this size live on the stack.
constexpr ULONG kStackRecord = 1024;
// Basic information of a key name of 255 characters, with room to spare.
constexpr ULONG kSubKeyRecord = 534;
// The stack record for full key information; when the class name makes it too short, QueryInfo
// reads again into a larger buffer.
constexpr ULONG kKeyInfoRecord = 558;

OBJECT_ATTRIBUTES Attributes(HANDLE parent, UNICODE_STRING* name, ULONG flags) noexcept
{
    OBJECT_ATTRIBUTES oa{};
    oa.Length = sizeof oa;
    oa.RootDirectory = parent;
    oa.ObjectName = name;
    oa.Attributes = flags;
    return oa;
}

ULONG ReadUlong(const void* record, size_t offset) noexcept
{
    ULONG v;
    // memcpy reads a field even where the buffer offset is not aligned for a ULONG.
    std::memcpy(&v, static_cast<const BYTE*>(record) + offset, sizeof v);
    return v;
}

// A record buffer that stays on the stack when it is small.
class RecordBuffer {
public:
    void* Get(ULONG size)
    {
        if (size <= sizeof m_stack)
            return m_stack;
        // A second call with a larger size replaces the earlier heap block.
        m_heap.reset(new BYTE[size]);
        return m_heap.get();
    }

private:
    alignas(8) BYTE m_stack[kStackRecord];
    std::unique_ptr<BYTE[]> m_heap;
};

// Environment variables expanded; the text stays as it is when that fails.
void ExpandInPlace(std::wstring& text)
{
    // With no buffer, the call returns the size needed, terminator included, or 0 on failure,
    // which leaves the text unchanged.
    DWORD needed = ::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    std::wstring expanded;
    while (needed != 0) {
        expanded.resize(needed);
        DWORD written = ::ExpandEnvironmentStringsW(text.c_str(), expanded.data(), needed);
        if (written <= needed) {
            // The count includes the terminator: "%X%\a" expanding to 10 characters gives 11 and
            // keeps 10.
            expanded.resize(written ? written - 1 : 0);
            text.swap(expanded);
            return;
        }
        // A larger answer means the buffer was too short; the loop retries with the new size.
        needed = written; // the environment changed in between
    }
}

} // namespace

CNtRegKey::CNtRegKey(CNtRegKey&& other) noexcept : m_handle(other.Detach()) {}

CNtRegKey& CNtRegKey::operator=(CNtRegKey&& other) noexcept
{
    if (this != &other) {
        Close();
        m_handle = other.Detach();
    }
    return *this;
}

CNtRegKey& CNtRegKey::operator=(HKEY key)
{
    // Assigning null only releases the current handle.
    if (key == nullptr)
        Close();
    else if (IsPredefinedRoot(key))
        *this = OpenRootKey(key);
    else if (key != m_handle) {
        Close();
        m_handle = key;
    }
    return *this;
}

void CNtRegKey::Close() noexcept
{
    // The handle is taken out before the close, so a second Close does nothing.
    HANDLE h = std::exchange(m_handle, nullptr);
    if (!h)
        return;
    try {
        NtRegistry().NtClose(h);
    } catch (...) {
        // Closing never fails the caller; a fault here is translated and dropped.
    }
}

HANDLE CNtRegKey::Detach() noexcept
{
    return std::exchange(m_handle, nullptr);
}

NTSTATUS CNtRegKey::Open(HANDLE parent, std::wstring_view name, ACCESS_MASK access)
{
    UNICODE_STRING us;
    NTSTATUS status = MakeCountedString(name, us);
    if (status != STATUS_SUCCESS)
        return status;
    OBJECT_ATTRIBUTES oa = Attributes(parent, &us, OBJ_CASE_INSENSITIVE);
    HANDLE opened = nullptr;
    status = NtRegistry().NtOpenKey(&opened, access, &oa);
    // The old handle is replaced only on success; on failure this object keeps what it had.
    if (status == STATUS_SUCCESS) {
        Close();
        m_handle = opened;
    }
    return status;
}

NTSTATUS CNtRegKey::OpenSubKey(HANDLE parent, std::wstring_view name, ACCESS_MASK access)
{
    // An empty name is refused with an error status before any open is attempted.
    if (name.empty())
        return STATUS_DATATYPE_MISALIGNMENT_ERROR;
    return Open(parent, name, access);
}

void CNtRegKey::Create(HANDLE parent, std::wstring_view name, bool* created)
{
    UNICODE_STRING us;
    NTSTATUS status = MakeCountedString(name, us);
    if (status != STATUS_SUCCESS)
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    // OBJ_OPENIF opens an existing key instead of failing, and the disposition tells which case
    // happened.
    OBJECT_ATTRIBUTES oa = Attributes(parent, &us, OBJ_CASE_INSENSITIVE | OBJ_OPENIF);
    HANDLE opened = nullptr;
    ULONG disposition = 0;
    status = NtRegistry().NtCreateKey(&opened, KEY_ALL_ACCESS, &oa, 0, nullptr, 0, &disposition);
    if (status != STATUS_SUCCESS)
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    Close();
    m_handle = opened;
    if (created)
        *created = disposition == REG_CREATED_NEW_KEY;
}

NTSTATUS CNtRegKey::EnumSubKeyName(ULONG index, std::wstring& name) const
{
    alignas(8) BYTE record[kSubKeyRecord];
    ULONG result = 0;
    NTSTATUS status =
        NtRegistry().NtEnumerateKey(m_handle, index, KeyBasicInformation, record, sizeof record, &result);
    if (status != STATUS_SUCCESS)
        return status;
    // The name length is capped to the room after the fixed header, so the copy never reads past
    // the record.
    ULONG bytes = std::min<ULONG>(ReadUlong(record, offsetof(KEY_BASIC_INFORMATION, NameLength)),
                                  sizeof record - kKeyBasicFixedSize);
    name.assign(reinterpret_cast<const wchar_t*>(record + kKeyBasicFixedSize), bytes / sizeof(wchar_t));
    return status;
}

NTSTATUS CNtRegKey::EnumValue(ULONG index, CNtRegValue& value) const
{
    auto& api = NtRegistry();
    // Fill supplies the buffer and size, and the lambda issues the enumeration for index into it.
    return value.Fill(CNtRegValue::kFull, 0, [&](void* buffer, ULONG size, ULONG* result) {
        return api.NtEnumerateValueKey(m_handle, index, KeyValueFullInformation, buffer, size, result);
    });
}

NTSTATUS CNtRegKey::QueryValue(std::wstring_view name, CNtRegValue& value) const
{
    UNICODE_STRING us;
    NTSTATUS status = MakeCountedString(name, us);
    if (status != STATUS_SUCCESS)
        return status;
    auto& api = NtRegistry();
    return value.Fill(CNtRegValue::kPartial, sizeof(wchar_t), [&](void* buffer, ULONG size, ULONG* result) {
        return api.NtQueryValueKey(m_handle, &us, KeyValuePartialInformation, buffer, size, result);
    });
}

NTSTATUS CNtRegKey::QueryValueInfo(std::wstring_view name, ULONG* type, ULONG* dataSize) const
{
    UNICODE_STRING us;
    NTSTATUS status = MakeCountedString(name, us);
    if (status != STATUS_SUCCESS)
        return status;
    auto& api = NtRegistry();
    alignas(8) BYTE header[kValuePartialFixedSize] = {};
    RecordBuffer larger;
    void* record = header;
    ULONG result = 0;
    status = api.NtQueryValueKey(m_handle, &us, KeyValuePartialInformation, record, sizeof header, &result);
    // The first call passes only the header size. A value with data reports the full size, and the
    // second call reads into a buffer of that size.
    if (status == STATUS_BUFFER_TOO_SMALL && result >= sizeof header) {
        record = larger.Get(result);
        status = api.NtQueryValueKey(m_handle, &us, KeyValuePartialInformation, record, result, &result);
    }
    // A buffer overflow still fills the fixed part, which is all that type and size need.
    if (status != STATUS_SUCCESS && status != STATUS_BUFFER_OVERFLOW)
        return status;
    if (type)
        *type = ReadUlong(record, offsetof(KEY_VALUE_PARTIAL_INFORMATION, Type));
    if (dataSize)
        *dataSize = ReadUlong(record, offsetof(KEY_VALUE_PARTIAL_INFORMATION, DataLength));
    return STATUS_SUCCESS;
}

NTSTATUS CNtRegKey::GetString(std::wstring_view name, std::wstring& text, bool expand) const
{
    UNICODE_STRING us;
    NTSTATUS status = MakeCountedString(name, us);
    if (status != STATUS_SUCCESS) {
        text.clear();
        return status;
    }
    constexpr size_t kHeaderChars = kValuePartialFixedSize / sizeof(wchar_t);
    auto& api = NtRegistry();
    // Using the whole capacity lets a short value fit without any allocation.
    text.resize(text.capacity()); // the string's own storage is the buffer
    for (;;) {
        ULONG bytes = static_cast<ULONG>(std::min<size_t>(text.size() * sizeof(wchar_t), 0xFFFFFFFEUL));
        ULONG result = 0;
        status = api.NtQueryValueKey(m_handle, &us, KeyValuePartialInformation, text.data(), bytes, &result);
        if (status == STATUS_SUCCESS)
            break;
        text.clear();
        // Grow only when the value did grow: a repeated short answer that asks
        // for no more room would otherwise loop for ever.
        if (!IsBufferShortStatus(status) || result <= bytes)
            return status;
        // Adding 1 before halving rounds an odd byte count up to whole characters.
        text.resize((size_t(result) + 1) / sizeof(wchar_t));
    }
    ULONG type = ReadUlong(text.data(), offsetof(KEY_VALUE_PARTIAL_INFORMATION, Type));
    ULONG length = ReadUlong(text.data(), offsetof(KEY_VALUE_PARTIAL_INFORMATION, DataLength));
    // Example: 7 data bytes give 4 characters; the fourth has only its low byte stored, so its
    // high byte, data byte 7, is zeroed below.
    size_t chars = std::min<size_t>((size_t(length) + 1) / sizeof(wchar_t), text.size() - kHeaderChars);
    if (length % 2 != 0 && chars * sizeof(wchar_t) > length) // an odd last byte: zero high half
        reinterpret_cast<BYTE*>(text.data() + kHeaderChars)[length] = 0;
    // The fixed header at the start of the record is dropped by moving the data down over it.
    std::wmemmove(text.data(), text.data() + kHeaderChars, chars);
    text.resize(chars);
    // Stored strings usually end with their terminator, and anything after the first NUL is cut as
    // well.
    size_t nul = text.find(L'\0');
    if (nul != std::wstring::npos)
        text.resize(nul);

    // Only REG_EXPAND_SZ values are expanded, and only when asked; other types come back as
    // stored.
    if (expand && type == REG_EXPAND_SZ)
        ExpandInPlace(text);
    return STATUS_SUCCESS;
}

NTSTATUS CNtRegKey::SetString(std::wstring_view name, const std::wstring& text, bool expand) const
{
    if (text.size() >= 0xFFFFFFFFUL / sizeof(wchar_t))
        return STATUS_INVALID_PARAMETER;
    // The size counts the terminator: "abc" is written as 8 bytes.
    ULONG size = static_cast<ULONG>((text.size() + 1) * sizeof(wchar_t));
    return SetValue(name, expand ? REG_EXPAND_SZ : REG_SZ, text.c_str(), size);
}

NTSTATUS CNtRegKey::SetDword(std::wstring_view name, DWORD number) const
{
    return SetValue(name, REG_DWORD, &number, sizeof number);
}

NTSTATUS CNtRegKey::SetValue(std::wstring_view name, ULONG type, const void* data, ULONG size) const
{
    UNICODE_STRING us;
    NTSTATUS status = MakeCountedString(name, us);
    if (status != STATUS_SUCCESS)
        return status;
    // The API takes a non-const pointer; the data is passed through unchanged.
    return NtRegistry().NtSetValueKey(m_handle, &us, 0, type, const_cast<void*>(data), size);
}

NTSTATUS CNtRegKey::DeleteValue(std::wstring_view name) const
{
    UNICODE_STRING us;
    NTSTATUS status = MakeCountedString(name, us);
    if (status != STATUS_SUCCESS)
        return status;
    return NtRegistry().NtDeleteValueKey(m_handle, &us);
}

NTSTATUS CNtRegKey::DeleteKey() const
{
    // Deletes the key this handle refers to; the handle itself stays open until Close.
    return NtRegistry().NtDeleteKey(m_handle);
}

NTSTATUS CNtRegKey::QueryInfo(ULONG* subKeys, ULONG* values, ULONG* maxValueName, ULONG* maxValueData) const
{
    auto& api = NtRegistry();
    alignas(8) BYTE fixed[kKeyInfoRecord];
    RecordBuffer larger;
    void* record = fixed;
    ULONG result = 0;
    NTSTATUS status = api.NtQueryKey(m_handle, KeyFullInformation, record, sizeof fixed, &result);
    // A long class name does not fit: read the whole record once more.
    if (IsBufferShortStatus(status) && result > sizeof fixed) {
        record = larger.Get(result);
        status = api.NtQueryKey(m_handle, KeyFullInformation, record, result, &result);
    }
    if (status != STATUS_SUCCESS)
        return status;
    // Each out pointer is optional, and a null one is left out.
    if (subKeys)
        *subKeys = ReadUlong(record, offsetof(KEY_FULL_INFORMATION, SubKeys));
    if (values)
        *values = ReadUlong(record, offsetof(KEY_FULL_INFORMATION, Values));
    if (maxValueName)
        *maxValueName = ReadUlong(record, offsetof(KEY_FULL_INFORMATION, MaxValueNameLen));
    if (maxValueData)
        *maxValueData = ReadUlong(record, offsetof(KEY_FULL_INFORMATION, MaxValueDataLen));
    return status;
}
