#pragma once
// One registry value as the native services return it, in a buffer that is
// reused from call to call: a loop over many values allocates only when a
// bigger value turns up.
#include "registry/NtRegistryApi.h"
#include <string_view>
#include <vector>

class CNtRegValue {
public:
    enum Layout : int {
        kEmpty = -1,
        kFull = 1,    // KEY_VALUE_FULL_INFORMATION (enumeration)
        kPartial = 2, // KEY_VALUE_PARTIAL_INFORMATION (query by name)
    };

    int GetLayout() const noexcept { return m_layout; }
    const std::vector<BYTE>& Buffer() const noexcept { return m_buffer; }

    // Every accessor throws CImproperValueTypeException when the value is
    // empty or its layout or type does not allow the access.
    ULONG GetType() const;
    // The data, not necessarily aligned: copy numbers out with memcpy.
    const BYTE* GetData() const;
    ULONG GetDataSize() const;
    // Full layout only; trailing NULs removed. Valid until the next fetch.
    std::wstring_view GetName() const;
    // REG_SZ, REG_EXPAND_SZ, or REG_MULTI_SZ holding exactly one string.
    bool IsString() const;
    // The NUL-terminated text (IsString only).
    const wchar_t* GetStringData() const;
    // REG_MULTI_SZ only: the first string, each NUL-terminated, and the
    // number of strings before the empty one that ends the list.
    const wchar_t* GetMultiString() const;
    ULONG CountStrings() const;

private:
    friend class CNtRegKey;

    // Runs a native fetch into the buffer: one retry after growing to the
    // reported length (+ extra bytes), never a third call.
    template <class Fetch>
    NTSTATUS Fill(Layout layout, ULONG extra, Fetch fetch);
    // After a successful fetch: a well-formed offset, and string data that
    // starts on a character boundary and ends with a NUL inside the buffer.
    void Normalize(ULONG recordSize);

    ULONG DataOffset() const noexcept;
    ULONG RawDataLength() const noexcept;
    ULONG Field(size_t offset) const noexcept;
    void SetField(size_t offset, ULONG value) noexcept;
    void Require() const;
    void Grow(size_t size);
    // Characters of the data: a trailing odd byte is the low half of a last
    // character whose high half is zero.
    size_t DataChars() const noexcept;
    const wchar_t* Chars() const noexcept;

    std::vector<BYTE> m_buffer;
    int m_layout = kEmpty;
};

template <class Fetch>
NTSTATUS CNtRegValue::Fill(Layout layout, ULONG extra, Fetch fetch)
{
    m_layout = layout;
    ULONG result = 0;
    NTSTATUS status = fetch(m_buffer.data(), static_cast<ULONG>(m_buffer.size()), &result);
    if (IsBufferShortStatus(status)) {
        Grow(size_t(result) + extra);
        status = fetch(m_buffer.data(), static_cast<ULONG>(m_buffer.size()), &result);
    }
    if (status != STATUS_SUCCESS) {
        m_layout = kEmpty;
        return status;
    }
    Normalize(result);
    return status;
}
