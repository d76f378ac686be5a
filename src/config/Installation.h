#pragma once
// The installation's identity, read once at start-up from "Sanquor.cts"
// beside the program, and the places derived from it (settings key, data
// folder). Fields are plain so that tests can set them directly.
#include <string>

// What start-up shows when LoadInstallation fails.
inline constexpr wchar_t kCorruptInstallationText[] = L"Your installation is corrupt or damaged! Please reinstall.";

struct CInstallation {
    std::wstring Version;      // application/configuration/version (INSTALL_VERSION)
    std::wstring PartnerID;
    std::wstring UProductID;   // update product code
    std::wstring TProductID;   // tips product code
    std::wstring ProgramName;  // PROGRAM, CompanyName; window and message box titles
    std::wstring Brand;        // BRAND; names the settings key
    bool NoVersion2 = true;    // application/configuration/version2 is absent

    std::wstring SettingsKeyPath;   // "SOFTWARE\<brand>\KVREG\"
    std::wstring ProgramFolder;     // folder of the running program (no trailing backslash)
    std::wstring DataFolder;        // common application data\<brand>\<program> (see InitDataFolder)
};

// The process-wide installation description. ProgramFolder is set on first use.
CInstallation& Installation();

// The running program's file, and its folder.
std::wstring ProgramFilePath();
std::wstring ModuleFolder();

// Reads the installation description at path into Installation() and
// builds the settings key path and the data folder. False, with nothing
// changed, when the file cannot be parsed, "application:id" is not exactly
// "KVREG", or a required element is missing.
bool LoadInstallation(const std::wstring& path);
// The same for "Sanquor.cts" in the program folder.
bool LoadInstallation();

// Reads the description without touching the process-wide object.
bool ReadInstallationFile(const std::wstring& path, CInstallation& installation);

// DataFolder = common application data folder\<Brand>\<ProgramName>, created
// when missing; the program folder when the common folder cannot be found or
// the folder cannot be created.
void InitDataFolder(CInstallation& installation);
