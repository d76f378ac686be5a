/*
 * Validates a hive image in one pass. HiveChecker first checks the base block. It then tiles every
 * bin with cells, recording where each allocated cell starts. Finally it walks the key tree from
 * the root, accepting only offsets that are recorded allocated cell starts. The first problem
 * throws a Refusal, which CheckHiveImage turns into a result with a reason. CheckHiveFile maps the
 * file read-only and hands the view to CheckHiveImage.
 */
#include "defrag/HiveFile.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "base/LoggingExceptions.h"
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The base block of 4096 bytes precedes the bins. Every cell offset stored in the hive counts from
// the first bin, not from the file start.
constexpr size_t kBaseBlockSize = 4096;
constexpr uint32_t kBinAlignment = 4096;
constexpr uint32_t kBinHeaderSize = 0x20;
// Marks a key that has no security cell.
constexpr uint32_t kNoCell = 0xFFFFFFFF;
constexpr uint32_t kKeyFixedSize = 0x4C;
constexpr uint32_t kValueFixedSize = 0x14;
constexpr uint32_t kSecurityFixedSize = 0x14;
// When this bit of a value's data size is set, the data sits in the offset field itself.
constexpr uint32_t kResidentData = 0x80000000;

// The first reason for refusal leaves the walk at once.
struct Refusal {
    std::wstring reason;
};

[[noreturn]] void Refuse(std::wstring reason)
{
    throw Refusal{std::move(reason)};
}

// memcpy reads from any alignment, in host byte order, which on Windows matches the file's
// little-endian layout.
uint16_t Read16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint32_t Read32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint64_t Read64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// XOR of the first 127 double words; 0 and all ones are never stored.
uint32_t BaseBlockChecksum(const uint8_t* base)
{
    uint32_t sum = 0;
    // 0x1FC bytes are 127 double words. The result is compared with the double word at 0x1FC, just
    // after the summed range.
    for (size_t at = 0; at < 0x1FC; at += 4)
        sum ^= Read32(base + at);
    if (sum == 0xFFFFFFFF)
        return 0xFFFFFFFE;
    return sum == 0 ? 1 : sum;
}

struct MappedViewTraits {
    using Handle = const void*;
    static Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ::UnmapViewOfFile(h); }
};
using UniqueMappedView = Unique<MappedViewTraits>;

// Holds one bit per 8-byte slot, since cells start on 8-byte boundaries. For example, 100 slots
// round up to 2 words.
class BitSet {
public:
    explicit BitSet(size_t count) : m_words((count + 63) / 64) {}
    bool Test(size_t i) const { return (m_words[i / 64] >> (i % 64)) & 1; }
    void Set(size_t i) { m_words[i / 64] |= uint64_t{1} << (i % 64); }

private:
    std::vector<uint64_t> m_words;
};

class HiveChecker {
public:
    HiveChecker(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // The order is required. The base block sets m_binsSize before the bit sets are sized, and
    // every bin must be scanned before WalkKeys, because CellAt accepts only cell starts the scan
    // recorded.
    HiveFileFacts Check()
    {
        m_facts.fileSize = m_size;
        CheckBaseBlock();
        m_bins = m_data + kBaseBlockSize;
        // For example, 0x100000 bytes of bins give 131,072 slots, which is 2048 words.
        m_cellStarts = BitSet(m_binsSize / 8);
        m_keysSeen = BitSet(m_binsSize / 8);
        m_securitySeen = BitSet(m_binsSize / 8);
        // CheckBin returns at plus a nonzero multiple of 4096 that is never past the bins' end.
        // The loop therefore advances and stops exactly at m_binsSize.
        for (uint32_t at = 0; at < m_binsSize;)
            at = CheckBin(at);
        WalkKeys();
        return m_facts;
    }

private:
    struct Cell {
        const uint8_t* data;
        uint32_t size; // payload bytes after the size field
    };

    void CheckBaseBlock()
    {
        // The empty file gets its own reason before the signature test reads any bytes.
        if (m_size == 0)
            Refuse(L"the file is empty");
        if (m_size < 4 || std::memcmp(m_data, "regf", 4) != 0)
            Refuse(L"no \"regf\" signature");
        if (m_size < kBaseBlockSize)
            Refuse(L"the file is shorter than a base block");
        if (Read32(m_data + 0x1FC) != BaseBlockChecksum(m_data))
            Refuse(L"the base block checksum does not match");
        if (Read32(m_data + 0x04) != Read32(m_data + 0x08))
            Refuse(L"the sequence numbers differ (the hive was not written completely)");
        const uint32_t major = Read32(m_data + 0x14);
        m_facts.minorVersion = Read32(m_data + 0x18);
        if (major != 1 || m_facts.minorVersion < 2 || m_facts.minorVersion > 6)
            Refuse(FormatText(L"unsupported format version %u.%u", major, m_facts.minorVersion));
        if (Read32(m_data + 0x1C) != 0)
            Refuse(FormatText(L"not a primary hive file (type %u)", Read32(m_data + 0x1C)));
        if (Read32(m_data + 0x20) != 1)
            Refuse(FormatText(L"unknown file format %u", Read32(m_data + 0x20)));
        m_binsSize = Read32(m_data + 0x28);
        // m_size - kBaseBlockSize cannot wrap here because the file was already shown to hold a
        // full base block.
        if (m_binsSize == 0 || m_binsSize % kBinAlignment != 0 || m_binsSize > m_size - kBaseBlockSize)
            Refuse(FormatText(L"hive bins size 0x%X does not fit the file", m_binsSize));
        m_root = Read32(m_data + 0x24);
        // The root offset is only range-checked here. The walk later requires an allocated "nk"
        // cell at it.
        if (m_root >= m_binsSize)
            Refuse(FormatText(L"root cell 0x%X lies outside the hive bins", m_root));
        m_facts.lastReorganized = Read64(m_data + 0xA8);
    }

    // Checks the bin at a hive offset and its cells; returns the next bin's offset.
    uint32_t CheckBin(uint32_t at)
    {
        const uint8_t* bin = m_bins + at;
        // The header-size test comes first, so the signature is read only when 0x20 bytes remain
        // in the bins.
        if (m_binsSize - at < kBinHeaderSize || std::memcmp(bin, "hbin", 4) != 0)
            Refuse(FormatText(L"bin at 0x%X has no \"hbin\" signature", at));
        if (Read32(bin + 4) != at)
            Refuse(FormatText(L"bin at 0x%X gives its offset as 0x%X", at, Read32(bin + 4)));
        const uint32_t size = Read32(bin + 8);
        // The comparison is written as size > m_binsSize - at, which cannot overflow as at + size
        // could.
        if (size == 0 || size % kBinAlignment != 0 || size > m_binsSize - at)
            Refuse(FormatText(L"bin at 0x%X has size 0x%X", at, size));
        const uint32_t end = at + size;
        for (uint32_t cell = at + kBinHeaderSize; cell < end;) {
            const int32_t raw = static_cast<int32_t>(Read32(m_bins + cell));
            // Negative sizes mark allocated cells and positive sizes mark free ones. 0u minus the
            // raw value gives the magnitude without signed overflow; for example, -0x58 becomes
            // 0x58, and INT_MIN becomes 0x80000000, which then fails the bin-end test.
            const uint32_t length = raw < 0 ? 0u - static_cast<uint32_t>(raw) : static_cast<uint32_t>(raw);
            if (length == 0)
                Refuse(FormatText(L"cell at 0x%X has size 0", cell));
            if (length % 8 != 0)
                Refuse(FormatText(L"cell at 0x%X has size %u, not a multiple of 8", cell, length));
            // Cells start at 8-byte multiples inside a 4096-aligned bin, so at least 8 bytes
            // remain for each size field that is read.
            if (length > end - cell)
                Refuse(FormatText(L"cell at 0x%X crosses the end of its bin", cell));
            if (raw < 0) {
                m_facts.allocatedBytes += length;
                // Only starts of allocated cells are recorded. Offsets into free cells or into the
                // middle of a cell are therefore refused later.
                m_cellStarts.Set(cell / 8);
            } else {
                m_facts.freeBytes += length;
            }
            cell += length;
        }
        return end;
    }

    // The allocated cell at a hive offset, holding at least minSize payload bytes.
    Cell CellAt(uint32_t offset, uint64_t minSize, const wchar_t* what)
    {
        if (offset >= m_binsSize || offset % 8 != 0 || !m_cellStarts.Test(offset / 8))
            Refuse(FormatText(L"%ls at 0x%X is not an allocated cell", what, offset));
        // The stored size is negative. Negating it and removing the 4-byte size field gives the
        // payload: -0x58 yields 0x54, enough for a key's 0x4C fixed part.
        const uint32_t size = (0u - Read32(m_bins + offset)) - 4;
        // minSize is 64-bit, so callers' products such as count * 4 cannot wrap before the
        // comparison.
        if (minSize > size)
            Refuse(FormatText(L"%ls at 0x%X is larger than its cell", what, offset));
        return {m_bins + offset + 4, size};
    }

    Cell SignedCell(uint32_t offset, uint32_t minSize, const char* signature, const wchar_t* what)
    {
        Cell cell = CellAt(offset, minSize, what);
        if (std::memcmp(cell.data, signature, 2) != 0)
            Refuse(FormatText(L"%ls at 0x%X has no \"%hs\" signature", what, offset, signature));
        return cell;
    }

    void WalkKeys()
    {
        // An explicit stack of (offset, depth) pairs keeps the depth of the stored tree from
        // becoming recursion depth. The root is level 1.
        std::vector<std::pair<uint32_t, unsigned>> pending{{m_root, 1}};
        std::vector<uint32_t> children;
        while (!pending.empty()) {
            auto [offset, depth] = pending.back();
            pending.pop_back();
            if (m_keysSeen.Test(offset / 8))
                Refuse(FormatText(L"key at 0x%X is reached twice (a looping list)", offset));
            children.clear();
            CheckKey(offset, children);
            // A key is marked only after it passes its own checks.
            m_keysSeen.Set(offset / 8);
            // Only keys with children are refused at the limit, so keys on level 512 are still
            // accepted.
            if (!children.empty() && depth >= kMaxHiveKeyDepth)
                Refuse(FormatText(L"the key tree is deeper than %u levels", kMaxHiveKeyDepth));
            for (uint32_t child : children)
                pending.emplace_back(child, depth + 1);
        }
    }

    void CheckKey(uint32_t offset, std::vector<uint32_t>& children)
    {
        const Cell key = SignedCell(offset, kKeyFixedSize, "nk", L"key");
        // The name length at 0x48 must fit in the payload after the fixed part.
        if (Read16(key.data + 0x48) > key.size - kKeyFixedSize)
            Refuse(FormatText(L"key at 0x%X has a name longer than its cell", offset));
        ++m_facts.keys;
        const uint32_t security = Read32(key.data + 0x2C);
        if (security != kNoCell)
            CheckSecurity(security);
        // A class name is checked only when its length is nonzero, and it must fit in the cell at
        // 0x30.
        if (const uint16_t classLength = Read16(key.data + 0x4A))
            CellAt(Read32(key.data + 0x30), classLength, L"class name");
        // The value count is at 0x24 and the value list offset at 0x28.
        if (const uint32_t values = Read32(key.data + 0x24))
            CheckValues(Read32(key.data + 0x28), values);
        const uint32_t subkeys = Read32(key.data + 0x14);
        if (subkeys == 0)
            return;
        // Subkeys are listed through the cell at 0x1C. Their number must equal the count at 0x14.
        CollectSubkeys(Read32(key.data + 0x1C), children, true);
        if (children.size() != subkeys)
            Refuse(FormatText(L"key at 0x%X counts %u subkeys but lists %u", offset, subkeys,
                              static_cast<unsigned>(children.size())));
    }

    void CollectSubkeys(uint32_t offset, std::vector<uint32_t>& children, bool indexAllowed)
    {
        const Cell list = CellAt(offset, 4, L"subkey list");
        const uint16_t count = Read16(list.data + 2);
        const char* signature = reinterpret_cast<const char*>(list.data);
        // "lf" and "lh" entries are 8 bytes, an offset plus a hash. "li" and "ri" entries are
        // 4-byte offsets.
        const bool pairs = std::memcmp(signature, "lf", 2) == 0 || std::memcmp(signature, "lh", 2) == 0;
        const bool index = std::memcmp(signature, "ri", 2) == 0;
        if (!pairs && !index && std::memcmp(signature, "li", 2) != 0)
            Refuse(FormatText(L"subkey list at 0x%X has an unknown signature", offset));
        // An "ri" index may point only to leaf lists. This bounds the recursion at two levels.
        if (index && !indexAllowed)
            Refuse(FormatText(L"subkey index at 0x%X points to another index", offset));
        const uint32_t stride = pairs ? 8 : 4;
        // For example, 3 "lf" entries need 4 + 24 = 28 payload bytes.
        if (4 + uint64_t{count} * stride > list.size)
            Refuse(FormatText(L"subkey list at 0x%X is larger than its cell", offset));
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t entry = Read32(list.data + 4 + i * stride);
            if (index)
                CollectSubkeys(entry, children, false);
            else
                children.push_back(entry);
        }
    }

    void CheckValues(uint32_t listOffset, uint32_t count)
    {
        // The value list must hold count 4-byte offsets. Each one must lead to an allocated "vk"
        // cell.
        const Cell list = CellAt(listOffset, uint64_t{count} * 4, L"value list");
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t offset = Read32(list.data + i * 4);
            const Cell value = SignedCell(offset, kValueFixedSize, "vk", L"value");
            if (Read16(value.data + 2) > value.size - kValueFixedSize)
                Refuse(FormatText(L"value at 0x%X has a name longer than its cell", offset));
            // The data size is at offset 4 and the data offset at offset 8.
            CheckData(Read32(value.data + 4), Read32(value.data + 8));
            ++m_facts.values;
        }
    }

    void CheckData(uint32_t size, uint32_t offset)
    {
        if (size & kResidentData) {
            // Resident data holds at most the 4 bytes of the offset field. 0x80000004 passes,
            // 0x80000005 is refused, and no cell is looked up.
            if ((size & ~kResidentData) > 4)
                Refuse(FormatText(L"resident value data of %u bytes", size & ~kResidentData));
            return;
        }
        if (size == 0)
            return;
        // "db" is looked for only above one segment's length in format 1.4 and later. Otherwise,
        // or without that signature, the whole data must fit one cell.
        if (size > kHiveBigDataSegment && m_facts.minorVersion >= 4) {
            const Cell head = CellAt(offset, 8, L"value data");
            if (std::memcmp(head.data, "db", 2) == 0)
                return CheckBigData(offset, head, size);
        }
        CellAt(offset, size, L"value data");
    }

    void CheckBigData(uint32_t offset, const Cell& head, uint32_t size)
    {
        const uint16_t segments = Read16(head.data + 2);
        // For example, 40,000 bytes need 3 segments, because 2 × 16,344 = 32,688 is too few and 3
        // × 16,344 = 49,032 is enough.
        if (uint64_t{segments} * kHiveBigDataSegment < size)
            Refuse(FormatText(L"big data at 0x%X has too few segments for %u bytes", offset, size));
        const Cell list = CellAt(Read32(head.data + 4), uint64_t{segments} * 4, L"big data segment list");
        uint32_t left = size;
        // Each segment must hold the part it carries. For 40,000 bytes these are 16,344, 16,344
        // and 7,312.
        for (uint16_t i = 0; i < segments && left > 0; ++i) {
            const uint32_t part = left < kHiveBigDataSegment ? left : kHiveBigDataSegment;
            CellAt(Read32(list.data + i * 4), part, L"big data segment");
            left -= part;
        }
    }

    // Descriptors are shared by many keys: each is checked once.
    void CheckSecurity(uint32_t offset)
    {
        // The offset comes from the file, so it is bounds-checked before the bit is tested. An
        // offset that fails these checks goes on to SignedCell, which refuses it.
        if (offset < m_binsSize && offset % 8 == 0 && m_securitySeen.Test(offset / 8))
            return;
        const Cell cell = SignedCell(offset, kSecurityFixedSize, "sk", L"security cell");
        // The descriptor length at 0x10 must fit after the fixed part.
        if (Read32(cell.data + 0x10) > cell.size - kSecurityFixedSize)
            Refuse(FormatText(L"security cell at 0x%X has a descriptor longer than its cell", offset));
        // The links at 0x04 and 0x08 must each name an allocated cell at least as large as a
        // security cell's fixed part. Their signatures are not compared and the links are not
        // followed.
        CellAt(Read32(cell.data + 0x04), kSecurityFixedSize, L"security list link");
        CellAt(Read32(cell.data + 0x08), kSecurityFixedSize, L"security list link");
        m_securitySeen.Set(offset / 8);
    }

    const uint8_t* m_data;
    size_t m_size;
    const uint8_t* m_bins = nullptr;
    uint32_t m_binsSize = 0;
    uint32_t m_root = 0;
    // These are empty until Check sizes them from the bins size.
    BitSet m_cellStarts{0};
    BitSet m_keysSeen{0};
    BitSet m_securitySeen{0};
    HiveFileFacts m_facts;
};

} // namespace

HiveCheckResult CheckHiveImage(const uint8_t* data, size_t size)
{
    HiveCheckResult result;
    HiveChecker checker(data, size);
    try {
        result.facts = checker.Check();
        result.status = HiveCheckStatus::Valid;
    } catch (const Refusal& refusal) {
        result.reason = refusal.reason;
        // On refusal, the facts keep only the file size, and the status stays Refused by default.
        result.facts.fileSize = size;
    }
    return result;
}

HiveCheckResult CheckHiveFile(const std::wstring& path)
{
    HiveCheckResult result;
    // Sets Unreadable with the system's text for the error and returns a copy of the result.
    auto unreadable = [&result](DWORD error) {
        result.status = HiveCheckStatus::Unreadable;
        result.reason = SystemErrorText(error, ERRKIND_WIN32);
        return result;
    };
    // Wide sharing lets the file open while other processes hold it for writing.
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file)
        return unreadable(::GetLastError());
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size))
        return unreadable(::GetLastError());
    // A file mapping cannot be created for an empty file. The empty image goes straight to the
    // checker, which refuses it with its own reason.
    if (size.QuadPart == 0)
        return CheckHiveImage(nullptr, 0);
    // On 32-bit builds a file larger than the address range cannot be viewed as one block.
    if (static_cast<uint64_t>(size.QuadPart) > SIZE_MAX)
        return unreadable(ERROR_FILE_TOO_LARGE);
    UniqueHandle mapping(::CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping)
        return unreadable(::GetLastError());
    // A length of 0 maps the whole file. Locals are destroyed in reverse order, so the view is
    // unmapped before the mapping and file handles close.
    UniqueMappedView view(::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
    if (!view)
        return unreadable(::GetLastError());
    return CheckHiveImage(static_cast<const uint8_t*>(view.get()), static_cast<size_t>(size.QuadPart));
}
