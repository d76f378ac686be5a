/*
 * Locates the prebuilt hive fixtures, reads their bytes and their .expected number files, and
 * gives tests four-byte reads and writes at file positions plus ResealHive for base block edits.
 * Both file readers go through ReadWholeFile. An unreadable fixture therefore yields empty bytes
 * and, for the numbers, facts left as constructed.
 */
#include "HiveFixtures.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "common/BuildTree.h"
#include <cstring>
#include <sstream>

std::wstring HiveFixturePath(const std::wstring& name)
{
    return BuildTreePath(KV_HIVE_FIXTURES_HOST) + L"\\" + name;
}

namespace {

std::string ReadWholeFile(const std::wstring& path)
{
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // Empty on failure to open or read; otherwise cut to the bytes actually read.
    if (!file)
        return {};
    LARGE_INTEGER size{};
    ::GetFileSizeEx(file.get(), &size);
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!bytes.empty() && !::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr))
        return {};
    bytes.resize(read);
    return bytes;
}

} // namespace

std::vector<uint8_t> ReadHiveFixture(const std::wstring& name)
{
    std::string bytes = ReadWholeFile(HiveFixturePath(name));
    return {bytes.begin(), bytes.end()};
}

HiveFileFacts ExpectedHiveFacts(const std::wstring& name)
{
    std::istringstream lines(ReadWholeFile(HiveFixturePath(name + L".expected")));
    HiveFileFacts facts;
    std::string field;
    uint64_t value = 0;
    // Reads whitespace-separated name and number pairs; unknown names are skipped, and reading
    // stops at the first pair that does not parse.
    while (lines >> field >> value) {
        if (field == "fileSize")
            facts.fileSize = value;
        else if (field == "allocatedBytes")
            facts.allocatedBytes = value;
        else if (field == "freeBytes")
            facts.freeBytes = value;
        else if (field == "keys")
            facts.keys = value;
        else if (field == "values")
            facts.values = value;
        else if (field == "minorVersion")
            facts.minorVersion = static_cast<uint32_t>(value);
    }
    return facts;
}

uint32_t HiveRead32(const std::vector<uint8_t>& image, size_t at)
{
    // Host byte order; the caller keeps at + 4 within the image.
    uint32_t v = 0;
    std::memcpy(&v, image.data() + at, 4);
    return v;
}

void HiveWrite32(std::vector<uint8_t>& image, size_t at, uint32_t value)
{
    std::memcpy(image.data() + at, &value, 4);
}

void ResealHive(std::vector<uint8_t>& image)
{
    // XOR of the 127 four-byte words before 0x1FC, stored at 0x1FC. 0xFFFFFFFF and 0 are changed
    // to 0xFFFFFFFE and 1, so neither is ever stored.
    uint32_t sum = 0;
    for (size_t at = 0; at < 0x1FC; at += 4)
        sum ^= HiveRead32(image, at);
    if (sum == 0xFFFFFFFF)
        sum = 0xFFFFFFFE;
    if (sum == 0)
        sum = 1;
    HiveWrite32(image, 0x1FC, sum);
}
