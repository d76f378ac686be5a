#pragma once
// The animated picture: an image of the program's resources (type "IMAGE")
// shown at its size scaled to the window's DPI. A GIF plays its frames on a
// timer of the user-interface thread, each for its own delay, looping until
// stopped; any other picture is shown still.
#include "ui/PictureFrames.h"
#include "ui/Window.h"
#include <span>

// Schedules the next frame of an animated picture. The real clock is a
// window timer (WM_TIMER with kFrameTimerId); tests install a clock that
// records the intervals and deliver the ticks themselves.
class IFrameClock {
public:
    static constexpr UINT_PTR kFrameTimerId = 0x4B50;
    virtual ~IFrameClock() = default;
    virtual void Arm(HWND window, UINT milliseconds) = 0;
    virtual void Disarm(HWND window) = 0;
};

class CPictureEx : public CWindow {
public:
    CPictureEx();
    ~CPictureEx() override;

    // The image of this id and type "IMAGE" in `module` (null: the program).
    // False for a missing resource or data that no picture decodes from; the
    // control then shows nothing.
    bool LoadFromResource(UINT id, HMODULE module = nullptr);
    // The same from bytes.
    bool Load(std::span<const uint8_t> data);
    // A still picture is drawn at once; an animation starts from its first frame.
    void StartAnimation();
    void StopAnimation();
    // Stops and frees the frames.
    void Unload();

    // What transparent pixels show (the button face until set); from the
    // next start of the animation.
    void SetBackgroundColor(COLORREF colour) noexcept { m_frames.SetBackground(colour); }
    bool Playing() const noexcept { return m_playing; }
    const CPictureFrames& Frames() const noexcept { return m_frames; }
    // null: the window timer again.
    void SetFrameClock(IFrameClock* clock) noexcept;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnAttached() override { FitWindow(); }

private:
    void NextFrame();
    void FitWindow();
    void Paint();

    CPictureFrames m_frames;
    IFrameClock* m_clock;
    bool m_playing = false;
};
