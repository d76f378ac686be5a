#pragma once
// The frames of a GIF file, read from its bytes: where each frame lies on
// the logical screen, how long it is shown and what happens to its area
// before the next one (the graphic control extension of GIF89a). Each frame
// is also rewritten as a GIF file of its own, so that any decoder can turn it
// into a picture.
#include <cstdint>
#include <span>
#include <vector>

// Disposal methods of the graphic control extension that change the screen.
constexpr unsigned kGifDisposeToBackground = 2;
constexpr unsigned kGifDisposeToPrevious = 3;

struct GifFrame {
    unsigned left = 0;
    unsigned top = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned delay = 0;    // hundredths of a second, as stored
    unsigned disposal = 0; // 0-7, as stored
    bool transparent = false;
    uint8_t transparentIndex = 0;
    std::vector<uint8_t> file; // a GIF file holding only this frame, at (0, 0)
};

struct GifFrames {
    unsigned width = 0; // the logical screen
    unsigned height = 0;
    std::vector<GifFrame> frames;
};

// True when the data starts with the GIF87a or GIF89a signature.
bool IsGifData(std::span<const uint8_t> data);

// Reads every complete frame. A file cut short keeps the frames before the
// damage; false when the data is not a GIF or holds no complete frame.
bool ReadGifFrames(std::span<const uint8_t> data, GifFrames& result);

// How long a frame is shown: its delay when that is more than 4 hundredths
// (shorter delays are what broken encoders write), else 100 ms.
inline unsigned GifFrameDurationMs(unsigned delay)
{
    return delay > 4 ? delay * 10 : 100;
}
