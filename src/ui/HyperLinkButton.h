#pragma once
// The text link button.
#include "base/Windows.h"

// Underline modes.
inline constexpr int kLinkUnderlineNever = 0;
inline constexpr int kLinkUnderlineAlways = 1;
inline constexpr int kLinkUnderlineHover = -1;

// Whether the link is drawn emphasised (underlined font, hover colour):
// always in mode 1; in mode -1 while hovered, pressed (ODS_SELECTED) or
// default (ODS_DEFAULT); never in mode 0.
bool LinkEmphasised(int underlineMode, UINT itemState, bool hovered);
