// The startup category: Run keys, the records of items the system
// configuration tool disabled, and remembered Start menu orderings.
#include "ScannerTestSupport.h"
#include "base/Text.h"
#include "common/Scratch.h"
#include "scan/Resolvers.h"
#include "scanners/RegScannerStartups.h"
#include <gtest/gtest.h>
#include <shlobj.h>

using Problems = std::vector<ReportedProblem>;

namespace {

const std::wstring kFiles = L"C:\\KelvaneTests\\StartupFiles";
// A path relative to a root, planted under both HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER so the
// Run keys of the machine and of the user are both checked.
const std::wstring kRun = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class StartupScanners : public ::testing::Test {
protected:
    // Writes two bytes into Tools\present.exe before each test, so every live command has an
    // existing file to point at.
    void SetUp() override { files.CreateFile(L"Tools\\present.exe", "MZ"); }
    ScratchDir files{L"StartupFiles"};
};

using Startups = CRegScannerStartups;

} // namespace

// The later tests reach the children through Children()[0], [1] and [2] and cast them to these
// three types, so a change in this order breaks their casts as well as this test.
TEST_F(StartupScanners, TheCategoryRunsItsThreeChildrenInOrder)
{
    auto scanner = MakeTestScanner<Startups>();
    const auto& children = scanner->Children();
    // ASSERT rather than EXPECT, so the indexing below never reads past the end when there are
    // fewer children.
    ASSERT_EQ(children.size(), 3u);
    EXPECT_NE(dynamic_cast<Startups::CRunKeyScanner*>(children[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<Startups::CMSConfigDisabledScanner*>(children[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<Startups::CStartMenuOrderScan*>(children[2].get()), nullptr);
}

TEST_F(StartupScanners, RunKeysOfMachineAndUserReportDeadCommandsOnly)
{
    PlantedValues machine(HKEY_LOCAL_MACHINE, kRun);
    PlantedValues user(HKEY_CURRENT_USER, kRun);
    const std::wstring present = kFiles + L"\\Tools\\present.exe";
    const std::wstring gone = kFiles + L"\\Tools\\gone.exe /min";
    // Both Run keys get the same set of values, so any difference in what is reported comes from
    // the root alone.
    for (PlantedValues* run : {&machine, &user}) {
        int n = 0;
        // Each spelling of the same existing file gets its own numbered name (KvTestLive0,
        // KvTestLive1, ...), and none of them may be reported.
        for (const std::wstring& live : LiveSpellings(present))
            run->SetString(L"KvTestLive" + std::to_wstring(n++), live);
        // Stored as REG_EXPAND_SZ, so the variable must be expanded before the file is looked up;
        // it names the same present.exe only where the system drive is C:.
        run->SetString(L"KvTestVariable", L"%SystemDrive%\\KelvaneTests\\StartupFiles\\Tools\\present.exe", REG_EXPAND_SZ);
        // A rundll32 command with a DLL and an entry point after a comma must not be taken as a
        // missing file.
        run->SetString(L"KvTestRundll", L"rundll32.exe shell32.dll,Control_RunDLL");
        run->SetString(L"KvTestGone", gone);
    }

    auto scanner = MakeTestScanner<Startups>();
    RunScanner(*scanner);

    // Only the problems under each planted key count, so other Run entries on the machine don't
    // disturb the comparison; exactly one problem is expected per root.
    EXPECT_EQ(PlantedProblems(*scanner, machine.FullPath()),
              (Problems{{machine.FullPath(), L"KvTestGone", gone, REGPROBLEM_STARTUP, 0x87000110}}));
    EXPECT_EQ(PlantedProblems(*scanner, user.FullPath()),
              (Problems{{user.FullPath(), L"KvTestGone", gone, REGPROBLEM_STARTUP, 0x87000110}}));
    // The Run key problems resolve to a single value, written as "RegValue:" plus the key path and
    // the value name in brackets.
    const auto& run = dynamic_cast<Startups::CRunKeyScanner&>(*scanner->Children()[0]);
    for (const auto& problem : run.Problems())
        if (problem->ValueName() == L"KvTestGone") {
            EXPECT_EQ(problem->Resolver()->Describe(), L"RegValue:" + problem->KeyPath() + L"\\[KvTestGone]");
        }
}

// The tool keeps one record key per disabled item below each store; the
// record's "command" is judged and a dead one condemns the whole record.
TEST_F(StartupScanners, DisabledItemRecordsAreJudgedByTheirCommand)
{
    const std::wstring store = L"SOFTWARE\\Microsoft\\Shared Tools\\MSConfig\\";
    PlantedKey folderLive(HKEY_LOCAL_MACHINE, store + L"startupfolder\\C:^KvTestLive.lnk");
    PlantedKey folderGone(HKEY_LOCAL_MACHINE, store + L"startupfolder\\C:^KvTestGone.lnk");
    PlantedKey regGone(HKEY_LOCAL_MACHINE, store + L"startupreg\\KvTestGone");
    PlantedKey regNoCommand(HKEY_LOCAL_MACHINE, store + L"startupreg\\KvTestNoCommand");
    PlantedKey regDeeper(HKEY_LOCAL_MACHINE, store + L"startupreg\\KvTestDeeper");
    const std::wstring present = kFiles + L"\\Tools\\present.exe";
    const std::wstring gone = L"\"" + kFiles + L"\\Tools\\gone.exe\" /autorun";
    // Unquoted and followed by a switch; this record is live, because only the part naming
    // present.exe is looked up.
    folderLive.SetString(L"", L"command", present + L" /tray");
    // Held by pointer so each record key keeps its place and lives until the test ends while the
    // vector grows.
    std::vector<std::unique_ptr<PlantedKey>> live;
    for (const std::wstring& command : LiveSpellings(present)) {
        live.push_back(std::make_unique<PlantedKey>(HKEY_LOCAL_MACHINE,
                                                    store + L"startupreg\\KvTestLive" + std::to_wstring(live.size())));
        live.back()->SetString(L"", L"command", command);
    }
    // The "path" value names a missing .lnk, yet this record is not expected among the problems:
    // only "command" is judged.
    folderLive.SetString(L"", L"path", kFiles + L"\\gone.lnk");
    folderGone.SetString(L"", L"command", gone);
    regGone.SetString(L"", L"command", gone);
    // Besides its command, this record has "item" and "hkey" values; the expected problem names
    // only its "command" value.
    regGone.SetString(L"", L"item", L"KvTestGone");
    regGone.SetString(L"", L"hkey", L"HKLM");
    // A dead path under "item" with no "command" at all reports nothing.
    regNoCommand.SetString(L"", L"item", gone);
    regDeeper.SetString(L"Inner", L"command", gone); // records are one level below the store only
    // A "command" on the store itself is not a record.
    ValueOverride onStore(HKEY_LOCAL_MACHINE, store + L"startupreg", L"command");
    onStore.Set(REG_SZ, gone);

    auto scanner = MakeTestScanner<Startups>();
    RunScanner(*scanner);

    // Two problems on the "command" value, with the data as stored, quotes and "/autorun"
    // included.
    Problems expected = {
        {folderGone.FullPath(), L"command", gone, REGPROBLEM_STARTUP, 0x87000110},
        {regGone.FullPath(), L"command", gone, REGPROBLEM_STARTUP, 0x87000110},
    };
    EXPECT_EQ(PlantedProblems(*scanner, L"HKEY_LOCAL_MACHINE\\" + store), expected);
    // Checks every problem the scanner reported, not only the planted ones, with a
    // case-insensitive comparison of key paths.
    for (const ReportedProblem& p : ReportedProblems(*scanner))
        EXPECT_FALSE(EqualsNoCase(p.key, L"HKEY_LOCAL_MACHINE\\" + store + L"startupreg"));
    const auto& msconfig = dynamic_cast<Startups::CMSConfigDisabledScanner&>(*scanner->Children()[1]);
    for (const auto& problem : msconfig.Problems())
        if (problem->KeyPath().find(L"KvTest") != std::wstring::npos) {
            // Disabled records resolve to their whole key ("RegKey:"), not to the value, so
            // removing one takes the entire record.
            EXPECT_EQ(problem->Resolver()->Describe(), L"RegKey:" + problem->KeyPath());
        }
}

TEST_F(StartupScanners, MenuOrderKeysNeedTheirFolderOrShortcutInEitherProgramsFolder)
{
    // The all-users Programs folder as stored, and the user's own.
    const std::wstring common = files.CreateDir(L"Common Programs");
    // The common folder gets "KvTest Common Only\Sub", so menu2's key and its Sub child both have
    // folders that exist.
    files.CreateDir(L"Common Programs\\KvTest Common Only\\Sub");
    // Points the all-users Programs folder, as stored in Shell Folders, at the scratch folder for
    // the length of the test.
    ValueOverride commonPrograms(HKEY_LOCAL_MACHINE,
                                 L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                 L"Common Programs");
    commonPrograms.Set(REG_SZ, common);
    wchar_t programs[MAX_PATH] = {};
    // The user's own Programs folder is not redirected, so the test creates a real folder there
    // and Cleanup deletes it.
    ASSERT_TRUE(::SHGetSpecialFolderPathW(nullptr, programs, CSIDL_PROGRAMS, FALSE));
    const std::wstring userMenu = std::wstring(programs) + L"\\KvTest User";
    ::SHCreateDirectoryExW(nullptr, (userMenu + L"\\Tools").c_str(), nullptr);
    // Creates an empty App.lnk; only its existence matters to the scanner.
    UniqueHandle(::CreateFileW((userMenu + L"\\App.lnk").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // The destructor deletes the folder when the test leaves by any path, including a failed
    // ASSERT.
    struct Cleanup {
        std::wstring folder;
        ~Cleanup() { DeleteTree(folder); }
    } cleanup{userMenu};

    const std::wstring order = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\";
    PlantedKey menu(HKEY_CURRENT_USER, order + L"Start Menu\\Programs\\KvTest User");
    // A key under "Start Menu2" is kept because its folder exists in the common Programs folder,
    // although it is missing from the user's.
    PlantedKey menu2(HKEY_CURRENT_USER, order + L"Start Menu2\\Programs\\KvTest Common Only");
    PlantedKey gone(HKEY_CURRENT_USER, order + L"Start Menu\\Programs\\KvTest Gone Folder");
    menu.CreateSubKey(L"Tools");
    menu.CreateSubKey(L"App.lnk");
    // Tools and App.lnk exist in the user's folder; Removed.lnk does not, so only that child key
    // is reported.
    menu.CreateSubKey(L"Removed.lnk");
    // Tools exists but "Gone Sub" does not, so the deeper key is reported even though its parent
    // key is fine.
    menu.SetString(L"Tools\\Gone Sub", L"Order", L"x");
    menu2.CreateSubKey(L"Sub");
    // The whole "KvTest Gone Folder" branch is missing: both it and its child Below are expected
    // as separate problems.
    gone.CreateSubKey(L"Below");

    auto scanner = MakeTestScanner<Startups>();
    RunScanner(*scanner);

    // Menu order problems are about keys, so the value name and the data are empty.
    Problems expected = {
        {gone.FullPath(), L"", L"", REGPROBLEM_STARTUP, 0x87000111},
        {gone.FullPath(L"Below"), L"", L"", REGPROBLEM_STARTUP, 0x87000111},
        {menu.FullPath(L"Removed.lnk"), L"", L"", REGPROBLEM_STARTUP, 0x87000111},
        {menu.FullPath(L"Tools\\Gone Sub"), L"", L"", REGPROBLEM_STARTUP, 0x87000111},
    };
    EXPECT_EQ(PlantedProblems(*scanner, L"HKEY_CURRENT_USER\\" + order), expected);
    const auto& orders = dynamic_cast<Startups::CStartMenuOrderScan&>(*scanner->Children()[2]);
    for (const auto& problem : orders.Problems())
        if (problem->KeyPath().find(L"KvTest") != std::wstring::npos) {
            EXPECT_EQ(problem->Resolver()->Describe(), L"RegKey:" + problem->KeyPath());
        }
}
