/*
 * Holds one native value record, either the full layout from enumeration or the partial layout
 * from a query by name, in a reusable byte buffer, and reads type, data, name and strings straight
 * from the record's fields. After a successful fetch, Normalize rewrites the stored data offset
 * and length so they lie inside the buffer and so string-type data starts on an even offset and
 * ends with a NUL. The accessors rely on those rewritten fields. Fields are read with memcpy
 * because records need not be aligned.
 */
#include "registry/NtRegValue.h"
#include "base/LoggingExceptions.h"
#include <algorithm>
#include <cstring>

namespace {

// Type sits at the same offset in both layouts, as the assert checks, so one constant serves both.
constexpr size_t kTypeField = offsetof(KEY_VALUE_FULL_INFORMATION, Type);
constexpr size_t kFullOffsetField = offsetof(KEY_VALUE_FULL_INFORMATION, DataOffset);
constexpr size_t kFullLengthField = offsetof(KEY_VALUE_FULL_INFORMATION, DataLength);
constexpr size_t kFullNameLengthField = offsetof(KEY_VALUE_FULL_INFORMATION, NameLength);
constexpr size_t kPartialLengthField = offsetof(KEY_VALUE_PARTIAL_INFORMATION, DataLength);
static_assert(offsetof(KEY_VALUE_PARTIAL_INFORMATION, Type) == kTypeField);

bool IsStringFamily(ULONG type) noexcept
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

} // namespace

ULONG CNtRegValue::Field(size_t offset) const noexcept
{
    ULONG v = 0;
    // An offset past the buffer end reads as 0 instead of reading outside the buffer.
    if (offset + sizeof v <= m_buffer.size())
        std::memcpy(&v, m_buffer.data() + offset, sizeof v);
    return v;
}

void CNtRegValue::SetField(size_t offset, ULONG value) noexcept
{
    // No bounds check: this is called only after Normalize has grown the buffer past the fixed
    // header.
    std::memcpy(m_buffer.data() + offset, &value, sizeof value);
}

void CNtRegValue::Grow(size_t size)
{
    if (m_buffer.size() < size)
        m_buffer.resize(size); // new bytes are zero
}

ULONG CNtRegValue::DataOffset() const noexcept
{
    // Partial data always follows the 12-byte header directly.
    return m_layout == kFull ? Field(kFullOffsetField) : kValuePartialFixedSize;
}

ULONG CNtRegValue::RawDataLength() const noexcept
{
    return Field(m_layout == kFull ? kFullLengthField : kPartialLengthField);
}

void CNtRegValue::Normalize(ULONG recordSize)
{
    size_t fixed = m_layout == kFull ? kValueFullFixedSize : kValuePartialFixedSize;
    // The reported record size is capped at the buffer's size.
    size_t end = std::min<size_t>(recordSize, m_buffer.size());
    if (end < fixed) { // a success without even the header: treat as empty data
        Grow(fixed);
        std::memset(m_buffer.data(), 0, fixed);
        end = fixed;
    }
    size_t offset = DataOffset();
    size_t length = RawDataLength();
    if (m_layout == kFull) {
        // Where the name ends, capped at the record end.
        size_t nameEnd = fixed + std::min<size_t>(Field(kFullNameLengthField), end - fixed);
        // Empty data may come back without an offset (0xFFFFFFFF): it sits
        // right after the name.
        if (length == 0 && offset > end)
            offset = nameEnd;
        // Keeps the data between the name end and the record end. Example: end 40, name 8 bytes,
        // so nameEnd is 28. An offset of 0xFFFFFFFF with length 0 becomes 28, and an offset of 10
        // is raised to 28.
        offset = std::clamp(offset, nameEnd, end);
    }
    // The length is trimmed to the bytes left after the offset.
    length = std::min(length, end - offset);
    ULONG type = Field(kTypeField);

    if (IsStringFamily(type)) {
        // Text starts on a character boundary (offsets are not always aligned).
        if (offset % 2 != 0) {
            // Shifts the data up one byte. Example: offset 29 and length 6 grow the buffer to 36,
            // move the bytes to 30..35 and set the offset to 30.
            Grow(offset + 1 + length);
            std::memmove(m_buffer.data() + offset + 1, m_buffer.data() + offset, length);
            ++offset;
        }
        // An odd last byte is completed by a zero high half; then the text
        // ends with a NUL, written past the data when it has none.
        size_t charBytes = length + length % 2;
        Grow(offset + charBytes);
        if (length % 2 != 0)
            m_buffer[offset + length] = 0;
        bool endsWithNul = charBytes != 0 && m_buffer[offset + charBytes - 2] == 0 &&
                           m_buffer[offset + charBytes - 1] == 0;
        if (!endsWithNul) {
            Grow(offset + charBytes + sizeof(wchar_t));
            m_buffer[offset + charBytes] = 0;
            m_buffer[offset + charBytes + 1] = 0;
        }
    }
    // Stores the normalized offset and length so that every accessor sees them.
    if (m_layout == kFull)
        SetField(kFullOffsetField, static_cast<ULONG>(offset));
    SetField(m_layout == kFull ? kFullLengthField : kPartialLengthField, static_cast<ULONG>(length));
}

void CNtRegValue::Require() const
{
    // Layout kEmpty, the default or the result of a failed fetch, throws.
    if (m_layout != kFull && m_layout != kPartial)
        throw CImproperValueTypeException();
}

ULONG CNtRegValue::GetType() const
{
    Require();
    return Field(kTypeField);
}

const BYTE* CNtRegValue::GetData() const
{
    Require();
    return m_buffer.data() + DataOffset();
}

ULONG CNtRegValue::GetDataSize() const
{
    Require();
    return RawDataLength();
}

std::wstring_view CNtRegValue::GetName() const
{
    if (m_layout != kFull)
        throw CImproperValueTypeException();
    // The name length is capped at the buffer bytes after the 20-byte header.
    size_t bytes = std::min<size_t>(Field(kFullNameLengthField), m_buffer.size() - kValueFullFixedSize);
    std::wstring_view name(reinterpret_cast<const wchar_t*>(m_buffer.data() + kValueFullFixedSize),
                           bytes / sizeof(wchar_t));
    while (!name.empty() && name.back() == L'\0')
        name.remove_suffix(1);
    return name;
}

size_t CNtRegValue::DataChars() const noexcept
{
    // Rounds an odd byte count up; for example, 5 bytes give 3 characters.
    return (size_t(RawDataLength()) + 1) / 2;
}

const wchar_t* CNtRegValue::Chars() const noexcept
{
    return reinterpret_cast<const wchar_t*>(m_buffer.data() + DataOffset());
}

ULONG CNtRegValue::CountStrings() const
{
    if (GetType() != REG_MULTI_SZ)
        throw CImproperValueTypeException();
    const wchar_t* c = Chars();
    size_t n = DataChars();
    ULONG count = 0;
    // Counts strings until an empty one or the end of the data. Example: "a\0bc\0\0" (6
    // characters) stops at index 5 with count 2.
    for (size_t i = 0; i < n && c[i] != L'\0'; ++i) {
        ++count;
        while (i < n && c[i] != L'\0')
            ++i;
    }
    return count;
}

const wchar_t* CNtRegValue::GetMultiString() const
{
    if (GetType() != REG_MULTI_SZ)
        throw CImproperValueTypeException();
    return Chars();
}

bool CNtRegValue::IsString() const
{
    ULONG type = GetType();
    // A multi-string holding exactly one string also counts as text; GetStringData then returns
    // that string, which ends at its NUL.
    return type == REG_SZ || type == REG_EXPAND_SZ || (type == REG_MULTI_SZ && CountStrings() == 1);
}

const wchar_t* CNtRegValue::GetStringData() const
{
    if (!IsString())
        throw CImproperValueTypeException();
    return Chars();
}
