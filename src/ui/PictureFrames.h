#pragma once
// The pictures of an animation and the canvas they are played onto. A GIF
// is split into its frames, each decoded on its own and drawn at its place
// on the logical screen after the previous frame's disposal; any other
// picture is one still frame.
// Everything here is off-screen: the animated picture control paints the
// canvas and drives the frames from its timer.
#include "base/Windows.h"
#include <objidl.h>
#include <gdiplus.h>
#include <memory>
#include <span>
#include <vector>

class CPictureFrames {
public:
    // Replaces what was loaded. False (and empty) when no frame or picture
    // decodes from the data.
    bool Load(std::span<const uint8_t> data);
    void Clear() noexcept;

    bool Empty() const noexcept { return m_frames.empty(); }
    bool Animated() const noexcept { return m_frames.size() > 1; }
    size_t FrameCount() const noexcept { return m_frames.size(); }
    // The canvas in pixels: the GIF's logical screen, or the picture's size.
    SIZE Size() const noexcept { return m_size; }

    // The colour the canvas starts from and transparent pixels show (the
    // button face until set); applies from the next Rewind.
    void SetBackground(COLORREF colour) noexcept { m_background = colour; }
    // Clears the canvas to the background; the next frame is the first.
    void Rewind();
    // Undoes the shown frame as its disposal asks, draws the next frame and
    // returns how long it stays (ms). Zero when nothing is loaded.
    unsigned ShowNext();
    // The frame on the canvas; -1 before the first.
    int CurrentFrame() const noexcept { return m_shown; }

    // The canvas stretched over a rectangle of a device context (nearest
    // pixel: the animation's pixels stay sharp at higher DPIs).
    void Draw(HDC dc, const RECT& target) const;
    // A pixel of the canvas, for checks.
    COLORREF CanvasPixel(int x, int y) const;

private:
    Gdiplus::Color Background() const;

    COLORREF m_background = CLR_INVALID;
    struct Frame {
        std::unique_ptr<Gdiplus::Bitmap> picture;
        Gdiplus::Rect place;
        unsigned delay = 0;
        unsigned disposal = 0;
    };
    bool AddFrame(std::span<const uint8_t> file, const Gdiplus::Rect* place, unsigned delay, unsigned disposal);
    void Dispose(const Frame& frame);

    std::vector<Frame> m_frames;
    SIZE m_size{};
    std::unique_ptr<Gdiplus::Bitmap> m_canvas;
    // What lay under a frame whose disposal restores it.
    std::unique_ptr<Gdiplus::Bitmap> m_saved;
    int m_shown = -1;
    size_t m_next = 0;
};
