#include "BrandTestSupport.h"
#include "app/BrandStartup.h"
#include "app/RegistryCleanerApp.h"
#include "app/StartupHooks.h"
#include "config/Installation.h"
#include "brand/BrandDataXMLParser.h"
#include "common/LogCapture.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>
#include <utility>

namespace {

std::string Theme(const char* color)
{
    return std::string("<theme><text_color>") + color + "</text_color></theme>";
}
constexpr char kBroken[] = "<theme><text_color>#FFFFFF";

// The colour of the single rule in force, or -1 without one.
long long Colour(const CBrandDataXMLParser& theme)
{
    if (theme.Elements().empty())
        return -1;
    return static_cast<const CBrandDataXMLParser::CColorElement*>(theme.Elements()[0].get())->Color();
}

} // namespace

// Which theme is in force after start-up, by the files present: the packet's
// THEME_XML over the brand folder's Theme.xml over theme.xml beside the
// program (read only with alternative graphics); a source that does not
// parse gives way to the next.
TEST(BrandStartupTest, TheThemeInForceIsTheFirstSourceThatParses)
{
    struct Case {
        const wchar_t* what;
        bool alt;
        const char* besideProgram; // theme.xml
        const char* brandFolder;   // BrandData\Theme.xml
        const char* packet;        // THEME_XML in OEMData.pkt
        long long expected;
    } cases[] = {
        {L"nothing", true, nullptr, nullptr, nullptr, -1},
        {L"alternative graphics off", false, "#000001", "#000002", nullptr, -1},
        {L"theme.xml alone", true, "#000001", nullptr, nullptr, 0x010000},
        {L"brand folder over theme.xml", true, "#000001", "#000002", nullptr, 0x020000},
        {L"packet over both", true, "#000001", "#000002", "#000003", 0x030000},
        {L"packet without alternative graphics", false, "#000001", "#000002", "#000003", 0x030000},
        {L"broken packet theme: brand folder", true, "#000001", "#000002", kBroken, 0x020000},
        {L"broken packet and folder: theme.xml", true, "#000001", kBroken, kBroken, 0x010000},
        {L"all broken: none", true, kBroken, kBroken, kBroken, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        ScratchDir program{L"BrandStartup"};
        auto content = [](const char* text) { return text == kBroken ? std::string(kBroken) : Theme(text); };
        if (c.besideProgram)
            program.CreateFile(L"theme.xml", content(c.besideProgram));
        if (c.brandFolder)
            program.CreateFile(L"BrandData\\Theme.xml", content(c.brandFolder));
        if (c.packet)
            program.CreateFile(L"OEMData.pkt", BuildPacketFile({{L"THEME_XML", content(c.packet)}}));
        CBrandData brand;
        CBrandDataXMLParser theme;
        StartBrandData(brand, theme, program.Path(), c.alt);
        EXPECT_EQ(Colour(theme), c.expected);
        EXPECT_EQ(brand.BrandFolder().empty(), !c.alt);
        size_t broken = (c.besideProgram == kBroken) + (c.brandFolder == kBroken) + (c.packet == kBroken);
        size_t logged = 0;
        for (const std::wstring& text : log.Texts(LOGMSG_FAILURE))
            logged += text.find(L"theme does not parse") != std::wstring::npos;
        EXPECT_EQ(logged, broken);
    }
}

// Kelvane.exe's start-up steps for the brand: the process-wide brand data
// and theme come from the installation's program folder, and the end of the
// run lets them go while the program's own images stay.
TEST(BrandStartupTest, TheProgramsBrandHooksStartAndReleaseTheProcessWideBrandData)
{
    ScratchDir program{L"BrandHooks"};
    program.CreateFile(L"OEMData.pkt",
                       BuildPacketFile({{L"THEME_XML", Theme("#000004")}, {L"IMG_LOGO_SETTINGS", EncodePng(5, 5)}}));
    const std::wstring savedFolder = std::exchange(Installation().ProgramFolder, program.Path());
    CStartupHookTable hooks;
    InstallBrandHooks(hooks);
    ASSERT_TRUE(hooks.Get(StartupStep::BrandData));
    ASSERT_TRUE(hooks.Get(StartupStep::ReleaseBrandData));
    CBrandData& brand = CBrandData::Instance();
    CBrandDataXMLParser& theme = CBrandDataXMLParser::ApplicationTheme();
    {
        CRegistryCleanerApp app({}, {}, hooks);
        hooks.Get(StartupStep::BrandData)(app, {});
        EXPECT_EQ(Colour(theme), 0x040000);
        CBrandImage logo = brand.OpenImage(L"IMG_LOGO_SETTINGS");
        ASSERT_TRUE(logo);
        EXPECT_EQ(logo.Image->GetWidth(), 5u);

        hooks.Get(StartupStep::ReleaseBrandData)(app, {});
        EXPECT_TRUE(theme.Elements().empty());
        EXPECT_TRUE(brand.Packaged().empty());
        logo = brand.OpenImage(L"IMG_LOGO_SETTINGS");
        ASSERT_TRUE(logo);
        EXPECT_EQ(logo.Image->GetWidth(), 48u) << "the built-in logo";
    }
    Installation().ProgramFolder = savedFolder;
}
