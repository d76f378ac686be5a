/*
 * Checks the artwork built into the test program against the sizes, transparency, animation timing
 * and cell layouts the windows expect. Each image name maps to its 100 % size through an ordered
 * prefix table, and Scaled turns that size into pixels at 150 and 200 % by rounding up. Each
 * picture is opened through CBrandData at the DPI that kScales pairs with each scale. Raw
 * resources are read straight from the module and decoded over a memory stream that must outlive
 * the bitmap. They are then inspected with GDI+ or with the Win32 image and image list calls.
 */
#include "BrandTestSupport.h"
#include "brand/BrandResourceTable.h"
#include "resource_ids.h"
#include <gtest/gtest.h>
#include <commctrl.h>
#include <algorithm>
#include <memory>
#include <shlwapi.h>
#include <cwchar>
#include <string_view>
#include <vector>

// The program's own artwork as the programs carry it (KelvaneArt.rc, built
// from res/art/MakeArt.py): every picture decodes at every scale at its
// size times the scale.

namespace {

struct Size {
    UINT width, height;
};

// Sizes at 100 %, by name; the first rule whose prefix fits applies.
constexpr struct {
    // Order matters, because specific names come before the broader prefixes that also cover them.
    // IMG_BKGND_ABOUT therefore gets 420 x 300 rather than the IMG_BKGND_ size of 600 x 440, and
    // IMG_BTN_EXTERNAL_SMALL_ gets 32 x 32 before IMG_BTN_EXTERNAL_ can apply.
    const wchar_t* prefix;
    Size size;
} kSizes[] = {
    {L"IMG_BKGND_MAIN_APP", {800, 560}},
    {L"IMG_BKGND_ABOUT", {420, 300}},
    {L"IMG_BKGND_SPLASH", {480, 300}},
    {L"IMG_BKGND_POPUP", {420, 240}},
    {L"IMG_BKGND_", {600, 440}},
    {L"IMG_CHECKMARKS", {48, 16}},
    {L"IMG_LOGO_", {48, 48}},
    {L"IMG_SCANICON_", {16, 16}},
    {L"IMG_PCSTATUSSMALL_", {48, 48}},
    {L"IMG_PCSTATUS_", {128, 128}},
    {L"IMG_BTN_BLUE", {120, 32}},
    {L"IMG_BTN_ORANGE", {120, 32}},
    {L"IMG_BTN_TABCTL", {140, 32}},
    {L"IMG_BTN_NAVBAR_", {168, 48}},
    {L"IMG_BTN_SCAN_NOW", {220, 56}},
    {L"IMG_BTN_EXTERNAL_SMALL_", {32, 32}},
    {L"IMG_BTN_EXTERNAL_", {168, 44}},
    {L"IMG_SCAN_PROGRESS", {472, 21}},
    {L"BMP_BTN_UTILITIES1", {176, 32}},
    {L"IMG_REG_DEFRAG_", {16, 16}},
    {L"IMG_SCAN_ICON_", {24, 24}},
};

const Size* SizeOf(std::wstring_view name)
{
    // The first matching rule decides the size. A name that no prefix covers yields null, which
    // the decode test treats as a failure.
    for (const auto& rule : kSizes)
        if (name.starts_with(rule.prefix))
            return &rule.size;
    return nullptr;
}

// A size at a scale, as the renderer rounds it (up).
UINT Scaled(UINT pixels, UINT scale)
{
    // Adding 99 before the integer division rounds up: 21 pixels at 150 % is 3150, plus 99 makes
    // 3249, giving 32 rather than 31.
    return (pixels * scale + 99) / 100;
}

// The program's resource as bytes.
std::string_view Resource(UINT id, const wchar_t* type)
{
    // Resources are looked up in the running executable. The view points into the loaded module's
    // memory, and a missing resource gives an empty view.
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!info)
        return {};
    HGLOBAL data = ::LoadResource(module, info);
    return {static_cast<const char*>(::LockResource(data)), ::SizeofResource(module, info)};
}

std::unique_ptr<Gdiplus::Bitmap> Decode(std::string_view bytes, TRefPtr<IStream>& keep)
{
    // The stream is passed back through keep because a GDI+ bitmap made from a stream needs that
    // stream for its whole life. Callers therefore hold both together.
    keep = TRefPtr<IStream>::Adopt(
        ::SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
    std::wstring reason;
    return CBrandData::DecodeImage(keep.get(), reason);
}

// The alpha values of every pixel: lowest and highest.
std::pair<BYTE, BYTE> AlphaRange(Gdiplus::Bitmap& image)
{
    // Locking as 32bpp ARGB makes every pixel one 32-bit word with alpha in the top byte, whatever
    // the stored format. Rows are Stride bytes apart, so each row's start is computed in bytes.
    Gdiplus::Rect all(0, 0, image.GetWidth(), image.GetHeight());
    Gdiplus::BitmapData bits{};
    EXPECT_EQ(image.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &bits), Gdiplus::Ok);
    // Starting at the opposite extremes lets the first pixel set both values. An image with no
    // pixels returns 255 and 0.
    BYTE low = 255, high = 0;
    for (UINT y = 0; y < bits.Height; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(bits.Scan0) + y * bits.Stride);
        for (UINT x = 0; x < bits.Width; ++x) {
            BYTE alpha = static_cast<BYTE>(row[x] >> 24);
            low = std::min(low, alpha);
            high = std::max(high, alpha);
        }
    }
    image.UnlockBits(&bits);
    return {low, high};
}

constexpr struct {
    UINT dpi, scale;
} kScales[] = {{96, 100}, {144, 150}, {192, 200}};

} // namespace

TEST(BuiltInArtTest, EveryBuiltInImageDecodesAtEveryScaleAtItsSizeTimesTheScale)
{
    CBrandData brand;
    size_t checked = 0;
    for (const BrandResourceRow& row : BrandResourceTable()) {
        if (row.id == 0)
            continue;
        SCOPED_TRACE(testing::Message() << std::wstring(row.name).c_str());
        const Size* size = SizeOf(row.name);
        ASSERT_TRUE(size) << "a built-in image without a size rule";
        for (const auto& s : kScales) {
            CBrandImage image = brand.OpenImage(row.name, s.dpi);
            ASSERT_TRUE(image) << s.scale;
            EXPECT_EQ(image.Scale, s.scale);
            EXPECT_EQ(image.Image->GetWidth(), Scaled(size->width, s.scale)) << s.scale;
            EXPECT_EQ(image.Image->GetHeight(), Scaled(size->height, s.scale)) << s.scale;
        }
        ++checked;
    }
    // This guards against the test passing with nothing checked, which would happen if every row
    // were skipped.
    EXPECT_GT(checked, 0u);
}

// Pictures the windows rely on being see-through, or not.
TEST(BuiltInArtTest, PageBackgroundsLetTheMainPictureThroughAndTheSelectedTabIsOpaque)
{
    struct Case {
        const wchar_t* name;
        bool opaque;
    } cases[] = {
        {L"IMG_BKGND_MAIN_APP", true},      {L"IMG_BKGND_ABOUT", true},
        {L"IMG_BKGND_SPLASH", true},        {L"IMG_BKGND_POPUP", true},
        {L"IMG_BTN_TABCTL_SELECTED", true}, {L"IMG_BKGND_OVERVIEW", false},
        {L"IMG_BKGND_STATS", false},        {L"IMG_BKGND_GENSETTINGS", false},
        {L"IMG_BKGND_SCANOPTS", false},     {L"IMG_BKGND_SCANRESULTS", false},
        {L"IMG_BTN_TABCTL", false},         {L"IMG_BTN_NAVBAR_OVERVIEW", false},
    };
    CBrandData brand;
    for (const Case& c : cases)
        for (const auto& s : kScales) {
            SCOPED_TRACE(testing::Message() << std::wstring(c.name).c_str() << " " << s.scale);
            CBrandImage image = brand.OpenImage(c.name, s.dpi);
            ASSERT_TRUE(image);
            // Opaque pictures must have every pixel at alpha 255, and the others need at least one
            // pixel below 255. Both kinds need some pixel above 0, so a fully transparent image
            // fails either way.
            auto [low, high] = AlphaRange(*image.Image);
            EXPECT_GT(high, 0);
            if (c.opaque)
                EXPECT_EQ(low, 255);
            else
                EXPECT_LT(low, 255);
        }
}

// The animations: frame count, size and delay (hundredths of a second) at
// every scale.
TEST(BuiltInArtTest, AnimationsHaveTheirFramesAndDelays)
{
    struct Case {
        UINT id;
        Size size;
        UINT frames;
        LONG delay;
    } cases[] = {
        {IDR_SCAN_PROGRESS, {472, 21}, 12, 5},
        {IDR_DEFRAG_MARKER, {16, 16}, 8, 8},
    };
    // This array is indexed in step with kScales: the 100, 150 and 200 % versions of each
    // animation are separate resource types under the same id.
    constexpr const wchar_t* types[] = {L"IMAGE", L"IMAGE150", L"IMAGE200"};
    for (const Case& c : cases)
        for (size_t i = 0; i < std::size(kScales); ++i) {
            SCOPED_TRACE(testing::Message() << c.id << " " << kScales[i].scale);
            std::string_view bytes = Resource(c.id, types[i]);
            ASSERT_FALSE(bytes.empty());
            // The bytes must be a GIF89a file, not some other format that GDI+ could also decode.
            EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
            TRefPtr<IStream> stream;
            std::unique_ptr<Gdiplus::Bitmap> image = Decode(bytes, stream);
            ASSERT_TRUE(image);
            EXPECT_EQ(image->GetWidth(), Scaled(c.size.width, kScales[i].scale));
            EXPECT_EQ(image->GetHeight(), Scaled(c.size.height, kScales[i].scale));
            GUID dimension = Gdiplus::FrameDimensionTime;
            EXPECT_EQ(image->GetFrameCount(&dimension), c.frames);
            // The frame delay property holds one LONG per frame, in hundredths of a second. Its
            // size is asked for first because the item's value points into the same buffer, after
            // the PropertyItem header.
            UINT itemSize = image->GetPropertyItemSize(PropertyTagFrameDelay);
            ASSERT_GT(itemSize, 0u);
            std::vector<BYTE> buffer(itemSize);
            auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
            ASSERT_EQ(image->GetPropertyItem(PropertyTagFrameDelay, itemSize, item), Gdiplus::Ok);
            // Requiring a length of frames times sizeof(LONG) means exactly one delay per frame:
            // 12 frames give 48 bytes.
            ASSERT_EQ(item->length, c.frames * sizeof(LONG));
            const LONG* delays = static_cast<const LONG*>(item->value);
            for (UINT f = 0; f < c.frames; ++f)
                EXPECT_EQ(delays[f], c.delay) << "frame " << f;
        }
}

// The problem list's image list: five 16 x 16 cells on the magenta key,
// and the same strip at 150 and 200 %.
TEST(BuiltInArtTest, TheCheckBoxStripMakesAnImageListOfFiveAndItsLargerStripsDecode)
{
    // Asking for images 16 pixels wide cuts the strip into 16 x 16 cells and makes magenta the
    // mask, so a strip 80 pixels wide yields the five images counted below.
    HIMAGELIST list = ::ImageList_LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_CHECKBOXES), 16, 0,
                                             RGB(255, 0, 255), IMAGE_BITMAP, LR_CREATEDIBSECTION);
    ASSERT_TRUE(list);
    EXPECT_EQ(::ImageList_GetImageCount(list), 5);
    ::ImageList_Destroy(list);

    struct Case {
        const wchar_t* type;
        UINT cell;
    } cases[] = {{L"BITMAP150", 24}, {L"BITMAP200", 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.type).c_str());
        std::string_view bytes = Resource(IDB_CHECKBOXES, c.type);
        ASSERT_EQ(bytes.substr(0, 2), "BM");
        TRefPtr<IStream> stream;
        std::unique_ptr<Gdiplus::Bitmap> image = Decode(bytes, stream);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetWidth(), 5 * c.cell);
        EXPECT_EQ(image->GetHeight(), c.cell);
        Gdiplus::Color corner;
        // The top-left pixel lies outside every box and must be opaque magenta in ARGB; the centre
        // of the first cell must be opaque white.
        image->GetPixel(0, 0, &corner);
        EXPECT_EQ(corner.GetValue(), 0xFFFF00FFu) << "the key colour around the cells";
        image->GetPixel(c.cell / 2, c.cell / 2, &corner);
        EXPECT_EQ(corner.GetValue(), 0xFFFFFFFFu) << "a clear box is white inside";
    }
}

TEST(BuiltInArtTest, SortArrowsAndIconsLoadAtTheirSizes)
{
    HMODULE module = ::GetModuleHandleW(nullptr);
    for (UINT id : {IDB_SORT_DESCENDING, IDB_SORT_ASCENDING}) {
        SCOPED_TRACE(id);
        HBITMAP bitmap = static_cast<HBITMAP>(
            ::LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_SHARED | LR_LOADMAP3DCOLORS));
        ASSERT_TRUE(bitmap);
        BITMAP info{};
        ASSERT_TRUE(::GetObjectW(bitmap, sizeof info, &info));
        EXPECT_EQ(info.bmWidth, 16);
        EXPECT_EQ(info.bmHeight, 16);
    }
    struct Case {
        UINT id;
        int size;
    } cases[] = {{IDI_PROGRAM, 16},          {IDI_PROGRAM, 32},          {IDI_PROGRAM, 48},
                 {IDI_PROGRAM, 256},         {IDI_UTILITY_DEFRAG, 16},   {IDI_UTILITY_DEFRAG, 48},
                 {IDI_UTILITY_STARTUPS, 16}, {IDI_UTILITY_STARTUPS, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " at " << c.size);
        HICON icon = static_cast<HICON>(
            ::LoadImageW(module, MAKEINTRESOURCEW(c.id), IMAGE_ICON, c.size, c.size, LR_DEFAULTCOLOR));
        ASSERT_TRUE(icon);
        ICONINFO info{};
        // GetIconInfo gives the caller its own copies of the colour and mask bitmaps, which is why
        // both are deleted after the size check.
        ASSERT_TRUE(::GetIconInfo(icon, &info));
        BITMAP colour{};
        ::GetObjectW(info.hbmColor, sizeof colour, &colour);
        EXPECT_EQ(colour.bmWidth, c.size);
        EXPECT_EQ(colour.bmHeight, c.size);
        ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);
        ::DestroyIcon(icon);
    }
}
