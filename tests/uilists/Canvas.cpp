/*
 * Draws text into an off-screen 32-bit top-down DIB so tests can read pixels and measurements back
 * without a window. The constructor makes a memory DC, selects the section and a regular Arial
 * font, keeps a bold one for Extent, and clears to kBackground. The destructor puts the DC's
 * original objects back before deleting its own. Pixel and ColoursIn call GdiFlush first so that
 * any GDI drawing still queued has reached the bits they read. Measure measures markup with
 * DrawHtmlText in DT_CALCRECT mode, while Extent and LineHeight use GetTextExtentPoint32W.
 */
#include "Canvas.h"
#include "ui/HtmlText.h"
#include <algorithm>

namespace {
HFONT MakeFont(int height, int weight)
{
    // Glyphs are drawn without smoothing, so text leaves only exact colours in the bits, not
    // blended edge shades that would swell the sets ColoursIn returns.
    return ::CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, L"Arial");
}
} // namespace

Canvas::Canvas(int width, int height, int fontHeight) : m_width(width), m_height(height)
{
    m_dc = ::CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down: row 0 is the top, which matches the y * m_width +
    // x indexing in Pixel and ColoursIn.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    m_bitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
    m_oldBitmap = ::SelectObject(m_dc, m_bitmap);
    m_font = MakeFont(fontHeight, FW_NORMAL);
    m_bold = MakeFont(fontHeight, FW_BOLD);
    m_oldFont = ::SelectObject(m_dc, m_font);
    ::SetBkMode(m_dc, TRANSPARENT);
    ::SetTextColor(m_dc, kStartColour);
    Clear();
}

Canvas::~Canvas()
{
    ::SelectObject(m_dc, m_oldFont);
    ::SelectObject(m_dc, m_oldBitmap);
    ::DeleteObject(m_font);
    ::DeleteObject(m_bold);
    ::DeleteObject(m_bitmap);
    ::DeleteDC(m_dc);
}

void Canvas::Clear()
{
    HBRUSH brush = ::CreateSolidBrush(kBackground);
    RECT all{0, 0, m_width, m_height};
    ::FillRect(m_dc, &all, brush);
    ::DeleteObject(brush);
    ::GdiFlush();
}

COLORREF Canvas::Pixel(int x, int y) const
{
    ::GdiFlush();
    // x and y must lie inside the canvas. A 32-bit BI_RGB pixel holds red in bits 16 to 23 and
    // blue in the low byte, so the bytes are reordered into a COLORREF.
    const DWORD v = static_cast<const DWORD*>(m_bits)[y * m_width + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

std::set<COLORREF> Canvas::ColoursIn(int top, int bottom) const
{
    ::GdiFlush();
    const DWORD* bits = static_cast<const DWORD*>(m_bits);
    std::set<COLORREF> colours;
    // The rows are clamped to the canvas: top -5 and bottom 10 read rows 0 to 9, and top >= bottom
    // gives an empty set. Background pixels are never included.
    for (int y = std::max(top, 0); y < std::min(bottom, m_height); ++y)
        for (int x = 0; x < m_width; ++x) {
            const DWORD v = bits[y * m_width + x];
            const COLORREF colour = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
            if (colour != kBackground)
                colours.insert(colour);
        }
    return colours;
}

SIZE Canvas::Measure(std::wstring_view markup, UINT format, int width)
{
    RECT box{10, 20, 10 + width, 30};
    DrawHtmlText(m_dc, markup.data(), static_cast<int>(markup.size()), &box, format | DT_CALCRECT);
    // Only the box's size is returned, so its starting corner plays no part in the result.
    return SIZE{box.right - box.left, box.bottom - box.top};
}

int Canvas::Extent(std::wstring_view text, bool bold) const
{
    // The chosen font is selected just for the measurement and the previous one is put back, so
    // the DC keeps whatever font it had.
    HGDIOBJ old = ::SelectObject(m_dc, bold ? m_bold : m_font);
    SIZE size{};
    ::GetTextExtentPoint32W(m_dc, text.data(), static_cast<int>(text.size()), &size);
    ::SelectObject(m_dc, old);
    return size.cx;
}

int Canvas::LineHeight() const
{
    SIZE size{};
    ::GetTextExtentPoint32W(m_dc, L"Ag", 2, &size);
    // cy is the height of the selected font's line, whichever letters are measured.
    return size.cy;
}
