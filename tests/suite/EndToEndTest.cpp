// The installed programs with the test library in place of the shipped one,
// against the update-service stand-in.
#include "SuiteServer.h"
#include "base/Text.h"
#include "cli/CliProcess.h"
#include "cli/JsonValue.h"
#include "common/TestFiles.h"
#include <gtest/gtest.h>
#include <shlobj.h>

namespace {

// Install folder for every run here; the test library and the downloaded setup land in it.
constexpr wchar_t kProgramFolder[] = L"C:\\SuiteE2E\\Program";
// App Paths entry whose program path does not exist, so an AppPaths scan reports it until the
// synced whitelist covers it.
constexpr wchar_t kProbeKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\SuiteProbeWxfGone.exe";

// The installable folder with the test library (signed by the fixture's key).
void InstallWithTestLibrary()
{
    // FALSE lets the build tree's test library overwrite the copy that the install put there.
    ASSERT_TRUE(InstallCopy(kProgramFolder));
    ASSERT_TRUE(::CopyFileW(BuildTreePath(KV_SUITE_DLL_DIR_HOST "/SanquorLight.dll").c_str(),
                            (std::wstring(kProgramFolder) + L"\\SanquorLight.dll").c_str(), FALSE));
}

std::wstring DataFolder()
{
    // The synced whitelist file is kept below the all-users application data folder.
    wchar_t common[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common);
    return std::wstring(common) + L"\\Velmark\\Kelvane";
}

CliRun Cli(const std::vector<std::wstring>& args)
{
    return RunProgram(std::wstring(kProgramFolder) + L"\\KelvaneCmd.exe", args);
}

// Exit code 3 is how the update tests below see a refused run; the probe name is then looked for
// in the JSON text.
bool ProbeFound()
{
    const CliRun run = Cli({L"scan", L"--category", L"AppPaths", L"--json"});
    EXPECT_NE(3u, run.exitCode) << run.err;
    return run.out.find("SuiteProbeWxfGone") != std::string::npos;
}

TEST(SuiteEndToEnd, AfterSyncingTheWhitelistTheNextScanSkipsThePlantedProblem)
{
    InstallWithTestLibrary();
    ServiceSettings settings(ServerUrl(L"ok", L"good"), 5, L"Velmark");
    // Deleted first so that the sync must download the file rather than find it current.
    const std::wstring data = DataFolder() + L"\\wxfdata.wxf";
    ::DeleteFileW(data.c_str());
    const std::wstring missing = L"C:\\SuiteE2E\\Missing\\probe.exe";
    // The byte size counts the terminating null, as REG_SZ data needs.
    ASSERT_EQ(0, ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, kProbeKey, nullptr, REG_SZ, missing.c_str(),
                                   static_cast<DWORD>((missing.size() + 1) * sizeof(wchar_t))));

    EXPECT_TRUE(ProbeFound());
    const CliRun sync = Cli({L"update", L"sync", L"whitelist", L"--json"});
    EXPECT_EQ(0u, sync.exitCode) << sync.out << sync.err;
    const JsonValue result = ParseJson(sync.out);
    EXPECT_EQ(0, result["whitelist"]["result"].Int());
    EXPECT_FALSE(ReadFileBytes(data).empty());
    // The whitelist just synced now makes the scan skip the planted entry.
    EXPECT_FALSE(ProbeFound());

    // A second sync finds the file current.
    EXPECT_EQ(0u, Cli({L"update", L"sync", L"whitelist"}).exitCode);

    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kProbeKey);
    ::DeleteFileW(data.c_str());
}

TEST(SuiteEndToEnd, UpdateCheckAndDownload)
{
    InstallWithTestLibrary();
    ServiceSettings settings(ServerUrl(L"ok", L"good"), 5, L"Velmark");
    const CliRun check = Cli({L"update", L"check", L"--json"});
    EXPECT_EQ(1u, check.exitCode) << check.out << check.err; // 9.0.0 is offered
    EXPECT_EQ(L"9.0.0", ParseJson(check.out)["available"].string);

    // The setup is written into the install folder at the fixture's 200 KiB size.
    const CliRun download = Cli({L"update", L"download"});
    EXPECT_EQ(0u, download.exitCode) << download.out << download.err;
    EXPECT_EQ(200u * 1024, ReadFileBytes(std::wstring(kProgramFolder) + L"\\SetUp.exe").size());

    // Both of these argument forms are refused with exit code 2.
    EXPECT_EQ(2u, Cli({L"update", L"sync", L"everything"}).exitCode);
    EXPECT_EQ(2u, Cli({L"update"}).exitCode);

    // With the 'flipped' release the manifest signature fails, so the run ends with 3 and names
    // the signature on stderr.
    ServiceSettings broken(ServerUrl(L"ok", L"flipped"), 5, L"Velmark");
    const CliRun refused = Cli({L"update", L"check"});
    EXPECT_EQ(3u, refused.exitCode);
    EXPECT_NE(std::string::npos, refused.err.find("signature")) << refused.err;
}

// Without the test library, the install's own library has no update key, so even the good release
// is refused.
TEST(SuiteEndToEnd, TheKeylessShippedLibraryRefusesTheUpdate)
{
    ASSERT_TRUE(InstallCopy(kProgramFolder));
    ServiceSettings settings(ServerUrl(L"ok", L"good"), 5, L"Velmark");
    const CliRun check = Cli({L"update", L"check"});
    EXPECT_EQ(3u, check.exitCode);
    EXPECT_NE(std::string::npos, check.err.find("no update key")) << check.err;
}

// The https handler of the prefix replaced by a command that records its
// argument, restored afterwards.
class RecordingHandler {
public:
    // Saves the current command before replacing it; cmd then writes the opened address (%1) into
    // the record file.
    explicit RecordingHandler(std::wstring record) : m_record(std::move(record))
    {
        m_saved = ReadCommand();
        const std::wstring command = L"C:\\windows\\system32\\cmd.exe /c echo \"%1\"> \"" + m_record + L"\"";
        SetCommand(command);
    }
    // When no command could be read, the saved text is empty and that empty command is what gets
    // written back.
    ~RecordingHandler() { SetCommand(m_saved); }

private:
    static constexpr wchar_t kKey[] = L"Software\\Classes\\https\\shell\\open\\command";
    std::wstring ReadCommand() const
    {
        wchar_t text[1024] = {};
        // RegGetValueW takes the buffer size in bytes, not characters.
        DWORD size = sizeof text;
        if (::RegGetValueW(HKEY_LOCAL_MACHINE, kKey, nullptr, RRF_RT_REG_SZ, nullptr, text, &size) != 0)
            return {};
        return text;
    }
    void SetCommand(const std::wstring& command) const
    {
        ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, nullptr, REG_SZ, command.c_str(),
                          static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    }
    std::wstring m_record, m_saved;
};

TEST(SuiteEndToEnd, TheHelpPageReachesTheHttpsHandler)
{
    ASSERT_TRUE(InstallCopy(kProgramFolder));
    // The .invalid address never resolves, which does not matter here because the handler only
    // records it.
    ServiceSettings settings(L"https://updates.invalid/svc", 5, L"Velmark");
    const std::wstring record = L"C:\\SuiteE2E\\opened.txt";
    ::DeleteFileW(record.c_str());
    RecordingHandler handler(record);

    const CliRun run = RunProgram(std::wstring(kProgramFolder) + L"\\Kelvane.exe", {L"/faq"});
    EXPECT_EQ(0u, run.exitCode);
    std::string opened;
    // The handler runs as its own process and may write after the program has exited, so the file
    // is polled for up to 100 × 100 ms.
    for (int i = 0; i < 100 && opened.empty(); ++i) {
        ::Sleep(100);
        opened = ReadFileBytes(record);
    }
    // The address is the service base path plus /pages/ and the key, with the language, product
    // and partner this install sends as query values.
    EXPECT_NE(std::string::npos,
              opened.find("https://updates.invalid/svc/pages/ONLINEHELP?lang=EN&product=KVREG&partner=1"))
        << opened;
}

} // namespace
