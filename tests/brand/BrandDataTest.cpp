/*
 * Checks CBrandData: a named resource comes from a packet file, then the brand folder, then images
 * built into a module. OpenImage picks a built-in scale from the DPI and passes over unusable
 * images to the next candidate, logging each failure once. Packet parsing keeps whole records read
 * before any damage. Also checks the brand resource table's names, ids and file patterns.
 */
#include "BrandTestSupport.h"
#include "brand/BrandResourceTable.h"
#include "logs/DebuggingLog.h"
#include "common/LogCapture.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <set>

namespace {

// Sizes of the built-in test images (BrandFixtures.rc, in BrandFixtures.dll).
constexpr UINT kBuiltIn100Width = 4, kBuiltIn150Width = 6, kBuiltIn200Width = 8;

std::string ReadStream(IStream* stream)
{
    std::string bytes;
    char buffer[512];
    ULONG got = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0)
        bytes.append(buffer, got);
    return bytes;
}

UINT WidthOf(const CBrandImage& image)
{
    // An empty image gives width 0, so "not found" can be compared like any width.
    return image ? image.Image->GetWidth() : 0;
}

// Texts of the failures written into the log so far that contain `part`.
size_t Mentions(LogCapture& log, const std::wstring& part)
{
    // Each failure text counts at most once, however often `part` occurs in it.
    size_t n = 0;
    for (const std::wstring& text : log.Texts(LOGMSG_FAILURE))
        n += text.find(part) != std::wstring::npos;
    return n;
}

// Every test gets its own scratch folder with a "BrandData" subfolder; SetUp stops the test when
// the fixture module with the built-in images cannot be loaded.
class BrandDataTest : public ::testing::Test {
protected:
    ScratchDir dir{L"BrandData"};
    std::wstring folder = dir.CreateDir(L"BrandData");
    CBrandData brand;

    void SetUp() override
    {
        ASSERT_TRUE(BrandFixtureModule());
        brand.SetBuiltInModule(BrandFixtureModule());
    }

    void Packet(const std::vector<std::pair<std::wstring, std::string>>& resources)
    {
        // Writes the packet as OEMData.pkt and asserts that it loads.
        ASSERT_TRUE(brand.LoadPacketFile(dir.CreateFile(L"OEMData.pkt", BuildPacketFile(resources))));
    }
};

} // namespace

TEST(BrandResourceTableTest, NamesAreUniqueAndRowsCarryTheirIdsAndPatterns)
{
    std::set<std::wstring> names;
    for (const BrandResourceRow& row : BrandResourceTable())
        EXPECT_TRUE(names.insert(row.name).second) << row.name;

    struct Row {
        const wchar_t* name;
        WORD id;
        const wchar_t* pattern;
    } rows[] = {
        {L"IMG_BKGND_MAIN_APP", 248, L"MainAppBkgnd.*"},
        {L"IMG_LOGO_LOGDETAILS", 153, L"LogDetailsLogo.*"},
        {L"IMG_BTN_NAVBAR_OVERVIEW_SELECTED", 141, L"BtnNavBarOverviewSelected.*"},
        {L"IMG_BTN_EXTERNAL_SMALL_7", 293, L"BtnExternalSmall7.*"},
        {L"IMG_SCAN_PROGRESS", 213, L"ImgScanProgress.gif"},
        {L"IMG_REG_DEFRAG_WARNING", 265, L"RegDefragWarning.png"},
        {L"IMG_SCAN_ICON_ACTIVEX", 271, L"ScanIconActiveX.*"},
        {L"IMG_SCAN_ICON_TYPELIBS", 285, L"ScanIconTypeLibs.*"},
        {L"IMG_SCAN_ICON_FONT_DISABLED", 0, L"ScanIconFontsDisabled.*"},
        {L"THEME_XML", 0, L"Theme.xml"},
    };
    for (const Row& expected : rows) {
        const BrandResourceRow* row = FindBrandResource(expected.name);
        ASSERT_NE(row, nullptr) << expected.name;
        EXPECT_EQ(row->id, expected.id) << expected.name;
        EXPECT_STREQ(row->pattern, expected.pattern);
    }
    EXPECT_EQ(FindBrandResource(L"img_bkgnd_main_app"), nullptr) << "names compare exactly";
}

// Where a name comes from, by what is present: the packet first, then the
// brand folder (only when set), then the program's own image.
TEST_F(BrandDataTest, ResourcesComeFromPacketThenFolderThenBuiltIn)
{
    struct Case {
        const wchar_t* what;
        const wchar_t* name;
        bool packaged;
        const wchar_t* folderFile; // created in the brand folder when not null
        bool folderSet;
        const char* expected;      // "packet", "folder", "builtin" or nullptr (not found)
    } cases[] = {
        {L"folder file replaces the built-in", L"IMG_BKGND_MAIN_APP", false, L"MainAppBkgnd.png", true, "folder"},
        {L"folder not set: built-in", L"IMG_BKGND_MAIN_APP", false, L"MainAppBkgnd.png", false, "builtin"},
        {L"no folder match: built-in", L"IMG_BKGND_MAIN_APP", false, L"Other.png", true, "builtin"},
        {L"packet wins over both", L"IMG_BKGND_MAIN_APP", true, L"MainAppBkgnd.png", true, "packet"},
        {L"disabled icon: nothing built in", L"IMG_SCAN_ICON_FONT_DISABLED", false, nullptr, true, nullptr},
        {L"disabled icon from the folder", L"IMG_SCAN_ICON_FONT_DISABLED", false, L"ScanIconFontsDisabled.bmp", true,
         "folder"},
        {L"disabled icon from the packet", L"IMG_SCAN_ICON_FONT_DISABLED", true, nullptr, false, "packet"},
        {L"unknown name is not searched in the folder", L"IMG_NOT_A_NAME", false, L"IMG_NOT_A_NAME", true, nullptr},
        {L"unknown name found only in the packet", L"IMG_NOT_A_NAME", true, nullptr, false, "packet"},
        {L"fixed pattern: other extension not found", L"IMG_REG_DEFRAG_CHECK", false, L"RegDefragCheck.bmp", true,
         nullptr},
    };
    // Each case starts from a fresh folder and CBrandData. The folder file holds "folder" and the
    // packet holds "packet", so the bytes read tell the source; a built-in image is recognised by
    // "PNG" at bytes 1 to 3 of the PNG signature.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir place{L"BrandDataCase"};
        CBrandData data;
        data.SetBuiltInModule(BrandFixtureModule());
        if (c.folderFile)
            place.CreateFile(std::wstring(L"BrandData\\") + c.folderFile, "folder");
        if (c.folderSet)
            data.SetBrandFolder(place.Path() + L"\\BrandData");
        if (c.packaged)
            data.LoadPacketFile(place.CreateFile(L"OEMData.pkt", BuildPacketFile({{c.name, "packet"}})));
        TRefPtr<IStream> stream = data.OpenResource(c.name);
        if (!c.expected) {
            EXPECT_FALSE(stream);
            continue;
        }
        ASSERT_TRUE(stream);
        std::string bytes = ReadStream(stream.get());
        if (std::strcmp(c.expected, "builtin") == 0)
            EXPECT_EQ(bytes.substr(1, 3), "PNG");
        else
            EXPECT_EQ(bytes, c.expected);
    }
}

// Built-in images exist at 100, 150 and 200 %; the smallest at or above the
// window's scale is taken, the largest when none is; brand images count as
// 100 % whatever the DPI.
TEST_F(BrandDataTest, OpenImageTakesTheSmallestBuiltInScaleAtOrAboveTheWindows)
{
    // DPI 96 is 100 %: 120 (125 %) takes 150, 168 (175 %) takes 200, and 288 (300 %) is above
    // every scale so it takes the largest, 200.
    struct Case {
        const wchar_t* name;
        UINT dpi;
        UINT width;
        UINT scale;
    } cases[] = {
        {L"IMG_BKGND_MAIN_APP", 96, kBuiltIn100Width, 100},
        {L"IMG_BKGND_MAIN_APP", 120, kBuiltIn150Width, 150},
        {L"IMG_BKGND_MAIN_APP", 144, kBuiltIn150Width, 150},
        {L"IMG_BKGND_MAIN_APP", 168, kBuiltIn200Width, 200},
        {L"IMG_BKGND_MAIN_APP", 192, kBuiltIn200Width, 200},
        {L"IMG_BKGND_MAIN_APP", 288, kBuiltIn200Width, 200},
        {L"IMG_BKGND_ABOUT", 192, kBuiltIn100Width, 100},   // only 100 % built in
        {L"IMG_BKGND_SPLASH", 192, kBuiltIn100Width, 100},  // 200 % cut short: next candidate
    };
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi);
        CBrandImage image = brand.OpenImage(c.name, c.dpi);
        ASSERT_TRUE(image);
        EXPECT_EQ(image.Image->GetWidth(), c.width);
        EXPECT_EQ(image.Scale, c.scale);
    }
    // Checked after all the cases, so the damaged 200 % splash image is logged once in total even
    // though it was tried for one case only.
    EXPECT_EQ(Mentions(log, L"built-in image 188 (IMAGE200): image does not decode"), 1u);

    dir.CreateFile(L"BrandData\\MainAppBkgnd.png", EncodePng(3, 3));
    brand.SetBrandFolder(folder);
    CBrandImage image = brand.OpenImage(L"IMG_BKGND_MAIN_APP", 192);
    EXPECT_EQ(WidthOf(image), 3u);
    // A brand folder image counts as 100 % even at 192 DPI.
    EXPECT_EQ(image.Scale, 100u);
}

// An image that cannot be used is logged once and the next candidate
// (further folder matches, then the built-in image) is taken.
TEST_F(BrandDataTest, UnusableImagesFallThroughToTheNextCandidate)
{
    struct Case {
        const wchar_t* what;
        std::vector<std::pair<std::wstring, std::string>> files;
        UINT width;
        const wchar_t* logged;
    } cases[] = {
        {L"first match does not decode", {{L"MainAppBkgnd.bmp", "not an image"}, {L"MainAppBkgnd.png", EncodePng(5, 5)}},
         5, L"MainAppBkgnd.bmp: image does not decode"},
        {L"empty file", {{L"MainAppBkgnd.png", ""}}, kBuiltIn100Width, L"MainAppBkgnd.png: image empty"},
        {L"cut short", {{L"MainAppBkgnd.png", EncodePng(64, 64).substr(0, 60)}}, kBuiltIn100Width,
         L"MainAppBkgnd.png: image does not decode"},
        {L"wider than 8192", {{L"MainAppBkgnd.png", EncodePng(8193, 1)}}, kBuiltIn100Width,
         L"image too large (8193 x 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        ScratchDir place{L"BrandDataImage"};
        for (const auto& [name, bytes] : c.files)
            place.CreateFile(L"BrandData\\" + name, bytes);
        CBrandData data;
        data.SetBuiltInModule(BrandFixtureModule());
        data.SetBrandFolder(place.Path() + L"\\BrandData");
        EXPECT_EQ(WidthOf(data.OpenImage(L"IMG_BKGND_MAIN_APP")), c.width);
        // Asked twice, so the log check below shows that a failure is not logged again.
        EXPECT_EQ(WidthOf(data.OpenImage(L"IMG_BKGND_MAIN_APP")), c.width);
        EXPECT_EQ(Mentions(log, c.logged), 1u) << "logged once, however often asked";
    }
}

TEST_F(BrandDataTest, APackagedResourceThatIsNoImageFallsBackToTheBuiltIn)
{
    LogCapture log;
    // A packaged resource that is not an image falls back to the built-in one, while a packaged
    // image is used even where nothing is built in.
    Packet({{L"IMG_BKGND_MAIN_APP", "text, not pixels"}, {L"IMG_SCAN_ICON_FONT_DISABLED", EncodePng(2, 2)}});
    EXPECT_EQ(WidthOf(brand.OpenImage(L"IMG_BKGND_MAIN_APP")), kBuiltIn100Width);
    EXPECT_EQ(Mentions(log, L"packaged resource IMG_BKGND_MAIN_APP: image does not decode"), 1u);
    EXPECT_EQ(WidthOf(brand.OpenImage(L"IMG_SCAN_ICON_FONT_DISABLED")), 2u);
    // Not in the packet and not built in, and no folder is set, so the result is empty.
    EXPECT_FALSE(brand.OpenImage(L"IMG_SCAN_ICON_ACTIVEX_DISABLED"));
}

// Damaged packet files: what was read whole before the damage stays, the
// reading never crashes, and each damage is logged with its place.
TEST_F(BrandDataTest, HostilePacketFilesKeepWhatWasReadBeforeTheDamage)
{
    const std::string good = BuildPacketFile({{L"A", "first"}, {L"B", "second"}, {L"C", "third"}});
    // Offsets where each record starts; A, B and C are at[2], at[3] and at[4].
    const std::vector<size_t> at = RecordStarts(good); // header, class description, A, B, C
    ASSERT_EQ(at.size(), 5u);
    auto setU32 = [](std::string& bytes, size_t offset, uint32_t value) { std::memcpy(&bytes[offset], &value, 4); };
    // Measured back from the start of C: the field ends 8 bytes before it.
    const size_t bTail = at[4] - 8; // B's second length field

    struct Case {
        const wchar_t* what;
        std::function<void(std::string&)> damage;
        std::set<std::wstring> kept;
        const wchar_t* logged; // nullptr: nothing logged
    } cases[] = {
        {L"intact", [](std::string&) {}, {L"A", L"B", L"C"}, nullptr},
        {L"cut at a record boundary", [&](std::string& b) { b.resize(at[4]); }, {L"A", L"B"}, nullptr},
        {L"cut inside a record", [&](std::string& b) { b.resize(at[4] + 20); }, {L"A", L"B"}, L"file ends inside"},
        {L"cut inside a record head", [&](std::string& b) { b.resize(at[4] + 5); }, {L"A", L"B"}, L"file ends inside"},
        {L"differing length fields", [&](std::string& b) { setU32(b, bTail, 99); }, {L"A"}, L"differ"},
        {L"field overruns its data", [&](std::string& b) { setU32(b, at[3] + 16, 0x7FFFFFF0); }, {L"A", L"C"},
         L"does not fit its class description; skipped"},
        {L"2 GB length", [&](std::string& b) { setU32(b, at[3] + 4, 0x80000000); }, {L"A"}, L"file ends inside"},
        {L"record of an undescribed class", [&](std::string& b) { setU32(b, at[3], 77); }, {L"A", L"C"},
         L"does not fit its class description; skipped"},
        {L"foreign header", [](std::string& b) { b.replace(0, 4, "RIFF"); }, {}, L"no packet file header"},
        {L"empty file", [](std::string& b) { b.clear(); }, {}, L"no packet file header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        std::string bytes = good;
        c.damage(bytes);
        CBrandData data;
        data.LoadPacketFile(dir.CreateFile(L"Hostile.pkt", bytes));
        std::set<std::wstring> kept;
        for (const auto& [name, resource] : data.Packaged())
            kept.insert(name);
        EXPECT_EQ(kept, c.kept);
        std::vector<std::wstring> texts = log.Texts(LOGMSG_FAILURE);
        if (!c.logged) {
            EXPECT_TRUE(texts.empty());
        } else {
            // Every damage gives exactly one failure, and it names the file.
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_NE(texts[0].find(c.logged), std::wstring::npos) << texts[0];
            EXPECT_NE(texts[0].find(L"Hostile.pkt"), std::wstring::npos) << texts[0];
        }
    }
}

TEST_F(BrandDataTest, APacketFileOver256MegabytesIsIgnoredWhole)
{
    LogCapture log;
    std::wstring path = dir.CreateFile(L"Huge.pkt", BuildPacketFile({{L"A", "first"}}));
    {
        UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file);
        LARGE_INTEGER size;
        // One byte past the limit; the file is extended without new records, and the whole file is
        // refused before anything is read, even A.
        size.QuadPart = CBrandData::kMaxPacketFileSize + 1;
        ASSERT_TRUE(::SetFilePointerEx(file.get(), size, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::SetEndOfFile(file.get()));
    }
    EXPECT_FALSE(brand.LoadPacketFile(path));
    EXPECT_TRUE(brand.Packaged().empty());
    EXPECT_EQ(Mentions(log, L"larger than 256 MB"), 1u);
}

TEST_F(BrandDataTest, PackagedResourcesRoundTripAndALaterDuplicateReplacesAnEarlierOne)
{
    const std::string png = EncodePng(7, 2);
    // The later THEME_XML replaces the earlier one, so two distinct names remain.
    Packet({{L"THEME_XML", "<theme/>"}, {L"IMG_LOGO_SETTINGS", png}, {L"THEME_XML", "<theme>2</theme>"}});
    ASSERT_EQ(brand.Packaged().size(), 2u);
    TRefPtr<IStream> logo = brand.OpenResource(L"IMG_LOGO_SETTINGS");
    ASSERT_TRUE(logo);
    EXPECT_EQ(ReadStream(logo.get()), png);
    TRefPtr<IStream> theme = brand.OpenResource(L"THEME_XML");
    ASSERT_TRUE(theme);
    EXPECT_EQ(ReadStream(theme.get()), "<theme>2</theme>");
}
