/*
 * Implements the process-wide paint buffer and the per-paint object that uses it. SharedBuffer
 * makes the memory DC on first use and swaps in a larger screen-compatible bitmap whenever a
 * request exceeds it. BufferedPaint takes the shared buffer when it is free, else makes its own,
 * else draws straight into the target; its destructor restores the DC state, copies the area and
 * frees the shared buffer.
 */
#include "ui/ContainsStaticMemDC.h"
#include <algorithm>

namespace {

// Lives until the process ends; UI thread only.
struct SharedBufferState {
    UniqueMemoryDC dc;
    UniqueBitmap bitmap;
    // The bitmap the memory DC held when made, captured at the first selection only.
    HGDIOBJ original = nullptr;
    int width = 0;
    int height = 0;
    bool inUse = false;
};

SharedBufferState& Shared()
{
    static SharedBufferState state;
    return state;
}

} // namespace

HDC CContainsStaticMemDC::SharedBuffer(int width, int height)
{
    SharedBufferState& s = Shared();
    if (!s.dc) {
        s.dc.reset(::CreateCompatibleDC(nullptr));
        if (!s.dc)
            return nullptr;
    }
    // Each dimension grows to the larger of old and asked: a 200x50 buffer asked for 100x80
    // becomes 200x80, and a 0x0 request still gives at least 1x1.
    if (width > s.width || height > s.height || !s.bitmap) {
        const int w = std::max({s.width, width, 1}), h = std::max({s.height, height, 1});
        WindowDC screen(nullptr);
        UniqueBitmap bigger(::CreateCompatibleBitmap(screen.get(), w, h));
        // When growing fails, an existing smaller bitmap stays in use, so the caller can get a
        // buffer below the asked size.
        if (!bigger)
            return s.bitmap ? s.dc.get() : nullptr;
        // The new bitmap is selected before `s.bitmap` is replaced, so the old one is released
        // only once it is no longer selected.
        HGDIOBJ previous = ::SelectObject(s.dc.get(), bigger.get());
        if (!s.original)
            s.original = previous;
        s.bitmap = std::move(bigger);
        s.width = w;
        s.height = h;
    }
    return s.dc.get();
}

SIZE CContainsStaticMemDC::SharedBufferSize() noexcept
{
    return {Shared().width, Shared().height};
}

bool CContainsStaticMemDC::SharedBufferInUse() noexcept
{
    return Shared().inUse;
}

void CContainsStaticMemDC::SetInUse(bool inUse) noexcept
{
    Shared().inUse = inUse;
}

BufferedPaint::BufferedPaint(HDC targetDc, const RECT& area)
    : target(targetDc), width(std::max<LONG>(area.right - area.left, 0)), height(std::max<LONG>(area.bottom - area.top, 0)),
      left(area.left), top(area.top)
{
    if (!CContainsStaticMemDC::SharedBufferInUse()) {
        m_dc = CContainsStaticMemDC::SharedBuffer(width, height);
        if (m_dc) {
            CContainsStaticMemDC::SetInUse(true);
            m_usesShared = true;
            // Saved so the destructor can undo origin, font or colour changes the drawing leaves
            // in the shared DC.
            m_savedState = ::SaveDC(m_dc);
            return;
        }
    }
    // Nested (or no shared buffer): a buffer of our own for this paint.
    m_ownDc.reset(::CreateCompatibleDC(targetDc));
    WindowDC screen(nullptr);
    m_ownBitmap.reset(::CreateCompatibleBitmap(screen.get(), std::max(width, 1), std::max(height, 1)));
    if (m_ownDc && m_ownBitmap) {
        m_ownPrevious = ::SelectObject(m_ownDc.get(), m_ownBitmap.get());
        m_dc = m_ownDc.get();
    } else {
        // Nothing to buffer with: draw straight into the target at the area.
        m_ownBitmap.reset();
        m_dc = targetDc;
        // Marked copied so Copy does nothing; the origin moves so the area's top-left is (0, 0),
        // as with a buffer.
        copied = true;
        m_savedState = ::SaveDC(targetDc);
        ::SetViewportOrgEx(targetDc, left, top, nullptr);
    }
}

BufferedPaint::~BufferedPaint()
{
    // The drawing code may have moved the buffer's origin: restore first.
    if (m_savedState)
        ::RestoreDC(m_dc, m_savedState);
    // After RestoreDC, so the copy reads the buffer at its own origin; the own bitmap is
    // deselected before the members release it, and the shared flag is cleared last.
    Copy();
    if (m_ownPrevious)
        ::SelectObject(m_ownDc.get(), m_ownPrevious);
    if (m_usesShared)
        CContainsStaticMemDC::SetInUse(false);
}

void BufferedPaint::Copy() noexcept
{
    if (copied)
        return;
    copied = true;
    ::BitBlt(target, left, top, width, height, m_dc, 0, 0, SRCCOPY);
}
