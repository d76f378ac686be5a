#pragma once
// Window and thread message numbers. 0x804C-0x804E mean one thing to the log
// writer threads and another to a page following a compaction: their
// receivers never overlap. New messages start at WM_APP + 0x100.
#include "base/Windows.h"

// Hive compaction worker to its page (wParam, lParam as noted).
constexpr UINT UM_COMPACT_STARTED = 0x804C;    // 0, 0
constexpr UINT UM_COMPACT_HIVE_BEGIN = 0x804D; // hive index, 0
constexpr UINT UM_COMPACT_HIVE_END = 0x804E;   // hive index, 1 saved / 0 failed
