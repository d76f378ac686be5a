#pragma once
// Small GIF files written by code: a logical screen with a four-colour
// global palette and frames filled with one palette index each, with the
// delay, disposal and transparency of their graphic control extension.
#include "base/Windows.h"
#include <cstdint>
#include <vector>

struct GifFixtureFrame {
    unsigned left = 0, top = 0, width = 1, height = 1;
    uint8_t index = 0;       // palette index every pixel gets
    int delay = -1;          // -1: no graphic control extension
    unsigned disposal = 0;
    int transparentIndex = -1;
};

// Palette: 0 red, 1 green, 2 blue, 3 white.
inline constexpr COLORREF kGifFixturePalette[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};

std::vector<uint8_t> MakeGif(unsigned width, unsigned height, const std::vector<GifFixtureFrame>& frames,
                             bool version87 = false);
