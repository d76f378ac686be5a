#pragma once
// The picture push button.
#include "base/Windows.h"
#include <optional>

// The button rectangle snapped to its pictures' size: when the width and
// height each differ from the target by at most `tolerance` pixels and not
// both by 0, the target size, kept centred on the old rectangle; otherwise
// nothing (the button stays as it is).
std::optional<RECT> SnapRectToImageSize(const RECT& button, SIZE target, int tolerance);
