// The scanners that judge registry entries pointing at files: each test plants
// entries of its own in the fixed key its scanner walks, next to files and
// folders that exist and ones that do not, and compares what is reported.
#include "ScannerTestSupport.h"
#include "common/Scratch.h"
#include "scan/Resolvers.h"
#include "scanners/RegScannerAppPaths.h"
#include "scanners/RegScannerFonts.h"
#include "scanners/RegScannerHelpFileInfo.h"
#include "scanners/RegScannerSharedDLLs.h"
#include "scanners/RegScannerSharedFolders.h"
#include "scanners/RegScannerSoundAppEvents.h"
#include "scanners/RegScannerUninstall.h"
#include <gtest/gtest.h>
#include <shlobj.h>

using Problems = std::vector<ReportedProblem>;

namespace {

// Paths below are built from this constant rather than from files.Path(), so it must be where
// ScratchDir{L"ScanFiles"} puts its folder; the %SystemDrive% forms rely on the same.
const std::wstring kFiles = L"C:\\KelvaneTests\\ScanFiles";
const std::wstring kPresentExe = kFiles + L"\\Present App\\present.exe";
const std::wstring kGoneExe = kFiles + L"\\Gone App\\gone.exe";

// Files that exist for the entries to point at; the "Gone" names never exist.
class ScanFiles : public ::testing::Test {
protected:
    // Runs before each test, so every scanner finds the same present files. Nothing with "Gone" in
    // its name is created.
    void SetUp() override
    {
        files.CreateFile(L"Present App\\present.exe", "MZ");
        files.CreateFile(L"Present App\\uninst.exe", "MZ");
        files.CreateFile(L"Present App\\shared.dll", "MZ");
        files.CreateFile(L"Sounds\\present.wav", "RIFF");
        files.CreateFile(L"Fonts\\present.ttf", "font");
        files.CreateDir(L"Help");
        files.CreateDir(L"Share");
    }
    ScratchDir files{L"ScanFiles"};
};

} // namespace

class AppPathsScanner : public ScanFiles {};

TEST_F(AppPathsScanner, ReportsTheApplicationKeyOfAMissingProgramOnly)
{
    const std::wstring prefix = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\KvTest";
    std::vector<std::unique_ptr<PlantedKey>> entries;
    // Each key is owned by a unique_ptr, so references returned earlier stay valid when the vector
    // grows, and all keys live until the scan is over.
    auto plant = [&](const std::wstring& name) -> PlantedKey& {
        entries.push_back(std::make_unique<PlantedKey>(
            HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\KvTest" + name));
        return *entries.back();
    };
    int n = 0;
    for (const std::wstring& live : LiveSpellings(kPresentExe))
        plant(L"Live" + std::to_wstring(n++) + L".exe").SetString(L"", L"", live);
    // A REG_EXPAND_SZ default is expanded before the lookup, so this present file is not reported.
    plant(L"Expand.exe").SetString(L"", L"", L"%SystemDrive%\\KelvaneTests\\ScanFiles\\Present App\\present.exe",
                                   REG_EXPAND_SZ);
    // None of these four is reported: an empty default, a key with no default at all, a bare
    // program name and a non-string default. Only a string default naming a full path is judged.
    plant(L"Empty.exe").SetString(L"", L"", L"");
    plant(L"NoDefault.exe").SetString(L"", L"Path", kFiles + L"\\Gone App");
    plant(L"BareName.exe").SetString(L"", L"", L"notepad.exe");
    plant(L"NotAString.exe").SetDword(L"", L"", 1);
    PlantedKey& gone = plant(L"Gone.exe");
    gone.SetString(L"", L"", kGoneExe);
    // The Path value does not save the key: Gone is reported although its Path folder exists, and
    // NoDefault is not reported although its Path folder is gone.
    gone.SetString(L"", L"Path", kFiles + L"\\Present App");

    auto scanner = MakeTestScanner<CRegScannerAppPaths>();
    RunScanner(*scanner);

    Problems expected = {{gone.FullPath(), L"", kGoneExe, REGPROBLEM_APP_PATH, 0x85000111}};
    EXPECT_EQ(ProblemsStartingWith(*scanner, prefix), expected);
    // The whole application key goes.
    const CNewRegProblem& problem = *scanner->Problems().front();
    EXPECT_EQ(problem.Resolver()->Describe(), L"RegKey:" + gone.FullPath());
}

class SharedDLLsScanner : public ScanFiles {};

TEST_F(SharedDLLsScanner, JudgesTheValueNamesAndNeverTheNetwork)
{
    PlantedValues dlls(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs");
    const DWORD count = 1;
    const std::wstring gone = kFiles + L"\\Gone App\\KvTestGone.dll";
    // Of these four names, only the missing local file is reported. The UNC name is never checked,
    // and a bare name is not judged.
    for (const std::wstring& name : {kFiles + L"\\Present App\\shared.dll", gone,
                                     std::wstring(L"\\\\server\\share\\KvTestNetwork.dll"),
                                     std::wstring(L"KvTestBare.dll")})
        dlls.Set(name, REG_DWORD, &count, sizeof count);

    auto scanner = MakeTestScanner<CRegScannerSharedDLLs>();
    RunScanner(*scanner);

    // The path is the value's name, so it fills the value-name field and the data field stays
    // empty.
    Problems expected = {{dlls.FullPath(), gone, L"", REGPROBLEM_SHARED_DLL, 0x84000112}};
    EXPECT_EQ(PlantedProblems(*scanner, dlls.FullPath()), expected);
    // Only the value is removed, and its name appears in brackets after the key path.
    EXPECT_EQ(scanner->Problems().front()->Resolver()->Describe(),
              L"RegValue:" + dlls.FullPath() + L"\\[" + gone + L"]");
}

class HelpFileScanner : public ScanFiles {};

TEST_F(HelpFileScanner, ReportsHelpFilesWhoseFolderIsGoneInBothKeys)
{
    PlantedValues help(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\HELP");
    PlantedValues html(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\HTML Help");
    // The value name is the help file and the data its folder; a folder is judged with or without
    // a trailing backslash.
    help.SetString(L"kvtest-present.hlp", kFiles + L"\\Help");
    help.SetString(L"kvtest-gone.hlp", kFiles + L"\\Gone Help");
    html.SetString(L"kvtest-present.chm", kFiles + L"\\Help\\");
    html.SetString(L"kvtest-gone.chm", kFiles + L"\\Gone Help\\");

    auto scanner = MakeTestScanner<CRegScannerHelpFileInfo>();
    RunScanner(*scanner);

    EXPECT_EQ(PlantedProblems(*scanner, help.FullPath()),
              (Problems{{help.FullPath(), L"kvtest-gone.hlp", kFiles + L"\\Gone Help", REGPROBLEM_HELP_FILE, 0}}));
    EXPECT_EQ(PlantedProblems(*scanner, html.FullPath()),
              (Problems{{html.FullPath(), L"kvtest-gone.chm", kFiles + L"\\Gone Help\\", REGPROBLEM_HELP_FILE, 0}}));
}

class FontsScanner : public ScanFiles {
protected:
    std::wstring SystemFonts()
    {
        // If the shell call fails, the buffer stays zero-filled and an empty string is returned.
        wchar_t path[MAX_PATH] = {};
        ::SHGetFolderPathW(nullptr, CSIDL_FONTS, nullptr, SHGFP_TYPE_CURRENT, path);
        return path;
    }
};

TEST_F(FontsScanner, LooksFilesUpAtTheirPathOrInTheFontFolders)
{
    const std::wstring inFolder = SystemFonts() + L"\\kvtest-present.ttf";
    // The handle is a temporary that goes at the end of the statement; only the file's existence
    // is needed.
    UniqueHandle(::CreateFileW(inFolder.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // Deletes the planted font file when the test's scope ends, whatever the expectations found.
    struct Remove {
        std::wstring path;
        ~Remove() { ::DeleteFileW(path.c_str()); }
    } remove{inFolder};

    PlantedValues fonts(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
    const std::wstring elsewhere = L"C:\\KelvaneTests\\NoSuchFolder\\kvtest-present.ttf";
    // A bare name is looked up in the font folder, where the file was just created.
    fonts.SetString(L"KvTest In Folder (TrueType)", L"kvtest-present.ttf");
    fonts.SetString(L"KvTest Full Path (TrueType)", kFiles + L"\\Fonts\\present.ttf");
    // An empty value is not reported.
    fonts.SetString(L"KvTest Empty", L"");
    fonts.SetString(L"KvTest Bare Gone (TrueType)", L"kvtest-gone.ttf");
    fonts.SetString(L"KvTest Full Path Gone (TrueType)", kFiles + L"\\Fonts\\gone.ttf");
    // A path is looked up there only, even when a font folder has the name.
    fonts.SetString(L"KvTest Elsewhere (TrueType)", elsewhere);
    // Native paths are looked up as they stand; a share proves nothing.
    fonts.SetString(L"KvTest Native (TrueType)", L"\\??\\" + kFiles + L"\\Fonts\\present.ttf");
    fonts.SetString(L"KvTest Native Gone (TrueType)", L"\\??\\" + kFiles + L"\\Fonts\\gone.ttf");
    fonts.SetString(L"KvTest Network (TrueType)", L"\\\\kvnoserver\\fonts\\gone.ttf");

    auto scanner = MakeTestScanner<CRegScannerFonts>();
    RunScanner(*scanner);

    Problems found = PlantedProblems(*scanner, fonts.FullPath());
    Problems expected = {
        {fonts.FullPath(), L"KvTest Bare Gone (TrueType)", L"kvtest-gone.ttf", REGPROBLEM_FONT, 0x83000112},
        {fonts.FullPath(), L"KvTest Elsewhere (TrueType)", elsewhere, REGPROBLEM_FONT, 0x83000112},
        {fonts.FullPath(), L"KvTest Full Path Gone (TrueType)", kFiles + L"\\Fonts\\gone.ttf", REGPROBLEM_FONT,
         0x83000112},
        {fonts.FullPath(), L"KvTest Native Gone (TrueType)", L"\\??\\" + kFiles + L"\\Fonts\\gone.ttf",
         REGPROBLEM_FONT, 0x83000112},
    };
    EXPECT_EQ(found, expected);
}

TEST_F(FontsScanner, AStoredFolderWithAVariableOrNoneAtAllStillFindsTheSystemFonts)
{
    // Creates the same present font in the system folder, so each round below can only pass if
    // that folder is still found.
    const std::wstring inFolder = SystemFonts() + L"\\kvtest-present.ttf";
    UniqueHandle(::CreateFileW(inFolder.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    struct Remove {
        std::wstring path;
        ~Remove() { ::DeleteFileW(path.c_str()); }
    } remove{inFolder};
    PlantedValues fonts(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
    fonts.SetString(L"KvTest In Folder (TrueType)", L"kvtest-present.ttf");

    // The user's shell folder values as some systems leave them: only the
    // unexpanded form, then none at all.
    const std::wstring explorer = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";
    ValueOverride user(HKEY_CURRENT_USER, explorer + L"User Shell Folders", L"Fonts");
    ValueOverride shell(HKEY_CURRENT_USER, explorer + L"Shell Folders", L"Fonts");
    // Shell Folders is removed for both rounds, so the scanner cannot take the folder from there.
    shell.Remove();
    // The first round leaves only the unexpanded %SystemRoot% form, and the second leaves no
    // stored folder at all. Each round builds a fresh scanner, so nothing found in the first round
    // carries into the second.
    for (bool stored : {true, false}) {
        if (stored)
            user.Set(REG_EXPAND_SZ, L"%SystemRoot%\\Fonts");
        else
            user.Remove();
        auto scanner = MakeTestScanner<CRegScannerFonts>();
        RunScanner(*scanner);
        EXPECT_EQ(PlantedProblems(*scanner, fonts.FullPath()), Problems{}) << "stored folder: " << stored;
    }
}

class UninstallScanner : public ScanFiles {};

TEST_F(UninstallScanner, ReportsTheProgramKeyOfAMissingUninstallerButNeverInstallerCommands)
{
    const std::wstring base = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KvTest";
    std::vector<std::unique_ptr<PlantedKey>> keys;
    // Each program key gets a DisplayName; UninstallString is written only when the command is
    // non-empty, which is how NoString ends up with none.
    auto plant = [&](const std::wstring& name, const std::wstring& command) -> PlantedKey& {
        keys.push_back(std::make_unique<PlantedKey>(HKEY_LOCAL_MACHINE, base + name));
        keys.back()->SetString(L"", L"DisplayName", L"Kelvane test " + name);
        if (!command.empty())
            keys.back()->SetString(L"", L"UninstallString", command);
        return *keys.back();
    };
    int n = 0;
    for (const std::wstring& live : LiveSpellings(kPresentExe))
        plant(L"Live" + std::to_wstring(n++), live);
    // None of these is reported. Msi commands are skipped whether given by bare name or by a dead
    // path, RunDll32 commands are skipped, and so is the S3Uninst command, although its folder is
    // gone.
    plant(L"Msi", L"MsiExec.exe /X{12345678-1234-1234-1234-123456789012}");
    plant(L"MsiPath", L"C:\\KelvaneTests\\ScanFiles\\Gone App\\MSIEXEC.EXE /x {1}");
    plant(L"Rundll", L"RunDll32.exe C:\\KelvaneTests\\ScanFiles\\Gone App\\setup.dll,Uninstall");
    plant(L"S3", L"C:\\KelvaneTests\\ScanFiles\\Gone App\\S3Uninst.exe -u");
    plant(L"NoString", L"");
    PlantedKey& gone = plant(L"Gone", L"\"C:\\KelvaneTests\\ScanFiles\\Gone App\\Uninst.exe\" /S");

    auto scanner = MakeTestScanner<CRegScannerUninstall>();
    RunScanner(*scanner);

    // The reported command comes out lower-cased, while the stored one keeps its case.
    Problems expected = {{gone.FullPath(), L"UninstallString",
                          L"\"c:\\kelvanetests\\scanfiles\\gone app\\uninst.exe\" /s", REGPROBLEM_UNINSTALL,
                          0x82000011}};
    EXPECT_EQ(ProblemsStartingWith(*scanner, L"HKEY_LOCAL_MACHINE\\" + base), expected);
    // The resolver removes the whole program key, not just the UninstallString value.
    EXPECT_EQ(scanner->Problems().back()->Resolver()->Describe(), L"RegKey:" + gone.FullPath());
}

class SharedFoldersScanner : public ScanFiles {};

TEST_F(SharedFoldersScanner, JudgesTheFirstPathEntryOfEachShare)
{
    PlantedValues shares(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\LanmanServer\\Shares");
    const std::wstring gonePath = L"Path=" + kFiles + L"\\Gone Share";
    // Each share is a multi-string of Name=value entries; the Path entry among them is the one
    // judged.
    shares.SetMulti(L"KvTestLive", {L"CSCFlags=0", L"MaxUses=4294967295", L"Path=" + kFiles + L"\\Share",
                                    L"Permissions=0", L"Type=0"});
    shares.SetMulti(L"KvTestGone", {L"CSCFlags=0", gonePath, L"Type=0"});
    // KvTestNoPath has no Path entry, and KvTestNotMulti is a plain REG_SZ; neither is reported,
    // although both name the gone folder.
    shares.SetMulti(L"KvTestNoPath", {L"Remark=" + kFiles + L"\\Gone Share", L"Type=0"});
    // The prefix is matched without case, and the first Path entry decides. Here it names a
    // present folder, so the dead one after it is ignored.
    shares.SetMulti(L"KvTestFirstWins", {L"path=" + kFiles + L"\\Share", L"Path=" + kFiles + L"\\Gone Share"});
    shares.SetMulti(L"KvTestUpper", {L"PATH=" + kFiles + L"\\Gone Share"});
    shares.SetString(L"KvTestNotMulti", gonePath);

    auto scanner = MakeTestScanner<CRegScannerSharedFolders>();
    RunScanner(*scanner);

    Problems found = PlantedProblems(*scanner, shares.FullPath());
    Problems expected = {
        {shares.FullPath(), L"KvTestGone", gonePath, REGPROBLEM_SHARED_FOLDER, 0x8C000112},
        {shares.FullPath(), L"KvTestUpper", L"PATH=" + kFiles + L"\\Gone Share", REGPROBLEM_SHARED_FOLDER,
         0x8C000112},
    };
    EXPECT_EQ(found, expected);
}

class SoundEventsScanner : public ScanFiles {};

TEST_F(SoundEventsScanner, ReportsTheCurrentOrDefaultKeyOfAMissingSound)
{
    PlantedKey app(HKEY_CURRENT_USER, L"AppEvents\\Schemes\\Apps\\KvTestApp");
    const std::wstring goneWav = kFiles + L"\\Sounds\\gone.wav";
    int n = 0;
    for (const std::wstring& live : LiveSpellings(kFiles + L"\\Sounds\\present.wav")) {
        // The live spellings alternate between .Current and .Default (odd n uses .Current), so
        // both kinds of key are shown to be judged.
        app.SetString(L"Live" + std::to_wstring(n) + (n % 2 ? L"\\.Current" : L"\\.Default"), L"", live);
        ++n;
    }
    app.SetString(L"Expand\\.Current", L"", L"%SystemDrive%\\KelvaneTests\\ScanFiles\\Sounds\\present.wav",
                  REG_EXPAND_SZ);
    // Empty values and bare names such as ding.wav are not reported.
    app.SetString(L"Empty\\.Current", L"", L"");
    app.SetString(L"Bare\\.Current", L"", L"ding.wav");
    // Only .Current and .Default keys are judged: the .Modified key and the subkey under .Current
    // are not reported, although they hold the same dead path.
    app.SetString(L"Other\\.Modified", L"", goneWav);
    app.SetString(L"Gone\\.Current", L"", goneWav);
    app.SetString(L"Gone\\.Default", L"", goneWav);
    app.SetString(L"Gone\\.Current\\Deeper", L"", goneWav);

    auto scanner = MakeTestScanner<CRegScannerSoundAppEvents>();
    RunScanner(*scanner);

    Problems found = PlantedProblems(*scanner, app.FullPath());
    Problems expected = {
        {app.FullPath(L"Gone\\.Current"), L"", goneWav, REGPROBLEM_SOUND_APP_EVENT, 0x8E000111},
        {app.FullPath(L"Gone\\.Default"), L"", goneWav, REGPROBLEM_SOUND_APP_EVENT, 0x8E000111},
    };
    EXPECT_EQ(found, expected);
}
