#pragma once
// The hive files written by hivex on the host before the tests run, and the
// numbers counted for each of them.
#include "defrag/HiveFile.h"
#include <cstdint>
#include <string>
#include <vector>

// Full path of a fixture ("compact.hiv") as Windows sees it.
std::wstring HiveFixturePath(const std::wstring& name);
// The fixture's bytes (empty when it cannot be read).
std::vector<uint8_t> ReadHiveFixture(const std::wstring& name);
// The numbers beside the fixture (its ".expected" file).
HiveFileFacts ExpectedHiveFacts(const std::wstring& name);

// Recomputes the base block checksum after an edit of the base block.
void ResealHive(std::vector<uint8_t>& image);
uint32_t HiveRead32(const std::vector<uint8_t>& image, size_t at);
void HiveWrite32(std::vector<uint8_t>& image, size_t at, uint32_t value);
// File position of a cell given by its hive offset.
constexpr size_t HiveCellPos(uint32_t offset) { return 0x1000 + offset; }
