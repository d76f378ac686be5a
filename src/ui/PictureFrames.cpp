/*
 * Decodes pictures into GDI+ bitmaps and composes them on an off-screen canvas. Load either splits
 * a GIF with ReadGifFrames into per-frame files decoded one by one, or decodes any other data as a
 * single frame. It then allocates a canvas of the logical screen or picture size. Rewind clears
 * the canvas to the background. Each ShowNext applies the disposal of the frame on the canvas,
 * draws the next frame over the result and advances cyclically. Draw stretches the canvas onto a
 * device context.
 */
#include "ui/PictureFrames.h"
#include "base/UnknownFoundation.h"
#include "ui/GifFrames.h"
#include <shlwapi.h>

namespace {

// Decodes a whole file into a bitmap that owns its pixels: GDI+ may read a
// stream lazily, and the stream goes when this returns.
std::unique_ptr<Gdiplus::Bitmap> Decode(std::span<const uint8_t> file)
{
    TRefPtr<IStream> stream =
        TRefPtr<IStream>::Adopt(::SHCreateMemStream(file.data(), static_cast<UINT>(file.size())));
    if (!stream)
        return nullptr;
    Gdiplus::Bitmap decoded(stream.get());
    if (decoded.GetLastStatus() != Gdiplus::Ok || decoded.GetWidth() == 0 || decoded.GetHeight() == 0)
        return nullptr;
    const INT w = static_cast<INT>(decoded.GetWidth()), h = static_cast<INT>(decoded.GetHeight());
    // Copying into a new 32-bit ARGB bitmap with source-copy keeps the alpha as decoded instead of
    // blending it over anything.
    auto owned = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
    if (owned->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    Gdiplus::Graphics g(owned.get());
    g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    if (g.DrawImage(&decoded, Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel) != Gdiplus::Ok)
        return nullptr;
    return owned;
}

Gdiplus::Color ButtonFace()
{
    const COLORREF c = ::GetSysColor(COLOR_BTNFACE);
    return Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

bool CPictureFrames::AddFrame(std::span<const uint8_t> file, const Gdiplus::Rect* place, unsigned delay,
                              unsigned disposal)
{
    std::unique_ptr<Gdiplus::Bitmap> picture = Decode(file);
    if (!picture)
        return false;
    Frame frame;
    frame.place = place ? *place
                        : Gdiplus::Rect(0, 0, static_cast<INT>(picture->GetWidth()), static_cast<INT>(picture->GetHeight()));
    frame.picture = std::move(picture);
    frame.delay = delay;
    frame.disposal = disposal;
    m_frames.push_back(std::move(frame));
    return true;
}

bool CPictureFrames::Load(std::span<const uint8_t> data)
{
    Clear();
    GifFrames gif;
    // Even a GIF of one image goes frame by frame: decoders differ in
    // whether a whole GIF keeps its logical screen around an offset image.
    if (ReadGifFrames(data, gif)) {
        for (const GifFrame& f : gif.frames) {
            const Gdiplus::Rect place(static_cast<INT>(f.left), static_cast<INT>(f.top), static_cast<INT>(f.width),
                                      static_cast<INT>(f.height));
            // A frame that does not decode is left out; the others still play.
            AddFrame(f.file, &place, f.delay, f.disposal);
        }
        // The size comes from the GIF header, not from the frames, so a GIF whose frames all fail
        // still gets a size. The empty-frames check below rejects it.
        m_size = SIZE{static_cast<LONG>(gif.width), static_cast<LONG>(gif.height)};
    } else if (AddFrame(data, nullptr, 0, 0)) {
        m_size = SIZE{m_frames[0].place.Width, m_frames[0].place.Height};
    }
    // Every failure path clears, so a false return leaves no frames, no canvas and a zero size.
    if (m_frames.empty() || m_size.cx <= 0 || m_size.cy <= 0) {
        Clear();
        return false;
    }
    m_canvas = std::make_unique<Gdiplus::Bitmap>(m_size.cx, m_size.cy, PixelFormat32bppARGB);
    if (m_canvas->GetLastStatus() != Gdiplus::Ok) {
        Clear();
        return false;
    }
    Rewind();
    return true;
}

void CPictureFrames::Clear() noexcept
{
    m_frames.clear();
    m_canvas.reset();
    m_saved.reset();
    m_size = SIZE{};
    m_shown = -1;
    m_next = 0;
}

Gdiplus::Color CPictureFrames::Background() const
{
    // CLR_INVALID marks an unset background; the system colour is read each time the background is
    // used.
    if (m_background == CLR_INVALID)
        return ButtonFace();
    return Gdiplus::Color(255, GetRValue(m_background), GetGValue(m_background), GetBValue(m_background));
}

void CPictureFrames::Rewind()
{
    m_shown = -1;
    m_next = 0;
    m_saved.reset();
    if (!m_canvas)
        return;
    Gdiplus::Graphics g(m_canvas.get());
    g.Clear(Background());
}

void CPictureFrames::Dispose(const Frame& frame)
{
    Gdiplus::Graphics g(m_canvas.get());
    g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    // Dispose-to-background paints the frame's rectangle with the background. Dispose-to-previous
    // copies back what was saved under the frame. Any other disposal leaves the canvas as drawn.
    // The saved copy is used once and then dropped.
    if (frame.disposal == kGifDisposeToBackground) {
        Gdiplus::SolidBrush face(Background());
        g.FillRectangle(&face, frame.place);
    } else if (frame.disposal == kGifDisposeToPrevious && m_saved) {
        g.DrawImage(m_saved.get(), frame.place.X, frame.place.Y);
    }
    m_saved.reset();
}

unsigned CPictureFrames::ShowNext()
{
    if (m_frames.empty() || !m_canvas)
        return 0;
    // The first call after Rewind has m_shown at -1, so there is nothing to dispose.
    if (m_shown >= 0)
        Dispose(m_frames[static_cast<size_t>(m_shown)]);
    const Frame& frame = m_frames[m_next];
    if (frame.disposal == kGifDisposeToPrevious) {
        // The area under the incoming frame is saved before drawing, so its later disposal can
        // restore it. A failed clone only means there is no restore.
        m_saved.reset(m_canvas->Clone(frame.place, PixelFormat32bppARGB));
        if (m_saved && m_saved->GetLastStatus() != Gdiplus::Ok)
            m_saved.reset();
    }
    {
        Gdiplus::Graphics g(m_canvas.get());
        // Transparent pixels of the frame let the canvas show through.
        g.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
        g.DrawImage(frame.picture.get(), frame.place, 0, 0, frame.place.Width, frame.place.Height, Gdiplus::UnitPixel);
    }
    m_shown = static_cast<int>(m_next);
    // Example with three frames: m_next goes 0, 1, 2 and then back to 0, so the animation loops.
    m_next = (m_next + 1) % m_frames.size();
    return GifFrameDurationMs(frame.delay);
}

void CPictureFrames::Draw(HDC dc, const RECT& target) const
{
    if (!m_canvas)
        return;
    Gdiplus::Graphics g(dc);
    // Nearest neighbour with a half-pixel offset keeps each canvas pixel a whole block when
    // stretched.
    g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    g.DrawImage(m_canvas.get(), Gdiplus::Rect(target.left, target.top, target.right - target.left, target.bottom - target.top),
                0, 0, m_size.cx, m_size.cy, Gdiplus::UnitPixel);
}

COLORREF CPictureFrames::CanvasPixel(int x, int y) const
{
    Gdiplus::Color c;
    // CLR_INVALID when nothing is loaded or GetPixel fails.
    if (!m_canvas || m_canvas->GetPixel(x, y, &c) != Gdiplus::Ok)
        return CLR_INVALID;
    return RGB(c.GetR(), c.GetG(), c.GetB());
}
