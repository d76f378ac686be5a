#pragma once
// One open registry key over the native registry services. Plain operations
// return the native status (0 = success); only Create throws.
#include "registry/NtRegistryApi.h"
#include <string>
#include <string_view>

class CNtRegValue;

class CNtRegKey {
public:
    CNtRegKey() noexcept = default;
    // Takes ownership of an open native key handle.
    explicit CNtRegKey(HANDLE handle) noexcept : m_handle(handle) {}
    CNtRegKey(CNtRegKey&& other) noexcept;
    CNtRegKey& operator=(CNtRegKey&& other) noexcept;
    CNtRegKey(const CNtRegKey&) = delete;
    CNtRegKey& operator=(const CNtRegKey&) = delete;
    ~CNtRegKey() { Close(); }

    // A predefined root opens a fresh handle to the root's native object
    // (none for roots without one); any other value is taken over as an open
    // handle; nullptr empties the key. Throws as OpenRootKey.
    CNtRegKey& operator=(HKEY key);

    HANDLE Handle() const noexcept { return m_handle; }
    explicit operator bool() const noexcept { return m_handle != nullptr; }
    // Closes the handle (errors while closing are swallowed).
    void Close() noexcept;
    HANDLE Detach() noexcept;

    // Opens name below parent (an absolute native path when parent is null);
    // on success this key takes the new handle, otherwise it is unchanged.
    NTSTATUS Open(HANDLE parent, std::wstring_view name, ACCESS_MASK access);
    // As Open, but an empty name makes no call and returns
    // STATUS_DATATYPE_MISALIGNMENT_ERROR (0xC00002C5).
    NTSTATUS OpenSubKey(HANDLE parent, std::wstring_view name, ACCESS_MASK access);
    // Creates or opens name below parent with full access. Throws
    // CErrorCodeException (NT status). created: a new key was made.
    void Create(HANDLE parent, std::wstring_view name, bool* created = nullptr);

    // Name of the subkey at index (key names fit the fixed 534-byte record).
    NTSTATUS EnumSubKeyName(ULONG index, std::wstring& name) const;
    NTSTATUS EnumValue(ULONG index, CNtRegValue& value) const;
    NTSTATUS QueryValue(std::wstring_view name, CNtRegValue& value) const;
    NTSTATUS QueryValueInfo(std::wstring_view name, ULONG* type, ULONG* dataSize) const;
    // The value's data as text (whatever its type), into text's own storage;
    // REG_EXPAND_SZ values are expanded when expand is set.
    NTSTATUS GetString(std::wstring_view name, std::wstring& text, bool expand) const;

    NTSTATUS SetString(std::wstring_view name, const std::wstring& text, bool expand) const;
    NTSTATUS SetDword(std::wstring_view name, DWORD number) const;
    NTSTATUS SetValue(std::wstring_view name, ULONG type, const void* data, ULONG size) const;
    NTSTATUS DeleteValue(std::wstring_view name) const;
    // Deletes this key (it must have no subkeys); the handle stays open.
    NTSTATUS DeleteKey() const;
    // Counts and maxima (bytes); every out is optional.
    NTSTATUS QueryInfo(ULONG* subKeys, ULONG* values, ULONG* maxValueName, ULONG* maxValueData) const;

private:
    HANDLE m_handle = nullptr;
};
