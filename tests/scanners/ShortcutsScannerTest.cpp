// The shortcut scanner over a profile folder: dead shortcuts are reported,
// live ones, absent media, network targets and unreadable files are not.
#include "LinkBuilder.h"
#include "ScannerTestSupport.h"
#include "backup/BackupSet.h"
#include "common/Scratch.h"
#include "scan/Resolvers.h"
#include "scanners/RegScannerShortcuts.h"
#include <gtest/gtest.h>
#include <shlobj.h>
#include <shlwapi.h>

using Problems = std::vector<ReportedProblem>;
using namespace ShellLinkFlags;

namespace {

// TestProfile hands out this folder. The removable-media test's absolute targets under it assume
// the scratch profile lives here.
const std::wstring kProfile = L"C:\\KelvaneTests\\Profile";

HRESULT TestProfile(std::wstring& folder)
{
    folder = kProfile;
    return S_OK;
}

HRESULT NoProfile(std::wstring&)
{
    return E_FAIL;
}

// SetUp swaps in the fixed profile source and TearDown puts the previous one back, so other tests
// see the usual source.
class ShortcutsScanner : public ::testing::Test {
protected:
    void SetUp() override { previous = CRegScannerShortcuts::SetProfileFolderSource(&TestProfile); }
    void TearDown() override { CRegScannerShortcuts::SetProfileFolderSource(previous); }

    // Makes a new scanner on each call and keeps it in the fixture, so a test can reach its
    // problems and resolvers afterwards. Sorting by key gives a fixed order.
    Problems Run(ScanRun* run = nullptr)
    {
        scanner = MakeTestScanner<CRegScannerShortcuts>();
        ScanRun r = RunScanner(*scanner);
        if (run)
            *run = r;
        Problems found = ReportedProblems(*scanner);
        std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.key < b.key; });
        return found;
    }
    // The shape of a dead-shortcut problem: the link's path as key, an empty value name and the
    // missing target as data.
    static ReportedProblem Dead(const std::wstring& link, const std::wstring& target)
    {
        return {link, L"", target, REGPROBLEM_SHORTCUT, 0x89000113};
    }

    CRegScannerShortcuts::ProfileFolderFn previous = nullptr;
    ScratchDir profile{L"Profile"};
    std::unique_ptr<CRegScannerShortcuts> scanner;
};

} // namespace

TEST_F(ShortcutsScanner, ReportsShortcutsWhoseTargetIsGoneAtAnyDepth)
{
    const std::wstring present = profile.CreateFile(L"Apps\\present.exe", "MZ");
    const std::wstring gone = profile.CreateFile(L"Apps\\gone.exe", "MZ");
    profile.CreateDir(L"Desktop\\Deep\\Deeper");
    // A directory named like a link must not be reported.
    profile.CreateDir(L"Desktop\\Folder.lnk");
    const std::wstring live = profile.Path() + L"\\Desktop\\live.lnk";
    const std::wstring dead = profile.Path() + L"\\Desktop\\dead.lnk";
    const std::wstring upper = profile.Path() + L"\\Desktop\\Deep\\Deeper\\DEAD.LNK";
    CreateShellLink(live, present, L"/tray");
    CreateShellLink(dead, gone);
    CreateShellLink(upper, gone);
    // Only names longer than ".lnk" that end with it are links.
    CreateShellLink(profile.Path() + L"\\Desktop\\.lnk", gone);
    CreateShellLink(profile.Path() + L"\\Desktop\\dead.lnk.txt", gone);
    ::DeleteFileW(gone.c_str());

    // Keys sort with 'D' (0x44) before 'd' (0x64), so "...\\Desktop\\Deep\\..." comes before
    // "...\\Desktop\\dead.lnk". The .lnk and .lnk.txt names are not reported.
    EXPECT_EQ(Run(), (Problems{Dead(upper, gone), Dead(dead, gone)}));
}

TEST_F(ShortcutsScanner, JudgesRemovableMediaOnlyWhenTheVolumeIsPresent)
{
    const std::wstring gone = L"C:\\KelvaneTests\\Profile\\Gone\\app.exe";
    auto write = [&](const wchar_t* name, DWORD driveType, DWORD serial, const std::string& path) {
        LinkInfoFields info;
        info.driveType = driveType;
        info.serial = serial;
        info.localPath = path;
        return WriteLinkFile(profile.Path() + L"\\" + name, LinkHeader(HasLinkInfo).Append(LinkInfo(info)));
    };
    const DWORD cSerial = VolumeSerial(L"C:\\");
    // Drive R: is a CD-ROM drive (its disc present); no volume has serial
    // 0x0BADCAFE.
    write(L"cd.lnk", DRIVE_CDROM, 0x0BADCAFE, "R:\\Setup\\setup.exe");
    write(L"usb.lnk", DRIVE_REMOVABLE, 0x0BADCAFE, "C:\\KelvaneTests\\Profile\\Gone\\app.exe");
    // With the serial of a volume that is present, the removable link is judged and its missing
    // target reported.
    const std::wstring present = write(L"usb-present.lnk", DRIVE_REMOVABLE, cSerial, "C:\\KelvaneTests\\Profile\\Gone\\app.exe");
    const std::wstring inDrive = write(L"cd-present.lnk", DRIVE_CDROM, VolumeSerial(L"R:\\"), "R:\\Setup\\gone.exe");
    // A fixed drive is judged whatever its serial. The expected list is sorted: cd-present, fixed,
    // usb-present.
    const std::wstring fixed = write(L"fixed.lnk", DRIVE_FIXED, 0x0BADCAFE, "C:\\KelvaneTests\\Profile\\Gone\\app.exe");

    EXPECT_EQ(Run(), (Problems{Dead(inDrive, L"R:\\Setup\\gone.exe"), Dead(fixed, gone), Dead(present, gone)}));
}

TEST_F(ShortcutsScanner, LeavesLinksWithoutTargetOnTheNetworkOrUnreadable)
{
    profile.CreateFile(L"Apps\\present.exe", "MZ");
    // No id list, no link information, no environment block.
    WriteLinkFile(profile.Path() + L"\\empty.lnk", LinkHeader(HasName).Append(CountedString(L"nothing", false)));
    // A share that does not answer proves nothing.
    WriteLinkFile(profile.Path() + L"\\network.lnk",
                  LinkHeader(HasExpString).Append(EnvironmentBlock("", L"\\\\kvnoserver\\share\\app.exe")));
    // Reading this file raises an exception that the scan logs; no problem is reported for it.
    WriteLinkFile(profile.Path() + L"\\corrupt.lnk", LinkBytes().Ansi("not a shortcut at all"));
    // A live environment target keeps a link whose id list is stale.
    WriteLinkFile(profile.Path() + L"\\moved.lnk",
                  LinkHeader(HasLinkTargetIDList | HasExpString)
                      .Append(IdListOf(L"C:\\KelvaneTests\\Profile\\Old\\present.exe"))
                      .Append(EnvironmentBlock("", L"%SystemDrive%\\KelvaneTests\\Profile\\Apps\\present.exe")));
    profile.CreateFile(L"notalink.txt", "x");

    ScanRun run;
    EXPECT_EQ(Run(&run), Problems{});
    EXPECT_EQ(run.performTestExceptions, 1); // the corrupt file, logged by the scan and passed over
}

TEST_F(ShortcutsScanner, RepairMovesTheShortcutIntoTheBackup)
{
    const std::wstring gone = profile.CreateFile(L"Apps\\gone.exe", "MZ");
    const std::wstring dead = profile.Path() + L"\\dead.lnk";
    CreateShellLink(dead, gone);
    ::DeleteFileW(gone.c_str());
    ASSERT_EQ(Run(), (Problems{Dead(dead, gone)}));

    ScratchDir backups(L"ShortcutBackups");
    BackupSet set(backups.Path() + L"\\Backup");
    ASSERT_TRUE(set.BeginBackup());
    // The first problem's resolver must be a CDeleteFileResolver. Resolving into an open backup
    // set returns code 0 and removes the link.
    auto* resolver = dynamic_cast<CDeleteFileResolver*>(scanner->Problems().front()->Resolver());
    ASSERT_NE(resolver, nullptr);
    EXPECT_EQ(resolver->Resolve(set).code, 0u);
    EXPECT_FALSE(::PathFileExistsW(dead.c_str()));
}

TEST(ShortcutsScannerStart, NoProfileFolderSkipsTheCategory)
{
    // Not a fixture test, so the previous source is restored by hand after the check.
    auto previous = CRegScannerShortcuts::SetProfileFolderSource(&NoProfile);
    auto scanner = MakeTestScanner<CRegScannerShortcuts>();
    try {
        // With no profile folder, starting the scan throws CScanInitException with a fixed
        // message.
        scanner->OnStartScan();
        ADD_FAILURE() << "no exception";
    } catch (const CScanInitException& e) {
        EXPECT_EQ(ExceptionText(e), L"call to SHGetFolderPath failed to get the profile directory");
    }
    CRegScannerShortcuts::SetProfileFolderSource(previous);
}

// The real profile: a dead shortcut on the user's desktop.
TEST(ShortcutsScannerProfile, FindsADeadShortcutOnTheDesktop)
{
    wchar_t desktop[MAX_PATH] = {};
    ASSERT_EQ(::SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop), S_OK);
    ScratchDir files(L"DesktopTarget");
    const std::wstring gone = files.CreateFile(L"gone.exe", "MZ");
    // "KvTest" in the name lets ReportedProblemsUnder pick this link out from the user's real
    // shortcuts.
    const std::wstring link = std::wstring(desktop) + L"\\KvTest dead program.lnk";
    CreateShellLink(link, gone);
    // The destructor deletes the link even when an assertion ends the test early.
    struct Remove {
        std::wstring path;
        ~Remove() { ::DeleteFileW(path.c_str()); }
    } remove{link};
    ::DeleteFileW(gone.c_str());

    auto scanner = MakeTestScanner<CRegScannerShortcuts>();
    RunScanner(*scanner);
    EXPECT_EQ(ReportedProblemsUnder(*scanner, L"KvTest dead program"),
              (Problems{{link, L"", gone, REGPROBLEM_SHORTCUT, 0x89000113}}));
}
