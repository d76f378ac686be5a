#pragma once
// Flicker-free painting through one off-screen buffer for the whole process:
// a memory DC compatible with the screen holding a bitmap that only grows.
// A buffered control paints its background and content into the buffer at
// its origin and copies the area to its target once. A paint that starts
// while another is in progress (a control painting a child into its own
// paint) gets a buffer of its own, so the outer paint's pixels survive.
#include "base/Unique.h"

// One buffered paint: where the area goes and whether it has been copied.
// Acquires a buffer of at least the area's size; the destructor copies the
// area to the target if that has not happened yet (also while an exception
// from the drawing code is on its way), so a control is never left unpainted.
class BufferedPaint {
public:
    BufferedPaint(HDC target, const RECT& area);
    ~BufferedPaint();
    BufferedPaint(const BufferedPaint&) = delete;
    BufferedPaint& operator=(const BufferedPaint&) = delete;

    // The buffer to draw into; the area's top-left is the buffer's (0, 0).
    HDC Dc() const noexcept { return m_dc; }
    // Copies the area to the target (BitBlt, SRCCOPY) once.
    void Copy() noexcept;

    HDC target;
    int width;
    int height;
    int left;
    int top;
    bool copied = false;
    // Whether this paint draws into the shared buffer (false: nested).
    bool Shared() const noexcept { return m_usesShared; }

private:
    HDC m_dc = nullptr;
    UniqueMemoryDC m_ownDc;
    UniqueBitmap m_ownBitmap;
    HGDIOBJ m_ownPrevious = nullptr;
    int m_savedState = 0;
    bool m_usesShared = false;
};

// The base the buffered controls carry: access to the shared buffer.
class CContainsStaticMemDC {
public:
    // The shared buffer grown to at least width x height (recreated at the
    // larger of both sizes when either is too small). Null if no memory DC
    // can be made.
    static HDC SharedBuffer(int width, int height);
    // The shared bitmap's current size (tests).
    static SIZE SharedBufferSize() noexcept;
    // Whether a buffered paint is in progress on the shared buffer.
    static bool SharedBufferInUse() noexcept;

protected:
    CContainsStaticMemDC() = default;
    ~CContainsStaticMemDC() = default;

private:
    friend class BufferedPaint;
    static void SetInUse(bool inUse) noexcept;
};
