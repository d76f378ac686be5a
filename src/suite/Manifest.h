#pragma once
// The service's manifest: UTF-8 lines, each ending in '\n',
//   update <product> <version> <size> <sha256> <relative path>
//   file <product> <name> <size> <sha256> <relative path>
// with single spaces between the fields. Anything else refuses the whole
// manifest: the signature covers it, so a line we cannot read is a fault.
#include "suite/Sha256.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kManifestMaxBytes = 64 * 1024;
inline constexpr size_t kSignatureMaxBytes = 1024;
// The largest body a manifest may list (1 TiB).
inline constexpr uint64_t kManifestMaxFileSize = uint64_t{1} << 40;

struct ManifestEntry {
    enum Kind { Update, File } kind;
    std::string product;
    std::string name; // the version of an update, the file name of a file
    uint64_t size = 0;
    Sha256Digest sha256{};
    std::string path; // relative to the base address, '/' separated
};

// Throws CSuiteError(SQ_E_MANIFEST_SIZE or SQ_E_MANIFEST_FORMAT).
std::vector<ManifestEntry> ParseManifest(std::string_view bytes);

// Name checks shared by the manifest and the exports.
bool IsProductCode(std::string_view text);      // [A-Za-z0-9_]{1,64}
bool IsFileName(std::string_view text);         // [A-Za-z0-9_.-]{1,128}, not starting with '.'
bool IsVersionText(std::string_view text);      // 1 to 4 numbers of at most 9 digits, '.' between
bool IsRelativePath(std::string_view text);     // file names joined by '/', at most 512 characters

// The entry of that kind, product and name, or null.
const ManifestEntry* FindEntry(const std::vector<ManifestEntry>& entries, ManifestEntry::Kind kind,
                               std::string_view product, std::string_view name = {});

// ASCII text of a wide argument; false when it holds anything else.
bool ToAscii(const wchar_t* text, std::string& out);
