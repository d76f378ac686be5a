#pragma once
// Window and thread message numbers. 0x804C-0x804E mean one thing to the log
// writer threads and another to a page following a compaction: their
// receivers never overlap. New messages start at WM_APP + 0x100
// (WM_APP + 0x100 itself is the main window's first-show message,
// app/AppMessages.h).
#include "base/Windows.h"

// Hive compaction worker to its page (wParam, lParam as noted).
constexpr UINT UM_COMPACT_STARTED = 0x804C;    // 0, 0
constexpr UINT UM_COMPACT_HIVE_BEGIN = 0x804D; // hive index, 0
constexpr UINT UM_COMPACT_HIVE_END = 0x804E;   // hive index, 1 saved / 0 failed

// A control to its parent dialog: paint the background under me. wParam the
// flags, lParam a BackgroundPaintContext*. Sent, never posted. Not WM_USER + n:
// dialogs already take DM_SETDEFID and DM_REPOSITION there.
constexpr UINT UM_PAINT_BACKGROUND = WM_APP + 0x101;
// A page holder to the page it has just shown (posted; 0, 0).
constexpr UINT UM_PAGE_ACTIVATED = WM_APP + 0x102;
