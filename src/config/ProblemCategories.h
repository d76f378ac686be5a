#pragma once
// The fifteen problem categories every layer counts, lists or selects by.
#include <cstdint>

// Category id: also the bit in a scan's selection mask and the position of
// the category's scanner in the scanner table.
enum REGPROBLEM_TYPE : uint8_t {
    REGPROBLEM_COM = 0,
    REGPROBLEM_UNINSTALL = 1,
    REGPROBLEM_FONT = 2,
    REGPROBLEM_SHARED_DLL = 3,
    REGPROBLEM_APP_PATH = 4,
    REGPROBLEM_HELP_FILE = 5,
    REGPROBLEM_STARTUP = 6,
    REGPROBLEM_FILE_PATH = 7,
    REGPROBLEM_SHORTCUT = 8,
    REGPROBLEM_EMPTY_KEY = 9,
    REGPROBLEM_FILE_ASSOC = 10,
    REGPROBLEM_SHARED_FOLDER = 11,
    REGPROBLEM_INVALID_CLASS_KEY = 12,
    REGPROBLEM_SOUND_APP_EVENT = 13,
    REGPROBLEM_TYPELIB = 14,
};
constexpr int kProblemCategoryCount = 15;
constexpr uint32_t kAllCategoriesMask = 0x7FFF;
