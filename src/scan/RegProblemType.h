#pragma once
// Problem categories and the structured problem code.
#include "config/ProblemCategories.h"
#include <cstdint>
#include <string>

// Structured problem code: structure (bits 24-31) | sub-structure (16-23) |
// field (8-15) | status (4-7) | object kind (0-1).
using REGPROBLEM_TYPE_NEW = uint32_t;

namespace ProblemCode {
// Structures
constexpr uint32_t ProgId = 0x01000000;
constexpr uint32_t FileExt = 0x02000000;
constexpr uint32_t TypeLib = 0x03000000;
constexpr uint32_t Interface = 0x04000000;
constexpr uint32_t CLSID = 0x05000000;
// "the structure named after category n" is 0x81 + n
constexpr uint32_t CategoryStructure(int category) { return static_cast<uint32_t>(0x81 + category) << 24; }
// Sub-structures
constexpr uint32_t ShellKey = 0x010000;
constexpr uint32_t ShellExKey = 0x020000;
constexpr uint32_t ShellNewKey = 0x030000;
// Statuses
constexpr uint32_t EMPTY = 0x00;
constexpr uint32_t REF_NOT_FOUND = 0x10;
constexpr uint32_t REF_INVALID = 0x20;
constexpr uint32_t IS_INVALID = 0x30;
// Object kinds
constexpr uint32_t KindKey = 1;
constexpr uint32_t KindValue = 2;
constexpr uint32_t KindFile = 3;
} // namespace ProblemCode

// The names a code's parts stand for; false when any part is outside the
// tables (then texts fall back to the category's).
struct ProblemCodeParts {
    std::wstring structureType; // STRUCT_TYPE: sub-structure name, else structure name
    std::wstring field;         // FIELD: empty when none
    std::wstring keySuffix;     // status word, plus "_F" with a field
};
bool DescribeProblemCode(REGPROBLEM_TYPE_NEW code, ProblemCodeParts& parts);

// "COM/ActiveX", "Uninstall", ...; "Unknown" for other ids.
const wchar_t* CategoryShortName(int category);
