#pragma once
// A read-only check of a registry hive file ("regf"): the base block, every
// bin, the cells tiling each bin and the key tree from the root. Nothing in
// the file is trusted: every offset is bounds-checked, the tree walk is
// bounded in depth and a key reached twice ends it. The result is the hive's
// space and contents, or the first reason the file was refused.
#include <cstddef>
#include <cstdint>
#include <string>

struct HiveFileFacts {
    uint64_t fileSize = 0;
    uint64_t allocatedBytes = 0; // in allocated cells (their size fields included)
    uint64_t freeBytes = 0;      // in free cells
    uint64_t keys = 0;
    uint64_t values = 0;
    uint32_t minorVersion = 0;   // 6: a differencing hive
    uint64_t lastReorganized = 0; // FILETIME at 0xA8; 0 when never reorganised
};

enum class HiveCheckStatus {
    Valid,
    Unreadable, // the file could not be opened or mapped (a loaded hive is locked)
    Refused,    // the contents are not a sound hive
};

struct HiveCheckResult {
    HiveCheckStatus status = HiveCheckStatus::Refused;
    std::wstring reason; // empty when valid
    HiveFileFacts facts;

    bool Valid() const noexcept { return status == HiveCheckStatus::Valid; }
};

// Checks a hive image held in memory.
HiveCheckResult CheckHiveImage(const uint8_t* data, size_t size);

// Maps the file read-only (sharing read, write and delete, so it never
// blocks the system) and checks it.
HiveCheckResult CheckHiveFile(const std::wstring& path);

// Hives deeper than this are refused (the system's own limit).
constexpr unsigned kMaxHiveKeyDepth = 512;
// Value data longer than this is stored as big data in format 1.4 and later.
constexpr uint32_t kHiveBigDataSegment = 16344;
