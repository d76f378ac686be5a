#pragma once
// The brand data and theme of the start-up, set up in one go after GDI+
// and before the splash screen.
#include <string>

class CBrandData;
class CBrandDataXMLParser;
class CStartupHookTable;

// 1. With alternative graphics on, the brand folder becomes "BrandData"
//    beside the program and "theme.xml" beside the program is the theme.
// 2. "OEMData.pkt" beside the program, when present, is loaded.
// 3. The resource "THEME_XML" (packet, then brand folder) replaces that
//    theme: the first source that parses; one that does not is logged and
//    the next is tried, so a broken file never leaves a half-read theme.
void StartBrandData(CBrandData& brand, CBrandDataXMLParser& theme, const std::wstring& programFolder,
                    bool altGraphics);
// The same with the process-wide brand data and theme, the installation's
// program folder and the machine setting "AltGraphics".
void StartBrandData();
// The end of the run: the packet's resources, the brand folder and the
// theme are let go (built-in images stay available).
void ReleaseBrandData(CBrandData& brand, CBrandDataXMLParser& theme);

// Fills the start-up steps BrandData and ReleaseBrandData of the table with
// the process-wide brand data and theme.
void InstallBrandHooks(CStartupHookTable& hooks);
