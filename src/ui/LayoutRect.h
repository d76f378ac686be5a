#pragma once
// Where a piece of a control goes inside an area: four values and a flags
// word. The low four bits anchor the piece to a side or corner of the area;
// the fraction bits make a value a share of the area's width or height
// instead of pixels.
#include "base/Windows.h"

struct LayoutSpec {
    // Anchoring modes (flags & kModeMask).
    static constexpr DWORD kBandTop = 0;
    static constexpr DWORD kBandLeft = 1;
    static constexpr DWORD kBandRight = 2;
    static constexpr DWORD kBandBottom = 3;
    static constexpr DWORD kTopLeft = 4;
    static constexpr DWORD kTopRight = 5;
    static constexpr DWORD kBottomLeft = 6;
    static constexpr DWORD kBottomRight = 7;
    static constexpr DWORD kFree = 8; // any value above 7 places freely
    static constexpr DWORD kModeMask = 0xF;
    // Fraction bits.
    static constexpr DWORD kXFraction = 0x10;
    static constexpr DWORD kYFraction = 0x100;
    static constexpr DWORD kWFraction = 0x1000;
    static constexpr DWORD kHFraction = 0x10000;
    static constexpr DWORD kAllFractions = kXFraction | kYFraction | kWFraction | kHFraction;

    float x = 0;
    float y = 0;
    float w = 1.0f;
    float h = 1.0f;
    DWORD flags = kFree | kAllFractions; // the whole area
};

// The rectangle the layout rule gives inside `parent`.
RECT LayoutRect(const RECT& parent, const LayoutSpec& rule);
