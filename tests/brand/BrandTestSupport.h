#pragma once
// Helpers of the brand data tests: images made at run time, packet files
// built in memory, and GDI+ for the whole test program.
#include "brand/BrandData.h"
#include <string>
#include <utility>
#include <vector>

// The resource-only module BrandFixtures.dll beside the test program: the
// lookup tests' built-in images (loaded once, kept for the whole run).
HMODULE BrandFixtureModule();

// A PNG of the given size, encoded by GDI+.
std::string EncodePng(UINT width, UINT height);

// The bytes of a packet file holding the named resources, in order.
std::string BuildPacketFile(const std::vector<std::pair<std::wstring, std::string>>& resources);

// Offsets of the records of a well-formed packet file.
std::vector<size_t> RecordStarts(const std::string& bytes);

// A stream over a copy of text.
TRefPtr<IStream> StreamOver(const std::string& bytes);
