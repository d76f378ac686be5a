#pragma once
// A memory bitmap with a known font for drawing and measuring texts without
// a window. The font is drawn without smoothing so that every text pixel has
// exactly the text colour.
#include "base/Windows.h"
#include <set>
#include <string>
#include <string_view>

class Canvas {
public:
    static constexpr COLORREF kBackground = RGB(200, 200, 200);
    static constexpr COLORREF kStartColour = RGB(0, 128, 0);

    Canvas(int width, int height, int fontHeight = -16);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const noexcept { return m_dc; }
    int Width() const noexcept { return m_width; }
    int Height() const noexcept { return m_height; }
    void Clear();
    COLORREF Pixel(int x, int y) const;
    // Colours other than the background inside the band of rows [top, bottom).
    std::set<COLORREF> ColoursIn(int top, int bottom) const;
    // The size DrawHtmlText measures in a box of the given width.
    SIZE Measure(std::wstring_view markup, UINT format = DT_WORDBREAK, int width = 4000);
    // Width of plain text in the base font (bold: in its bold form).
    int Extent(std::wstring_view text, bool bold = false) const;
    int LineHeight() const;

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    HFONT m_font = nullptr;
    HFONT m_bold = nullptr;
    HGDIOBJ m_oldFont = nullptr;
    void* m_bits = nullptr;
    int m_width, m_height;
};
