#pragma once
// Named images shared by every control that shows them: decoded once per
// name and resolution through the brand data, freed with the last user. A
// CBkgImage refers to one shared image and may narrow it to a source
// rectangle.
//
// Sizes: a shared image remembers the scale its variant was drawn for, so
// sizes and source rectangles are logical (pixels at 96 DPI); drawing
// converts them to the image's own pixels.
#include "base/Windows.h"
#include <objidl.h>
#include <gdiplus.h>
#include "base/UnknownFoundation.h"
#include <memory>
#include <string>
#include <string_view>

class CBkgImage {
public:
    // A reference-counted image (interlocked counts).
    class CRefBitmap {
    public:
        CRefBitmap(const CRefBitmap&) = delete;
        CRefBitmap& operator=(const CRefBitmap&) = delete;
        void AddRef() noexcept { ::InterlockedIncrement(&m_refs); }
        // Frees the object with the last reference.
        void Release() noexcept;

        Gdiplus::Bitmap* Image() const noexcept { return m_image.get(); }
        // In the image's own pixels.
        UINT PixelWidth() const noexcept { return m_width; }
        UINT PixelHeight() const noexcept { return m_height; }
        // The scale (percent) the variant was drawn for.
        UINT Scale() const noexcept { return m_scale; }

    protected:
        CRefBitmap(std::unique_ptr<Gdiplus::Bitmap> image, TRefPtr<IStream> source, UINT scale);
        virtual ~CRefBitmap();

    private:
        LONG m_refs = 1;
        std::unique_ptr<Gdiplus::Bitmap> m_image;
        TRefPtr<IStream> m_source;
        UINT m_width = 0;
        UINT m_height = 0;
        UINT m_scale = 100;
    };

    // A shared image under its name in the cache.
    class CBitmapWithID : public CRefBitmap {
    public:
        CBitmapWithID(std::wstring name, UINT dpi, std::unique_ptr<Gdiplus::Bitmap> image, TRefPtr<IStream> source,
                      UINT scale);
        const std::wstring& Name() const noexcept { return m_name; }
        UINT Dpi() const noexcept { return m_dpi; }

    protected:
        ~CBitmapWithID() override;

    private:
        std::wstring m_name;
        UINT m_dpi;
    };

    CBkgImage() = default;
    ~CBkgImage() { Release(); }
    CBkgImage(const CBkgImage& other);
    CBkgImage& operator=(const CBkgImage& other);

    // Refers to the named image decoded for a window of `dpi`: from the
    // cache, or through the brand data. False (and empty) when the brand data
    // has no such image. An image that does not decode stays empty too.
    bool SetImage(std::wstring_view name, UINT dpi = 96);
    void Release() noexcept;
    bool IsEmpty() const noexcept { return m_bitmap == nullptr; }
    explicit operator bool() const noexcept { return m_bitmap != nullptr; }
    const std::wstring& Name() const noexcept;
    UINT Dpi() const noexcept;

    // The source rectangle in logical pixels; unset while its bottom is 0.
    void SetSourceRect(const RECT& source) noexcept { m_source = source; }
    const RECT& SourceRect() const noexcept { return m_source; }
    bool HasSourceRect() const noexcept { return m_source.bottom != 0; }

    // Logical size of the image, or of the source rectangle when set.
    SIZE Size() const noexcept;
    // That size on a window of `dpi`.
    SIZE ScaledSize(UINT dpi) const noexcept;
    // The part drawn, in the image's own pixels.
    Gdiplus::RectF PixelSource() const noexcept;

    // Draw the image (or its source rectangle) scaled into the rectangle.
    // Throw CMessageException when empty or when no GDI+ graphics can be made
    // on the device context; callers test for an image first.
    void DrawStretched(HDC dc, const RECT& rect) const;
    void DrawAlpha(const RECT& rect, HDC dc, BYTE alpha) const;
    void DrawTintedGray(const RECT& rect, HDC dc, float tintRed, float tintGreen, float tintBlue, float alpha) const;
    // Draws the part of the image that falls into `destination` when the
    // whole image is stretched over `view`. Nothing when empty.
    void DrawViewPart(const RECT& view, const RECT& destination, Gdiplus::Graphics& graphics) const;

    // The image (or its source rectangle) stretched to width x height into a
    // 32-bpp top-down DIB with premultiplied alpha; `opaque` tells whether
    // every pixel is opaque. Empty when there is no image.
    HBITMAP RenderScaled(int width, int height, bool& opaque) const;

    // The source rectangle DrawViewPart draws from, for an image part of
    // `sourceWidth` x `sourceHeight` pixels starting at (sourceLeft, sourceTop).
    static Gdiplus::RectF ViewPartSource(const RECT& view, const RECT& destination, float sourceLeft, float sourceTop,
                                         float sourceWidth, float sourceHeight);
    // Colour matrices of DrawAlpha and DrawTintedGray.
    static Gdiplus::ColorMatrix AlphaMatrix(BYTE alpha);
    static Gdiplus::ColorMatrix TintedGrayMatrix(float tintRed, float tintGreen, float tintBlue, float alpha);

    // Shared images alive now (tests).
    static size_t CachedCount();

private:
    void Draw(HDC dc, const RECT& rect, const Gdiplus::ColorMatrix* matrix) const;

    CBitmapWithID* m_bitmap = nullptr;
    RECT m_source{};
};
