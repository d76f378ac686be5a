/*
 * Tests the hive file checker on the fixtures, on damaged copies of them and on files it cannot
 * open. Sound fixtures must yield the numbers in their .expected files. Each Damage row edits one
 * fixture image in memory, locating cells through the small offset helpers, and expects a refusal
 * whose reason contains the row's text. A separate test builds a chain of keys one level deeper
 * than kMaxHiveKeyDepth, then shortens it by one.
 */
#include "HiveFixtures.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "common/Scratch.h"
#include "defrag/HiveFile.h"
#include <cstring>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

// Compares field by field so a failure names the field that differs.
void ExpectFacts(const HiveFileFacts& actual, const HiveFileFacts& expected)
{
    EXPECT_EQ(actual.fileSize, expected.fileSize);
    EXPECT_EQ(actual.allocatedBytes, expected.allocatedBytes);
    EXPECT_EQ(actual.freeBytes, expected.freeBytes);
    EXPECT_EQ(actual.keys, expected.keys);
    EXPECT_EQ(actual.values, expected.values);
    EXPECT_EQ(actual.minorVersion, expected.minorVersion);
}

TEST(HiveFile, ReportsTheCountedNumbersOfEveryFixture)
{
    for (const wchar_t* name : {L"minimal.hiv", L"compact.hiv", L"sparse.hiv", L"bigdata.hiv", L"large.hiv"}) {
        SCOPED_TRACE(testing::Message() << "fixture " << ToUtf8(name));
        const HiveFileFacts expected = ExpectedHiveFacts(name);
        ASSERT_GT(expected.fileSize, 0u) << "fixture missing";
        const HiveCheckResult result = CheckHiveFile(HiveFixturePath(name));
        ASSERT_TRUE(result.Valid()) << ToUtf8(result.reason);
        EXPECT_TRUE(result.reason.empty());
        ExpectFacts(result.facts, expected);
    }
}

TEST(HiveFile, TheSparseFixtureHasMoreFreeSpaceThanTheCompactOne)
{
    // Deleting half the keys frees their cells without shrinking the file.
    const HiveCheckResult compact = CheckHiveFile(HiveFixturePath(L"compact.hiv"));
    const HiveCheckResult sparse = CheckHiveFile(HiveFixturePath(L"sparse.hiv"));
    ASSERT_TRUE(compact.Valid() && sparse.Valid());
    // Same file size and the same allocated-plus-free total: the sparse fixture only moved bytes
    // from allocated to free.
    EXPECT_EQ(sparse.facts.fileSize, compact.facts.fileSize);
    EXPECT_GT(sparse.facts.freeBytes, compact.facts.freeBytes);
    EXPECT_EQ(sparse.facts.allocatedBytes + sparse.facts.freeBytes,
              compact.facts.allocatedBytes + compact.facts.freeBytes);
}

// A label for the trace, the fixture to start from, the edit made to its bytes, and text the
// refusal reason must contain.
struct Damage {
    const char* name;
    const wchar_t* fixture;
    std::function<void(std::vector<uint8_t>&)> edit;
    const wchar_t* reason;
};

// Hive offsets count from the first bin, which HiveCellPos places 0x1000 into the file; the root
// key's offset sits at 0x24 of the base block.
uint32_t Root(const std::vector<uint8_t>& img) { return HiveRead32(img, 0x24); }
// The 4 skips the cell's size word. The fields used here are 0x14 subkey count, 0x1C subkey list,
// 0x28 value list and 0x2C security cell.
size_t KeyField(uint32_t key, size_t field) { return HiveCellPos(key) + 4 + field; }
uint32_t SubkeyList(const std::vector<uint8_t>& img) { return HiveRead32(img, KeyField(Root(img), 0x1C)); }
// First entry of the root's value list, read past the list cell's size word.
uint32_t FirstValue(const std::vector<uint8_t>& img)
{
    return HiveRead32(img, HiveCellPos(HiveRead32(img, KeyField(Root(img), 0x28))) + 4);
}
// The data offset at 8 into the root's first value. In bigdata.hiv it leads to the big-data head,
// whose segment count is at 2 and segment list offset at 4 into its data.
uint32_t BigDataHead(const std::vector<uint8_t>& img) { return HiveRead32(img, HiveCellPos(FirstValue(img)) + 4 + 8); }

// Each row starts from a fresh image. Edits inside the base block reseal it so the checksum is not
// the first failure, except in the checksum row itself. Cell sizes are negative when allocated:
// -0x1000 overruns the bin, -0x57 is odd (87), and a positive 0x58 marks the root free. A subkey
// list's count is at 2 and its first entry at 4 into the list data.
const Damage kDamages[] = {
    {"empty", L"minimal.hiv", [](auto& img) { img.clear(); }, L"the file is empty"},
    {"shorter than a base block", L"minimal.hiv", [](auto& img) { img.resize(100); }, L"shorter than a base block"},
    {"truncated bins", L"compact.hiv", [](auto& img) { img.resize(img.size() - 4096); }, L"hive bins size 0x41000"},
    {"bad signature", L"minimal.hiv", [](auto& img) { img[0] = 'R'; }, L"no \"regf\" signature"},
    {"Wine's text", L"minimal.hiv",
     [](auto& img) {
         // A text registry file padded with newlines to 8192 bytes, two blocks, so it is not
         // refused for its size.
         const char text[] = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n";
         img.assign(text, text + sizeof text - 1);
         img.resize(8192, '\n');
     },
     L"no \"regf\" signature"},
    {"checksum", L"minimal.hiv", [](auto& img) { img[0x30] ^= 1; }, L"checksum does not match"},
    {"sequence numbers", L"minimal.hiv",
     [](auto& img) {
         HiveWrite32(img, 0x08, 2);
         ResealHive(img);
     },
     L"sequence numbers differ"},
    {"version", L"minimal.hiv",
     [](auto& img) {
         // Sets the major version field to 2; the reason pairs it with the fixture's minor
         // version, 3.
         HiveWrite32(img, 0x14, 2);
         ResealHive(img);
     },
     L"unsupported format version 2.3"},
    {"log file type", L"minimal.hiv",
     [](auto& img) {
         HiveWrite32(img, 0x1C, 1);
         ResealHive(img);
     },
     L"not a primary hive file (type 1)"},
    {"root outside", L"minimal.hiv",
     [](auto& img) {
         HiveWrite32(img, 0x24, 0x2000);
         ResealHive(img);
     },
     L"root cell 0x2000 lies outside"},
    {"bin signature", L"compact.hiv", [](auto& img) { img[HiveCellPos(0x3000)] = 'x'; },
     L"bin at 0x3000 has no \"hbin\" signature"},
    {"bin offset field", L"compact.hiv", [](auto& img) { HiveWrite32(img, HiveCellPos(0x3000) + 4, 0); },
     L"bin at 0x3000 gives its offset as 0x0"},
    {"bin size", L"compact.hiv", [](auto& img) { HiveWrite32(img, HiveCellPos(0x3000) + 8, 0x1800); },
     L"bin at 0x3000 has size 0x1800"},
    {"cell crossing its bin", L"minimal.hiv", [](auto& img) { HiveWrite32(img, HiveCellPos(0x20), 0u - 0x1000u); },
     L"cell at 0x20 crosses the end of its bin"},
    {"cell of size 0", L"minimal.hiv", [](auto& img) { HiveWrite32(img, HiveCellPos(0x20), 0); },
     L"cell at 0x20 has size 0"},
    {"odd cell size", L"minimal.hiv", [](auto& img) { HiveWrite32(img, HiveCellPos(0x20), 0u - 0x57u); },
     L"cell at 0x20 has size 87, not a multiple of 8"},
    {"root free", L"minimal.hiv", [](auto& img) { HiveWrite32(img, HiveCellPos(0x20), 0x58); },
     L"key at 0x20 is not an allocated cell"},
    {"root not a key", L"minimal.hiv", [](auto& img) { img[HiveCellPos(0x20) + 4] = 'x'; },
     L"key at 0x20 has no \"nk\" signature"},
    {"subkey list outside", L"compact.hiv",
     [](auto& img) { HiveWrite32(img, KeyField(Root(img), 0x1C), 0x7FFFFFF8); },
     L"subkey list at 0x7FFFFFF8 is not an allocated cell"},
    {"subkey list longer than its cell", L"compact.hiv",
     [](auto& img) { img[HiveCellPos(SubkeyList(img)) + 4 + 2] = 0xFF; }, L"is larger than its cell"},
    {"looping list", L"compact.hiv",
     [](auto& img) { HiveWrite32(img, HiveCellPos(SubkeyList(img)) + 4 + 4, Root(img)); },
     L"key at 0x20 is reached twice"},
    {"subkey count", L"compact.hiv", [](auto& img) { HiveWrite32(img, KeyField(Root(img), 0x14), 201); },
     L"counts 201 subkeys but lists 200"},
    {"security cell", L"minimal.hiv", [](auto& img) { HiveWrite32(img, KeyField(0x20, 0x2C), 0x20); },
     L"security cell at 0x20 has no \"sk\" signature"},
    {"value list outside", L"bigdata.hiv",
     [](auto& img) { HiveWrite32(img, KeyField(Root(img), 0x28), 0x10000000); },
     L"value list at 0x10000000 is not an allocated cell"},
    {"value data outside", L"compact.hiv",
     [](auto& img) {
         // Follows the first subkey-list entry to a child key and that child's first value, then
         // points the value's data offset at 0x10.
         const uint32_t child = HiveRead32(img, HiveCellPos(SubkeyList(img)) + 4 + 4);
         const uint32_t value = HiveRead32(img, HiveCellPos(HiveRead32(img, KeyField(child, 0x28))) + 4);
         HiveWrite32(img, HiveCellPos(value) + 4 + 8, 0x10);
     },
     L"value data at 0x10 is not an allocated cell"},
    {"big data segment count", L"bigdata.hiv", [](auto& img) { img[HiveCellPos(BigDataHead(img)) + 4 + 2] = 1; },
     L"too few segments for 20000 bytes"},
    {"big data segment outside", L"bigdata.hiv",
     [](auto& img) {
         // Overwrites the second entry of the head's segment list.
         const uint32_t list = HiveRead32(img, HiveCellPos(BigDataHead(img)) + 4 + 4);
         HiveWrite32(img, HiveCellPos(list) + 4 + 4, 0xFFFFFFF0);
     },
     L"big data segment at 0xFFFFFFF0 is not an allocated cell"},
};

// The unedited image must pass first, so each refusal comes from the edit; the file size is
// reported even for a refused image.
TEST(HiveFile, RefusesDamagedFilesWithTheFirstReason)
{
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        std::vector<uint8_t> image = ReadHiveFixture(damage.fixture);
        ASSERT_FALSE(image.empty());
        ASSERT_TRUE(CheckHiveImage(image.data(), image.size()).Valid());
        damage.edit(image);
        const HiveCheckResult result = CheckHiveImage(image.data(), image.size());
        EXPECT_EQ(result.status, HiveCheckStatus::Refused);
        EXPECT_THAT(ToUtf8(result.reason), HasSubstr(ToUtf8(damage.reason)));
        EXPECT_EQ(result.facts.fileSize, image.size());
    }
}

TEST(HiveFile, RefusesAKeyTreeDeeperThanTheSystemAllows)
{
    // A chain of keys, each the only child of the one before, one level too deep.
    std::vector<uint8_t> image = ReadHiveFixture(L"minimal.hiv");
    ASSERT_FALSE(image.empty());
    // Each level is a copy of the root key cell (0x58 bytes) followed by a one-entry li list cell
    // (0x10) pointing to the next key. The bin holds its 0x20 header, all levels and an 8-byte
    // free cell, rounded up to 4 KiB. For the 513 levels that the 512 in the expected reason
    // implies, 0x20 + 513 × 0x68 + 8 = 0xD090, rounded up to 0xE000.
    const uint32_t keySize = 0x58, listSize = 0x10;
    const uint32_t levels = kMaxHiveKeyDepth + 1;
    const uint32_t binSize = ((0x20 + levels * (keySize + listSize) + 8) + 0xFFF) & ~0xFFFu;
    std::vector<uint8_t> bin(binSize);
    // The fixture's first bin header is reused and only its size is changed.
    std::memcpy(bin.data(), image.data() + 0x1000, 0x20);
    HiveWrite32(bin, 8, binSize);
    uint32_t at = 0x20;
    for (uint32_t level = 0; level < levels; ++level) {
        const uint32_t key = at, list = at + keySize;
        std::memcpy(bin.data() + key, image.data() + HiveCellPos(0x20), keySize);
        HiveWrite32(bin, key + 4 + 0x2C, 0xFFFFFFFF); // no security cell
        const bool last = level + 1 == levels;
        // Every key but the last has one subkey.
        HiveWrite32(bin, key + 4 + 0x14, last ? 0 : 1);
        HiveWrite32(bin, key + 4 + 0x1C, list);
        // A negative size marks the list cell allocated; its single entry points to the key cell
        // that follows.
        HiveWrite32(bin, list, 0u - listSize);
        std::memcpy(bin.data() + list + 4, "li\x01\x00", 4);
        HiveWrite32(bin, list + 8, list + listSize);
        at = list + listSize;
    }
    // The rest of the bin is one free cell, marked by a positive size.
    HiveWrite32(bin, at, binSize - at);
    // Keeps only the base block, appends the new bin and stores its size as the hive bins size at
    // 0x28 before resealing.
    image.resize(0x1000);
    image.insert(image.end(), bin.begin(), bin.end());
    HiveWrite32(image, 0x28, binSize);
    ResealHive(image);

    const HiveCheckResult result = CheckHiveImage(image.data(), image.size());
    EXPECT_THAT(ToUtf8(result.reason), HasSubstr("deeper than 512 levels"));

    // One level fewer is a sound hive.
    HiveWrite32(image, HiveCellPos(0x20 + (levels - 2) * (keySize + listSize)) + 4 + 0x14, 0);
    const HiveCheckResult shallower = CheckHiveImage(image.data(), image.size());
    ASSERT_TRUE(shallower.Valid()) << ToUtf8(shallower.reason);
    EXPECT_EQ(shallower.facts.keys, kMaxHiveKeyDepth);
}

TEST(HiveFile, AFileItCannotOpenIsUnreadableNotRefused)
{
    ScratchDir dir(L"HiveFileLocked");
    const std::wstring path = dir.Path() + L"\\locked.hiv";
    ASSERT_TRUE(::CopyFileW(HiveFixturePath(L"minimal.hiv").c_str(), path.c_str(), FALSE));
    {
        // No sharing, so the checker's own open fails while this handle lives.
        UniqueHandle exclusive(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                             nullptr));
        ASSERT_TRUE(exclusive);
        const HiveCheckResult locked = CheckHiveFile(path);
        EXPECT_EQ(locked.status, HiveCheckStatus::Unreadable);
        EXPECT_FALSE(locked.reason.empty());
    }
    EXPECT_TRUE(CheckHiveFile(path).Valid());
    EXPECT_EQ(CheckHiveFile(dir.Path() + L"\\missing.hiv").status, HiveCheckStatus::Unreadable);
    // An empty file can be opened, so it gets the same reason as the empty damage row.
    const std::wstring empty = dir.CreateFile(L"empty.hiv");
    EXPECT_EQ(CheckHiveFile(empty).reason, L"the file is empty");
}

} // namespace
