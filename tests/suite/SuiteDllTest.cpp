// SanquorLight.dll through its seven exports, against the update-service
// stand-in: every failure leaves the target as it was and no temporary file.
#include "SuiteServer.h"
#include "common/TestFiles.h"
#include <gtest/gtest.h>

namespace {

// Written into each target first, so that any write or truncation by a failed call shows.
constexpr char kOldContent[] = "the file as it was before";

// The payloads the fixture released (tools/update-server/fixture.py).
constexpr uint64_t kDataSize = 100 * 1024;
// These sizes must match the payloads the fixture releases; the sync and download checks compare
// byte counts with them.
constexpr uint64_t kSetupSize = 200 * 1024;

std::wstring Expand(std::wstring url)
{
    const std::wstring tls = L"{tls}";
    if (size_t at = url.find(tls); at != std::wstring::npos)
        url.replace(at, tls.size(), std::to_wstring(UpdateServerTlsPort()));
    return url;
}

// With a mode, ServerUrl builds the address from the server mode and the release; without one,
// release is the whole address, run through Expand.
struct FailureCase {
    const char* name;
    std::wstring mode;    // empty: url is taken whole
    std::wstring release; // or the whole url
    DWORD code;
};

std::vector<FailureCase> FailureCases()
{
    // Refused ports, error statuses, silent or slow servers and cut bodies fail in transport. The
    // release variants fail at the manifest, signature, size or hash. The last four fail on the
    // address itself, on the TLS certificate, or for being empty.
    return {
        {"refused_port", L"", L"http://127.0.0.1:1/ok/good", SQ_E_CONNECT},
        {"status_404", L"404", L"good", SQ_E_HTTP_STATUS},
        {"status_500", L"500", L"good", SQ_E_HTTP_STATUS},
        {"silent_server", L"silent", L"good", SQ_E_TIMEOUT},
        {"stalled_body", L"stall", L"good", SQ_E_TIMEOUT},
        {"trickling_body", L"trickle", L"good", SQ_E_TIMEOUT},
        {"body_cut_short_of_its_length", L"cut", L"good", SQ_E_NETWORK},
        {"malformed_manifest", L"ok", L"badformat", SQ_E_MANIFEST_FORMAT},
        {"oversized_manifest", L"ok", L"oversized", SQ_E_MANIFEST_SIZE},
        {"manifest_of_another_key", L"ok", L"wrongkey", SQ_E_SIGNATURE},
        {"manifest_with_a_flipped_byte", L"ok", L"flipped", SQ_E_SIGNATURE},
        {"short_body", L"ok", L"short", SQ_E_SIZE_MISMATCH},
        {"long_body", L"ok", L"long", SQ_E_SIZE_MISMATCH},
        {"body_with_a_wrong_hash", L"ok", L"badhash", SQ_E_HASH_MISMATCH},
        {"redirect", L"redirect", L"good", SQ_E_REDIRECT},
        {"http_to_another_host", L"", L"http://192.0.2.1/ok/good", SQ_E_INSECURE_URL},
        {"plain_ftp", L"", L"ftp://127.0.0.1/ok/good", SQ_E_INSECURE_URL},
        {"self_signed_https", L"", L"https://127.0.0.1:{tls}/ok/good", SQ_E_TLS},
        {"no_address", L"", L"", SQ_E_NO_URL},
    };
}

class SuiteFailure : public testing::TestWithParam<FailureCase> {};

// Each case must return its code while the target keeps its old bytes and the folder holds nothing
// but data.bin, so a failed sync leaves no temporary file behind.
TEST_P(SuiteFailure, LeavesTheTargetAndNoTemporaryFile)
{
    const FailureCase& c = GetParam();
    const std::wstring url = c.mode.empty() ? Expand(c.release) : ServerUrl(c.mode, c.release);
    ServiceSettings settings(url);
    ScratchDir dir(L"SuiteFailure");
    const std::wstring target = dir.CreateFile(L"data.bin", kOldContent);

    CSuiteInstance instance(TestSuite());
    EXPECT_EQ(c.code, instance.Binding().syncFile(instance.Handle(), target.c_str(), L"KVTESTDATA", L"data.bin", L"",
                                                  nullptr, nullptr));
    EXPECT_EQ(kOldContent, ReadFileBytes(target));
    EXPECT_EQ(std::vector<std::wstring>{L"data.bin"}, FilesIn(dir.Path()));

    // The update check meets the same failure before any body is fetched.
    if (c.release == L"good" && c.mode != L"stall" && c.mode != L"trickle" && c.mode != L"cut") {
        // This runs only for cases served from the good release whose failure comes before any
        // body: 404, 500, silent and redirect. Stall, trickle and cut fail while a body streams,
        // and the other releases and whole addresses are skipped.
        EXPECT_EQ(c.code, instance.Binding().checkForUpdate(instance.Handle(), L"KVTEST", L"1.0.0", L""));
    }
}

// The case name becomes the test name, so it may hold only letters, digits and underscores, as
// gtest requires.
INSTANTIATE_TEST_SUITE_P(Table, SuiteFailure, testing::ValuesIn(FailureCases()),
                         [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The first sync replaces the old content with the 100 KiB payload. The second must find the file
// current and leave its write time alone, and an unlisted remote name gets SQ_E_NOT_LISTED.
TEST(SuiteDll, SyncDownloadsOnceAndThenLeavesAMatchingFileAlone)
{
    ServiceSettings settings(ServerUrl(L"ok", L"good"));
    ScratchDir dir(L"SuiteSync");
    const std::wstring target = dir.CreateFile(L"data.bin", kOldContent);
    CSuiteInstance instance(TestSuite());
    const CSuiteBinding& sq = instance.Binding();

    ASSERT_EQ(0u, sq.syncFile(instance.Handle(), target.c_str(), L"KVTESTDATA", L"data.bin", L"", nullptr, nullptr));
    EXPECT_EQ(kDataSize, ReadFileBytes(target).size());
    EXPECT_EQ(std::vector<std::wstring>{L"data.bin"}, FilesIn(dir.Path()));

    // A second sync finds the file current: it is not written again.
    UniqueHandle file(::CreateFileW(target.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
    // Any fixed past time will do; a rewrite would replace it with the current time.
    FILETIME old{0x12345678, 0x01c00000};
    ASSERT_TRUE(::SetFileTime(file.get(), nullptr, nullptr, &old));
    // Closes the handle before the sync, which may need to open the file.
    file.reset();
    ASSERT_EQ(0u, sq.syncFile(instance.Handle(), target.c_str(), L"KVTESTDATA", L"data.bin", L"", nullptr, nullptr));
    WIN32_FILE_ATTRIBUTE_DATA after{};
    ASSERT_TRUE(::GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &after));
    EXPECT_EQ(old.dwLowDateTime, after.ftLastWriteTime.dwLowDateTime);
    EXPECT_EQ(old.dwHighDateTime, after.ftLastWriteTime.dwHighDateTime);

    EXPECT_EQ(DWORD{SQ_E_NOT_LISTED},
              sq.syncFile(instance.Handle(), target.c_str(), L"KVTESTDATA", L"other.bin", L"", nullptr, nullptr));
}

// A cancelAfter of -1 never cancels; a value n cancels once more than n calls have been recorded.
struct ProgressLog {
    std::vector<std::pair<ULONGLONG, ULONGLONG>> calls;
    int cancelAfter = -1;
};

int WINAPI RecordProgress(void* context, ULONGLONG received, ULONGLONG reserved, ULONGLONG total)
{
    auto* log = static_cast<ProgressLog*>(context);
    EXPECT_EQ(0u, reserved);
    log->calls.emplace_back(received, total);
    // For example, with cancelAfter 0 the first call records one entry; 1 > 0, so it returns 1 and
    // the transfer stops.
    return log->cancelAfter >= 0 && static_cast<int>(log->calls.size()) > log->cancelAfter;
}

// A download before any check has nothing offered. After checking from 1.0.0 the manifest offers
// 2.0.0, each progress total stays at the setup size, and the received count rises strictly up to
// it.
TEST(SuiteDll, CheckFindsTheVersionAndTheDownloadReportsProgress)
{
    ServiceSettings settings(ServerUrl(L"ok", L"good"));
    ScratchDir dir(L"SuiteUpdate");
    const std::wstring target = dir.Path() + L"\\SetUp.exe";
    CSuiteInstance instance(TestSuite());
    const CSuiteBinding& sq = instance.Binding();

    EXPECT_EQ(DWORD{SQ_E_NO_UPDATE}, sq.downloadUpdate(instance.Handle(), target.c_str(), nullptr, nullptr));
    ASSERT_EQ(0u, sq.checkForUpdate(instance.Handle(), L"KVTEST", L"1.0.0", L""));
    EXPECT_STREQ(L"2.0.0", sq.getAvailableVersion(instance.Handle()));

    ProgressLog log;
    ASSERT_EQ(0u, sq.downloadUpdate(instance.Handle(), target.c_str(), RecordProgress, &log));
    EXPECT_EQ(kSetupSize, ReadFileBytes(target).size());
    ASSERT_FALSE(log.calls.empty());
    for (size_t i = 0; i < log.calls.size(); ++i) {
        EXPECT_EQ(kSetupSize, log.calls[i].second);
        if (i) {
            EXPECT_GT(log.calls[i].first, log.calls[i - 1].first);
        }
    }
    EXPECT_EQ(kSetupSize, log.calls.back().first);

    // A product the manifest does not list: the check works, nothing is offered.
    ASSERT_EQ(0u, sq.checkForUpdate(instance.Handle(), L"OTHERPRODUCT", L"1.0.0", L""));
    EXPECT_STREQ(L"", sq.getAvailableVersion(instance.Handle()));
    // The check for the unlisted product replaced the earlier offer, so there is nothing left to
    // download.
    EXPECT_EQ(DWORD{SQ_E_NO_UPDATE}, sq.downloadUpdate(instance.Handle(), target.c_str(), nullptr, nullptr));
}

TEST(SuiteDll, RequestFailuresLeaveTheTarget)
{
    ServiceSettings settings(ServerUrl(L"ok", L"good"));
    ScratchDir dir(L"SuiteRequest");
    const std::wstring target = dir.CreateFile(L"data.bin", kOldContent);
    CSuiteInstance instance(TestSuite());
    const CSuiteBinding& sq = instance.Binding();
    const INT_PTR h = instance.Handle();

    struct Unsafe {
        std::wstring path;
        const wchar_t* product;
        const wchar_t* name;
    };
    // Each of these is refused with SQ_E_UNSAFE_NAME. They cover names that climb, start with a
    // dot or name a stream, a product with a space or non-ASCII letter, and a null name. They also
    // cover a relative target, a target path climbing out of its folder, and a target ending in a
    // backslash.
    const Unsafe unsafe[] = {
        {target, L"KVTESTDATA", L"..\\data.bin"},   {target, L"KVTESTDATA", L"../data.bin"},
        {target, L"KVTESTDATA", L".data.bin"},      {target, L"KVTESTDATA", L"data.bin:stream"},
        {target, L"KV TEST", L"data.bin"},          {target, L"KVTEST\x00e9", L"data.bin"},
        {target, L"KVTESTDATA", nullptr},           {L"data.bin", L"KVTESTDATA", L"data.bin"},
        {dir.Path() + L"\\..\\data.bin", L"KVTESTDATA", L"data.bin"},
        {dir.Path() + L"\\", L"KVTESTDATA", L"data.bin"},
    };
    for (const Unsafe& u : unsafe) {
        EXPECT_EQ(DWORD{SQ_E_UNSAFE_NAME}, sq.syncFile(h, u.path.c_str(), u.product, u.name, L"", nullptr, nullptr))
            << testing::PrintToString(u.path) << " " << (u.name ? testing::PrintToString(std::wstring(u.name)) : "");
    }

    ProgressLog cancel;
    // Cancels on the first progress call, so exactly one call must be recorded.
    cancel.cancelAfter = 0;
    EXPECT_EQ(DWORD{SQ_E_CANCELLED}, sq.syncFile(h, target.c_str(), L"KVTESTDATA", L"data.bin", L"", RecordProgress, &cancel));
    EXPECT_EQ(1u, cancel.calls.size());

    {
        // Share mode 0 holds the target open exclusively, so replacing it fails with SQ_E_FILE;
        // the block closes the handle before the content check.
        UniqueHandle locked(::CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(locked);
        EXPECT_EQ(DWORD{SQ_E_FILE}, sq.syncFile(h, target.c_str(), L"KVTESTDATA", L"data.bin", L"", nullptr, nullptr));
    }
    EXPECT_EQ(kOldContent, ReadFileBytes(target));
    EXPECT_EQ(std::vector<std::wstring>{L"data.bin"}, FilesIn(dir.Path()));

    // h + 8 is not a handle the library handed out, so the check refuses it and the version getter
    // returns an empty string.
    EXPECT_EQ(DWORD{SQ_E_INVALID_ARGUMENT}, sq.checkForUpdate(h + 8, L"KVTEST", L"1.0", L""));
    EXPECT_STREQ(L"", sq.getAvailableVersion(h + 8));
}

// The distributed library carries no update key, so the check and the sync both stop with
// SQ_E_NO_KEY and the target keeps its content.
TEST(SuiteDll, TheKeylessShippedLibraryRefusesEveryManifest)
{
    ServiceSettings settings(ServerUrl(L"ok", L"good"), 1, L"Velmark");
    LoadedSuite shipped(KV_DIST_DIR_HOST, L"SuiteShippedLibrary");
    CSuiteInstance instance(shipped.Binding());
    ScratchDir dir(L"SuiteKeyless");
    const std::wstring target = dir.CreateFile(L"data.bin", kOldContent);
    EXPECT_EQ(DWORD{SQ_E_NO_KEY}, instance.Binding().checkForUpdate(instance.Handle(), L"KVTEST", L"1.0.0", L""));
    EXPECT_EQ(DWORD{SQ_E_NO_KEY}, instance.Binding().syncFile(instance.Handle(), target.c_str(), L"KVTESTDATA",
                                                              L"data.bin", L"", nullptr, nullptr));
    EXPECT_EQ(kOldContent, ReadFileBytes(target));
}

// The names in the export directory of a loaded module.
std::vector<std::string> ExportNames(HMODULE module)
{
    // Walks the PE headers in memory: the DOS header's e_lfanew leads to the NT headers, whose
    // export entry gives the directory. Each name there is an RVA from the module base.
    auto* base = reinterpret_cast<const BYTE*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::vector<std::string> result;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        result.emplace_back(reinterpret_cast<const char*>(base + names[i]));
    // Also requires as many names as function slots in the export table.
    EXPECT_EQ(exports->NumberOfNames, exports->NumberOfFunctions);
    return result;
}

TEST(SuiteDll, ExportsExactlyTheSevenEntryPoints)
{
    HMODULE module = nullptr;
    // FROM_ADDRESS finds the module that holds the test library's create function;
    // UNCHANGED_REFCOUNT means the handle needs no FreeLibrary.
    ASSERT_TRUE(::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                     reinterpret_cast<LPCWSTR>(TestSuite().createUpdateInstance), &module));
    // Listed in ascending order, the order in which a PE export name table is stored, so the
    // vectors compare directly.
    const std::vector<std::string> expected{"SQ_checkForUpdate",       "SQ_createUpdateInstance", "SQ_downloadUpdate",
                                            "SQ_getAvailableVersion",  "SQ_openUrl",              "SQ_releaseUpdateInstance",
                                            "SQ_syncFile"};
    EXPECT_EQ(expected, ExportNames(module));
}

} // namespace
