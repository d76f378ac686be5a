#pragma once
// A button box whose buttons all have one size with margins around each.
#include "ui/BaseButtonBox.h"

struct ButtonBoxMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The index-th button's rectangle inside its row.
RECT FixedButtonRect(const RECT& row, int index, int columns, const ButtonBoxMargins& margins, int width, int height);
