/*
 * Shares decoded brand pictures among CBkgImage holders. SetImage looks up (name, DPI) in a
 * process-wide map, or else opens the picture through the brand data and wraps it in a
 * CBitmapWithID, whose constructor enters it in the map and whose destructor takes it out again.
 * Holders count references on the shared bitmap, and the last Release deletes it. Drawing turns
 * the logical source rectangle into the bitmap's own pixels with the bitmap's scale and draws
 * through GDI+ with mirrored edges, optionally through a colour matrix. RenderScaled copies one
 * stretched result into a DIB for plain GDI copies.
 */
#include "ui/BkgImage.h"
#include "brand/BrandData.h"
#include "base/LoggingExceptions.h"
#include <map>
#include <utility>

namespace {

// The process-wide cache: (name, DPI) to the shared image. It holds no
// reference; an image leaves it when it is freed. UI thread only.
using CacheKey = std::pair<std::wstring, UINT>;
// A function-local static, so the map exists on first use, before the first image registers
// itself.
std::map<CacheKey, CBkgImage::CBitmapWithID*>& Cache()
{
    static std::map<CacheKey, CBkgImage::CBitmapWithID*> cache;
    return cache;
}

// Pixels beyond the part drawn mirror the part's own edge: a stretched image
// gets no faded border from the transparent outside.
void MirrorEdges(Gdiplus::ImageAttributes& attributes)
{
    attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
}

Gdiplus::RectF ToRectF(const RECT& r)
{
    return Gdiplus::RectF(static_cast<Gdiplus::REAL>(r.left), static_cast<Gdiplus::REAL>(r.top),
                          static_cast<Gdiplus::REAL>(r.right - r.left), static_cast<Gdiplus::REAL>(r.bottom - r.top));
}

} // namespace

// A scale of 0 is taken as 100, so Size and PixelSource never divide by or multiply with zero.
CBkgImage::CRefBitmap::CRefBitmap(std::unique_ptr<Gdiplus::Bitmap> image, TRefPtr<IStream> source, UINT scale)
    : m_image(std::move(image)), m_source(std::move(source)), m_scale(scale ? scale : 100)
{
    // A null image leaves width and height at 0.
    if (m_image) {
        m_width = m_image->GetWidth();
        m_height = m_image->GetHeight();
    }
}

CBkgImage::CRefBitmap::~CRefBitmap() = default;

void CBkgImage::CRefBitmap::Release() noexcept
{
    // The count starts at 1 for the holder that made the object; deleting through the virtual
    // destructor also runs ~CBitmapWithID, which takes the entry out of the cache.
    if (::InterlockedDecrement(&m_refs) == 0)
        delete this;
}

CBkgImage::CBitmapWithID::CBitmapWithID(std::wstring name, UINT dpi, std::unique_ptr<Gdiplus::Bitmap> image,
                                        TRefPtr<IStream> source, UINT scale)
    : CRefBitmap(std::move(image), std::move(source), scale), m_name(std::move(name)), m_dpi(dpi)
{
    // Overwrites any entry already under the same key; the destructor's check keeps that newer
    // entry alive.
    Cache()[{m_name, m_dpi}] = this;
}

CBkgImage::CBitmapWithID::~CBitmapWithID()
{
    auto it = Cache().find({m_name, m_dpi});
    // Erases only when the entry still points to this object, so a bitmap registered later under
    // the same key is not dropped.
    if (it != Cache().end() && it->second == this)
        Cache().erase(it);
}

// The copy shares the bitmap with one more reference and takes over the source rectangle as well.
CBkgImage::CBkgImage(const CBkgImage& other) : m_bitmap(other.m_bitmap), m_source(other.m_source)
{
    if (m_bitmap)
        m_bitmap->AddRef();
}

CBkgImage& CBkgImage::operator=(const CBkgImage& other)
{
    if (this != &other) {
        // AddRef comes before Release, so assigning from a holder of the same bitmap never frees
        // it in between.
        if (other.m_bitmap)
            other.m_bitmap->AddRef();
        Release();
        m_bitmap = other.m_bitmap;
        m_source = other.m_source;
    }
    return *this;
}

bool CBkgImage::SetImage(std::wstring_view name, UINT dpi)
{
    // A DPI of 0 means 96, so both land on the same cache key.
    if (dpi == 0)
        dpi = 96;
    // Same name and DPI: the bitmap is kept. SetImage never touches the source rectangle in any
    // case.
    if (m_bitmap && m_bitmap->Name() == name && m_bitmap->Dpi() == dpi)
        return true;
    // Released before the lookup, so a failed lookup and open leave this holder empty, as the
    // false result says.
    Release();
    auto found = Cache().find({std::wstring(name), dpi});
    if (found != Cache().end()) {
        found->second->AddRef();
        m_bitmap = found->second;
        return true;
    }
    // Not cached: the brand data opens the picture for this DPI; without such a picture the holder
    // stays empty.
    CBrandImage image = CBrandData::Instance().OpenImage(name, dpi);
    if (!image)
        return false;
    // The new object starts with the one reference this holder keeps and enters itself in the
    // cache.
    m_bitmap = new CBitmapWithID(std::wstring(name), dpi, std::move(image.Image), std::move(image.Source), image.Scale);
    return true;
}

void CBkgImage::Release() noexcept
{
    if (m_bitmap)
        std::exchange(m_bitmap, nullptr)->Release();
}

const std::wstring& CBkgImage::Name() const noexcept
{
    // A static empty string, so the returned reference stays valid when there is no bitmap.
    static const std::wstring none;
    return m_bitmap ? m_bitmap->Name() : none;
}

UINT CBkgImage::Dpi() const noexcept
{
    return m_bitmap ? m_bitmap->Dpi() : 0;
}

SIZE CBkgImage::Size() const noexcept
{
    // With a source rectangle the logical size is that rectangle's, whatever the bitmap.
    if (HasSourceRect())
        return {m_source.right - m_source.left, m_source.bottom - m_source.top};
    if (!m_bitmap)
        return {0, 0};
    // Pixels back to logical size: a 300 x 150 variant drawn for 150 percent is 200 x 100.
    const int scale = static_cast<int>(m_bitmap->Scale());
    return {::MulDiv(static_cast<int>(m_bitmap->PixelWidth()), 100, scale),
            ::MulDiv(static_cast<int>(m_bitmap->PixelHeight()), 100, scale)};
}

SIZE CBkgImage::ScaledSize(UINT dpi) const noexcept
{
    const SIZE logical = Size();
    // Logical size to the window's DPI: 200 logical pixels at 144 DPI are 300.
    return {::MulDiv(logical.cx, static_cast<int>(dpi), 96), ::MulDiv(logical.cy, static_cast<int>(dpi), 96)};
}

Gdiplus::RectF CBkgImage::PixelSource() const noexcept
{
    if (!m_bitmap)
        return {};
    if (!HasSourceRect())
        return Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(m_bitmap->PixelWidth()),
                              static_cast<Gdiplus::REAL>(m_bitmap->PixelHeight()));
    // Logical to bitmap pixels: at scale 150, a rectangle at (10, 20) and 40 wide becomes (15, 30)
    // and 60 wide.
    const Gdiplus::REAL factor = static_cast<Gdiplus::REAL>(m_bitmap->Scale()) / 100.0f;
    return Gdiplus::RectF(m_source.left * factor, m_source.top * factor, (m_source.right - m_source.left) * factor,
                          (m_source.bottom - m_source.top) * factor);
}

void CBkgImage::Draw(HDC dc, const RECT& rect, const Gdiplus::ColorMatrix* matrix) const
{
    if (!m_bitmap || !m_bitmap->Image())
        throw CMessageException(L"No image to draw");
    Gdiplus::Graphics graphics(dc);
    if (graphics.GetLastStatus() != Gdiplus::Ok)
        throw CMessageException(L"No graphics on the device context");
    Gdiplus::ImageAttributes attributes;
    MirrorEdges(attributes);
    if (matrix)
        attributes.SetColorMatrix(matrix);
    // The whole bitmap, or the narrowed part in the bitmap's pixels.
    const Gdiplus::RectF source = PixelSource();
    graphics.DrawImage(m_bitmap->Image(), ToRectF(rect), source.X, source.Y, source.Width, source.Height,
                       Gdiplus::UnitPixel, &attributes);
}

void CBkgImage::DrawStretched(HDC dc, const RECT& rect) const
{
    Draw(dc, rect, nullptr);
}

void CBkgImage::DrawAlpha(const RECT& rect, HDC dc, BYTE alpha) const
{
    const Gdiplus::ColorMatrix matrix = AlphaMatrix(alpha);
    Draw(dc, rect, &matrix);
}

void CBkgImage::DrawTintedGray(const RECT& rect, HDC dc, float tintRed, float tintGreen, float tintBlue,
                               float alpha) const
{
    const Gdiplus::ColorMatrix matrix = TintedGrayMatrix(tintRed, tintGreen, tintBlue, alpha);
    Draw(dc, rect, &matrix);
}

Gdiplus::RectF CBkgImage::ViewPartSource(const RECT& view, const RECT& destination, float sourceLeft,
                                         float sourceTop, float sourceWidth, float sourceHeight)
{
    // Source pixels per view pixel. Example: a 200-wide view over 400 source pixels gives fx = 2,
    // so a destination from x 50 to 100 reads from sourceLeft + 100, 100 pixels wide.
    const float fx = sourceWidth / static_cast<float>(view.right - view.left);
    const float fy = sourceHeight / static_cast<float>(view.bottom - view.top);
    return Gdiplus::RectF(sourceLeft + fx * static_cast<float>(destination.left - view.left),
                          sourceTop + fy * static_cast<float>(destination.top - view.top),
                          fx * static_cast<float>(destination.right - destination.left),
                          fy * static_cast<float>(destination.bottom - destination.top));
}

void CBkgImage::DrawViewPart(const RECT& view, const RECT& destination, Gdiplus::Graphics& graphics) const
{
    // An empty image or an empty view draws nothing, which also keeps ViewPartSource from dividing
    // by a zero width or height.
    if (!m_bitmap || !m_bitmap->Image() || view.right <= view.left || view.bottom <= view.top)
        return;
    const Gdiplus::RectF whole = PixelSource();
    const Gdiplus::RectF source = ViewPartSource(view, destination, whole.X, whole.Y, whole.Width, whole.Height);
    Gdiplus::ImageAttributes attributes;
    MirrorEdges(attributes);
    graphics.DrawImage(m_bitmap->Image(), ToRectF(destination), source.X, source.Y, source.Width, source.Height,
                       Gdiplus::UnitPixel, &attributes);
}

HBITMAP CBkgImage::RenderScaled(int width, int height, bool& opaque) const
{
    opaque = false;
    if (!m_bitmap || !m_bitmap->Image() || width <= 0 || height <= 0)
        return nullptr;
    // Drawn in premultiplied 32-bit format, so the bytes can be copied unchanged into the DIB
    // below.
    Gdiplus::Bitmap scaled(width, height, PixelFormat32bppPARGB);
    {
        // Scoped so the Graphics is destroyed before the pixels are locked for reading.
        Gdiplus::Graphics graphics(&scaled);
        Gdiplus::ImageAttributes attributes;
        MirrorEdges(attributes);
        const Gdiplus::RectF source = PixelSource();
        graphics.DrawImage(m_bitmap->Image(), Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(width),
                                                             static_cast<Gdiplus::REAL>(height)),
                           source.X, source.Y, source.Width, source.Height, Gdiplus::UnitPixel, &attributes);
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so DIB row y is GDI+ row y in the copy loop.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // On failure any DIB made is freed and null returned, with opaque still false.
    if (!dib || !bits) {
        if (dib)
            ::DeleteObject(dib);
        return nullptr;
    }
    Gdiplus::BitmapData data{};
    Gdiplus::Rect all(0, 0, width, height);
    if (scaled.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) != Gdiplus::Ok) {
        ::DeleteObject(dib);
        return nullptr;
    }
    // Starts true and turns false at the first pixel whose alpha byte is not 0xFF.
    opaque = true;
    for (int y = 0; y < height; ++y) {
        // GDI+ rows are stepped by Stride, which can exceed width * 4; 32-bpp DIB rows are exactly
        // width pixels.
        const auto* from = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data.Scan0) +
                                                             static_cast<ptrdiff_t>(y) * data.Stride);
        auto* to = static_cast<uint32_t*>(bits) + static_cast<ptrdiff_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            to[x] = from[x];
            opaque = opaque && (from[x] >> 24) == 0xFF;
        }
    }
    scaled.UnlockBits(&data);
    return dib;
}

Gdiplus::ColorMatrix CBkgImage::AlphaMatrix(BYTE alpha)
{
    // The identity matrix with only alpha scaled: alpha 127 draws at about half opacity.
    Gdiplus::ColorMatrix m{};
    for (int i = 0; i < 5; ++i)
        m.m[i][i] = 1.0f;
    m.m[3][3] = static_cast<float>(alpha) / 255.0f;
    return m;
}

Gdiplus::ColorMatrix CBkgImage::TintedGrayMatrix(float tintRed, float tintGreen, float tintBlue, float alpha)
{
    static constexpr float kLuminance[3] = {0.299f, 0.587f, 0.114f};
    const float tint[3] = {tintRed, tintGreen, tintBlue};
    Gdiplus::ColorMatrix m{};
    for (int input = 0; input < 3; ++input)
        for (int output = 0; output < 3; ++output)
            m.m[input][output] = kLuminance[input] * (1.0f - tint[output]);
    m.m[3][3] = alpha;
    for (int output = 0; output < 3; ++output)
        m.m[4][output] = tint[output];
    m.m[4][4] = 1.0f;
    return m;
}

size_t CBkgImage::CachedCount()
{
    // One entry per shared image alive, since each removes itself when freed.
    return Cache().size();
}
