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

// Update worker to the update dialog (numbers fixed by the dialog's design).
constexpr UINT UM_UPDATE_CHECKING = 1536;     // 0, lParam: text id (static, not owned)
constexpr UINT UM_UPDATE_NEWER = 1537;        // 0, lParam: new std::wstring version (receiver frees)
constexpr UINT UM_UPDATE_PROGRESS = 1538;     // received bytes, total bytes (0: unknown)
constexpr UINT UM_UPDATE_DOWNLOADED = 1539;   // 0, 0
constexpr UINT UM_UPDATE_FAILED = 1540;       // 0, lParam: text id (static, not owned)
constexpr UINT UM_UPDATE_NONE = 1541;         // 0, 0
// Silent update check to the main window: lParam new std::wstring of a newer
// version (receiver frees), null when none or when the check failed.
constexpr UINT UM_UPDATE_CHECK_RESULT = 1542; // suite result code, lParam

// Tip download to the overview page.
constexpr UINT UM_TIPS_FETCHING = 1624;       // 0, 0
constexpr UINT UM_TIPS_FETCHED = 1626;        // 0, 0: the file of the language came
constexpr UINT UM_TIPS_NOT_FETCHED = 1627;    // 0, 0: otherwise (maybe the English file came)

// A control to its parent dialog: paint the background under me. wParam the
// flags, lParam a BackgroundPaintContext*. Sent, never posted. Not WM_USER + n:
// dialogs already take DM_SETDEFID and DM_REPOSITION there.
constexpr UINT UM_PAINT_BACKGROUND = WM_APP + 0x101;
// A page holder to the page it has just shown (posted; 0, 0).
constexpr UINT UM_PAGE_ACTIVATED = WM_APP + 0x102;

// Utilities pages (startup manager).
// The startup list's loader to its page: wParam the load's number, 0.
constexpr UINT UM_STARTUPS_LOADED = WM_USER + 3; // 1027

// Main window and its pages.
// A page to the main window: the header of the page shown changed (sent; 0, 0).
constexpr UINT UM_PAGE_HEADER_CHANGED = WM_APP + 0x110;
// The main window to itself after the first show: the automatic update check (0, 0).
constexpr UINT UM_RUN_AUTO_UPDATE = WM_APP + 0x111;

// The scan results page and the message popup (posted to themselves; 0, 0).
constexpr UINT UM_RESULTS_AUTO_REPAIR = WM_APP + 0x140; // the timed auto-repair popup, after the list is loaded
constexpr UINT UM_POPUP_SHOWN = WM_APP + 0x141;         // the popup is on screen
