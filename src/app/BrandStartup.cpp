/*
 * Loads the start-up brand data and theme in a fixed order: the alternative-graphics folder and
 * theme file, then the OEM packet, then the first THEME_XML resource that parses, so a later
 * source replaces an earlier theme. Parse failures are logged once and never thrown. The
 * argument-free overload binds the process-wide instances, and the hook installer wires them to
 * the BrandData and ReleaseBrandData steps.
 */
#include "app/BrandStartup.h"
#include "app/StartupHooks.h"
#include "config/Installation.h"
#include "config/Settings.h"
#include "brand/BrandData.h"
#include "brand/BrandDataXMLParser.h"
#include <shlwapi.h>
#include <cwchar>

namespace {

std::wstring Beside(const std::wstring& folder, const wchar_t* name)
{
    if (folder.empty() || folder.back() == L'\\')
        return folder + name;
    return folder + L'\\' + name;
}

std::wstring HrText(HRESULT hr)
{
    wchar_t text[16];
    // Eight hex digits with zero fill, so E_FAIL prints as 0x80004005; the 16-character buffer
    // holds those 10 characters and the null.
    std::swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

} // namespace

void StartBrandData(CBrandData& brand, CBrandDataXMLParser& theme, const std::wstring& programFolder,
                    bool altGraphics)
{
    if (altGraphics) {
        brand.SetBrandFolder(Beside(programFolder, L"BrandData"));
        const std::wstring themeFile = Beside(programFolder, L"theme.xml");
        if (::PathFileExistsW(themeFile.c_str())) {
            HRESULT hr = theme.ParseThemeFile(themeFile);
            if (FAILED(hr))
                brand.LogOnce(themeFile + L": theme does not parse (" + HrText(hr) + L"); not used");
        }
    }

    const std::wstring packet = Beside(programFolder, L"OEMData.pkt");
    if (::PathFileExistsW(packet.c_str()))
        brand.LoadPacketFile(packet);

    // Returning true ends the search at the first source that parses; false logs the source and
    // moves on to the next.
    brand.ForEachSource(L"THEME_XML", 100, [&](IStream& stream, const std::wstring& label, UINT) {
        HRESULT hr = theme.ParseTheme(&stream);
        if (SUCCEEDED(hr))
            return true;
        brand.LogOnce(label + L": theme does not parse (" + HrText(hr) + L"); next source used");
        return false;
    });
}

void StartBrandData()
{
    StartBrandData(CBrandData::Instance(), CBrandDataXMLParser::ApplicationTheme(), Installation().ProgramFolder,
                   ReadSetting(Setting::AltGraphics) != 0);
}

void ReleaseBrandData(CBrandData& brand, CBrandDataXMLParser& theme)
{
    theme.Clear();
    brand.Release();
}

void InstallBrandHooks(CStartupHookTable& hooks)
{
    hooks.Set(StartupStep::BrandData, [](CRegistryCleanerApp&, std::wstring_view) { StartBrandData(); });
    hooks.Set(StartupStep::ReleaseBrandData, [](CRegistryCleanerApp&, std::wstring_view) {
        ReleaseBrandData(CBrandData::Instance(), CBrandDataXMLParser::ApplicationTheme());
    });
}
