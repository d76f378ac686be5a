#pragma once
// A list box that shows rows of buttons: every list row is one empty item
// holding `columns` buttons.
#include "base/Windows.h"

// Notification codes of a box (high word of WM_COMMAND's wParam; 0 is a click).
inline constexpr WORD BBN_HOTENTER = 8;
inline constexpr WORD BBN_HOTLEAVE = 9;
inline constexpr WORD BBN_HOVER = 10;

// Rows needed for `buttons` buttons, the last partial row included.
int ButtonBoxRowCount(int buttons, int columns);
// The index-th button's part of a row when the row is shared evenly.
RECT EvenButtonRect(const RECT& row, int index, int columns);
// The hot button after a navigation key (arrows, Home, End, Page keys move
// by one row per `pageRows`); `hot` -1 means none yet, and any key then
// starts at the first button. Returns `hot` for keys that do not move.
int NextHotButton(int hot, UINT key, int buttons, int columns, int pageRows);
