/*
 * Shows a picture decoded into CPictureFrames and, for a multi-frame picture, steps through the
 * frames on an IFrameClock. StartAnimation draws the first frame and arms the clock with that
 * frame's duration. Each WM_TIMER with kFrameTimerId calls NextFrame, which shows the next frame
 * and re-arms with its own duration. The control resizes itself to the canvas size scaled to its
 * DPI on load, on attach and after a DPI change. By default every instance shares one clock built
 * on window timers.
 */
#include "ui/PictureEx.h"
#include "base/Unique.h"
#include "ui/BaseDlg.h"
#include "ui/Dpi.h"

namespace {

class WindowTimerClock : public IFrameClock {
public:
    // SetTimer with an id already set on the window replaces that timer, so re-arming for each
    // frame needs no Disarm first.
    void Arm(HWND window, UINT milliseconds) override { ::SetTimer(window, kFrameTimerId, milliseconds, nullptr); }
    void Disarm(HWND window) override { ::KillTimer(window, kFrameTimerId); }
};

WindowTimerClock g_windowTimer;

} // namespace

CPictureEx::CPictureEx() : m_clock(&g_windowTimer) {}

CPictureEx::~CPictureEx()
{
    StopAnimation();
}

void CPictureEx::SetFrameClock(IFrameClock* clock) noexcept
{
    m_clock = clock ? clock : &g_windowTimer;
}

bool CPictureEx::LoadFromResource(UINT id, HMODULE module)
{
    // Unloading first means a failed load leaves the control empty rather than showing the old
    // picture.
    Unload();
    if (!module)
        module = ::GetModuleHandleW(nullptr);
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), L"IMAGE");
    if (!found)
        return false;
    HGLOBAL loaded = ::LoadResource(module, found);
    const DWORD size = ::SizeofResource(module, found);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes || size == 0)
        return false;
    return Load(std::span<const uint8_t>(static_cast<const uint8_t*>(bytes), size));
}

bool CPictureEx::Load(std::span<const uint8_t> data)
{
    Unload();
    if (!m_frames.Load(data))
        return false;
    FitWindow();
    return true;
}

void CPictureEx::FitWindow()
{
    // Before a window is attached there is nothing to size; OnAttached calls this again then.
    if (!m_hwnd || m_frames.Empty())
        return;
    const SIZE size = m_frames.Size();
    const UINT dpi = WindowDpi(m_hwnd);
    ::SetWindowPos(m_hwnd, nullptr, 0, 0, ScaleForDpi(size.cx, dpi), ScaleForDpi(size.cy, dpi),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPictureEx::StartAnimation()
{
    StopAnimation();
    if (m_frames.Empty())
        return;
    m_frames.Rewind();
    const unsigned duration = m_frames.ShowNext();
    if (m_hwnd)
        Invalidate();
    // A single frame is drawn once and m_playing stays false, so no timer runs for a still
    // picture.
    if (m_frames.Animated() && m_hwnd) {
        m_playing = true;
        m_clock->Arm(m_hwnd, duration);
    }
}

void CPictureEx::StopAnimation()
{
    if (m_playing && m_hwnd)
        m_clock->Disarm(m_hwnd);
    m_playing = false;
}

void CPictureEx::Unload()
{
    StopAnimation();
    m_frames.Clear();
    if (m_hwnd)
        Invalidate(true);
}

void CPictureEx::NextFrame()
{
    if (!m_playing)
        return;
    const unsigned duration = m_frames.ShowNext();
    Invalidate();
    // Re-armed on each tick with the duration of the frame just drawn, which gives each frame its
    // own delay.
    m_clock->Arm(m_hwnd, duration);
}

void CPictureEx::Paint()
{
    PaintDC dc(m_hwnd);
    m_frames.Draw(dc.get(), ClientRect());
}

LRESULT CPictureEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (wParam == IFrameClock::kFrameTimerId) {
            NextFrame();
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        if (!m_frames.Empty())
            return 1; // the canvas covers the whole control
        break;
    case WM_PAINT:
        if (!m_frames.Empty()) {
            Paint();
            return 0;
        }
        break;
    case WM_DESTROY:
        // Stops the timer and frees the frames while the window handle is still valid.
        Unload();
        break;
    case WM_UPDATEUISTATE:
        return 0;
    case WM_DPICHANGED_AFTERPARENT:
        FitWindow();
        break;
    default:
        break;
    }
    return CWindow::WindowProc(message, wParam, lParam);
}
