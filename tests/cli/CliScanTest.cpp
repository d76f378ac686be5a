// The scan and repair commands in this process, with scanners and resolvers
// of their own: Ctrl+C during a scan (the console handler asks the driver to
// stop, and what was found so far is still printed), and how each repair
// outcome is reported.
#include "JsonValue.h"
#include "config/Installation.h"
#include "config/Settings.h"
#include "cli/CliCommands.h"
#include "cli/CliScan.h"
#include "exclusions/ExclusionLists.h"
#include "logs/ScanLog.h"
#include "scan/BaseScanner.h"
#include "scan/ScannerTable.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace {

// Reports 2000 problems, one every 2 ms, so a scan runs for seconds and a stop request lands
// partway through. Each problem has no resolver and a key numbered by its position.
class CSlowScanner : public CBaseRegScanner {
public:
    CSlowScanner(LogBatchPtr batch, const CWhiteListSifter& whitelist, REGPROBLEM_TYPE category)
        : CBaseRegScanner(std::move(batch), category, whitelist)
    {
    }
    bool NextTest() override { return m_done < 2000; }
    void PerformTest() override
    {
        ++m_done;
        ::Sleep(2);
        ReportProblem(nullptr, L"HKEY_CURRENT_USER\\Software\\Slow\\" + std::to_wstring(m_done), L"", L"");
    }
    std::wstring GetCurrentLocation() const override { return L"item " + std::to_wstring(m_done); }

private:
    int m_done = 0;
};

// A template makes one factory per category, so the same slow scanner can serve several categories
// through a plain function pointer.
template <REGPROBLEM_TYPE C>
std::unique_ptr<IScanner> MakeSlow(const ScannerContext& context)
{
    return std::make_unique<CSlowScanner>(context.batch, context.whitelist, C);
}

// Resolves as told and then finds the item gone or still there.
class CScriptedResolver : public IResolver {
public:
    // Resolve returns the scripted result and Verify returns the scripted presence, so each row of
    // kScripted drives exactly one repair outcome.
    CScriptedResolver(ResultPair result, bool gone) : m_result(result), m_gone(gone) {}
    ResultPair Resolve(BackupSet&) override { return m_result; }
    bool Verify() override { return m_gone; }
    std::wstring Describe() const override { return L"Scripted:" + Problem()->KeyPath(); }

private:
    ResultPair m_result;
    bool m_gone;
};

// One scripted repair: what Resolve returns, whether Verify then finds the item gone, and the
// outcome and error text the JSON report must show for it.
struct Scripted {
    ResultPair result;
    bool gone;
    const wchar_t* outcome;
    const wchar_t* error;
};
// The rows set out how outcomes are reported. Success with the item gone is fixed. C0000034 with
// the item gone is already. Any other error code is failed even when the item is gone. Success
// with the item still present is failed with no error text. The error text is the kind's letter
// (k, w or h) followed by eight hex digits.
const Scripted kScripted[] = {
    {{0, ERRKIND_NTSTATUS}, true, L"fixed", L""},
    {{0xC0000034, ERRKIND_NTSTATUS}, true, L"already", L"k C0000034"},
    {{0xC0000022, ERRKIND_NTSTATUS}, true, L"failed", L"k C0000022"},
    {{0, ERRKIND_NTSTATUS}, false, L"failed", L""},
    {{5, ERRKIND_WIN32}, false, L"failed", L"w 00000005"},
    {{0x80070005, ERRKIND_HRESULT}, false, L"failed", L"h 80070005"},
};

// Reports one problem per kScripted row, all under the same key. Each value name is the row's
// 1-based number, so report rows can be matched back to the table.
class CScriptedScanner : public CBaseRegScanner {
public:
    CScriptedScanner(LogBatchPtr batch, const CWhiteListSifter& whitelist)
        : CBaseRegScanner(std::move(batch), REGPROBLEM_SHARED_DLL, whitelist)
    {
    }
    bool NextTest() override { return m_done < static_cast<int>(std::size(kScripted)); }
    void PerformTest() override
    {
        // m_done is advanced before to_wstring uses it, so the first row gets value name "1".
        const Scripted& s = kScripted[m_done++];
        ReportProblem(std::make_unique<CScriptedResolver>(s.result, s.gone),
                      L"HKEY_CURRENT_USER\\Software\\Scripted", std::to_wstring(m_done), L"");
    }
    std::wstring GetCurrentLocation() const override { return L"scripted"; }

private:
    int m_done = 0;
};

std::unique_ptr<IScanner> MakeScripted(const ScannerContext& context)
{
    return std::make_unique<CScriptedScanner>(context.batch, context.whitelist);
}

class CliScan : public ::testing::Test {
protected:
    ScratchDir dir{L"CliScan"};

    void SetUp() override
    {
        // APP_PATH and EMPTY_KEY get slow scanners and SHARED_DLL gets the scripted one; TearDown
        // clears every factory again.
        SetScannerFactory(REGPROBLEM_APP_PATH, &MakeSlow<REGPROBLEM_APP_PATH>);
        SetScannerFactory(REGPROBLEM_EMPTY_KEY, &MakeSlow<REGPROBLEM_EMPTY_KEY>);
        SetScannerFactory(REGPROBLEM_SHARED_DLL, &MakeScripted);
        // A brand of its own keeps the statistics under a key that TearDown deletes, and the data
        // and log folders go into this test's scratch folder.
        SetSettingsBrand(L"KelvaneCliScanTest");
        Installation().DataFolder = dir.Path();
        SetScanLogFolder(dir.Path() + L"\\LOGS");
        // Failed repairs of an earlier test would hide its problems from this one.
        SetExclusionListFolders(dir.Path(), dir.Path());
        LoadExclusionLists();
    }
    void TearDown() override
    {
        // Clears every category's factory, so no test scanner is left in place for later tests.
        for (int c = 0; c < kProblemCategoryCount; ++c)
            SetScannerFactory(c, nullptr);
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\KelvaneCliScanTest");
        LoadExclusionLists();
        Installation().DataFolder.clear();
    }
};

TEST_F(CliScan, StopsTheScanAndStillPrintsWhatWasFound)
{
    // Only the two slow categories are selected; the results below show that APP_PATH runs first.
    CliRequest request;
    request.command = CliCommand::Scan;
    request.json = true;
    request.categories[REGPROBLEM_APP_PATH] = true;
    request.categories[REGPROBLEM_EMPTY_KEY] = true;
    CStringOutput out, err;
    CliIo io{out, err};

    // Pressing Ctrl+C once a few problems are in.
    std::atomic<bool> finished{false};
    // A second thread is needed because RunScanCommand blocks. It polls the current scan until
    // five problems are in, then requests the stop once.
    std::thread presser([&] {
        // finished also ends the loop if the scan ends before five problems are found, so join
        // cannot hang.
        while (!finished) {
            CNewRegScan* scan = CurrentScan();
            if (scan && scan->GetTotalProblemCount() >= 5) {
                RequestCliStop();
                return;
            }
            ::Sleep(1);
        }
    });
    const int exitCode = RunScanCommand(request, io);
    finished = true;
    presser.join();

    // A stopped scan that found problems still exits with the problems code.
    EXPECT_EQ(exitCode, kExitProblems);
    JsonValue result = ParseJson(out.Text());
    EXPECT_TRUE(result["stopped"].boolean);
    ASSERT_EQ(result["categories"].items.size(), 1u); // the stop came during the first category
    EXPECT_EQ(result["categories"].items[0].Int(), REGPROBLEM_APP_PATH);
    const int total = result["total"].Int();
    // A total between 5 and 2000 shows that the stop took effect after the presser fired and
    // before the first category had finished.
    EXPECT_GE(total, 5);
    EXPECT_LT(total, 2000);
    EXPECT_EQ(result["problems"].items.size(), static_cast<size_t>(total));
    // counts is keyed by the category id as text; APP_PATH's key here is "4".
    EXPECT_EQ(result["counts"]["4"].Int(), total);
    EXPECT_EQ(err.Text(), ""); // no console: no progress lines

    // The statistics mark the stopped category with the complement of its count.
    EXPECT_EQ(ReadSettingInt(HKEY_LOCAL_MACHINE, L"TotalAppPathErrors", 0), ~total);
}

TEST_F(CliScan, RepairReportsEveryOutcomeWithItsError)
{
    CliRequest request;
    request.command = CliCommand::Repair;
    request.json = true;
    request.categories[REGPROBLEM_SHARED_DLL] = true;
    CStringOutput out, err;
    CliIo io{out, err};

    // Four of the six scripted repairs fail, so the command exits with the problems code. err is
    // printed on failure to show why.
    EXPECT_EQ(RunRepairCommand(request, io), kExitProblems) << err.Text();
    JsonValue result = ParseJson(out.Text());
    // A real repair makes a backup and names it in the report.
    EXPECT_FALSE(result["backup"].string.empty());
    const auto& rows = result["results"].items;
    ASSERT_EQ(rows.size(), std::size(kScripted));
    for (size_t i = 0; i < rows.size(); ++i) {
        // Rows keep the scan's order and are numbered from 1.
        EXPECT_EQ(rows[i]["number"].Int(), static_cast<int>(i + 1));
        EXPECT_EQ(rows[i]["category"].Int(), REGPROBLEM_SHARED_DLL);
        EXPECT_EQ(rows[i]["value"].string, std::to_wstring(i + 1));
        EXPECT_EQ(rows[i]["outcome"].string, kScripted[i].outcome) << i;
        EXPECT_EQ(rows[i]["error"].string, kScripted[i].error) << i;
    }
    // already counts as fixed: the fixed row and the already row make 2, and the other four rows
    // failed.
    EXPECT_EQ(result["fixed"].Int(), 2);
    EXPECT_EQ(result["failed"].Int(), 4);
    // The statistics store the same two counts. The default of -1 makes an absent setting fail the
    // check.
    EXPECT_EQ(ReadSettingInt(HKEY_LOCAL_MACHINE, L"FixedSharedDllErrors", -1), 2);
    EXPECT_EQ(ReadSettingInt(HKEY_LOCAL_MACHINE, L"FailedSharedDllErrors", -1), 4);
}

TEST_F(CliScan, DryRunListsWhatWouldBeRemovedAndRepairsNothing)
{
    CliRequest request;
    request.command = CliCommand::Repair;
    request.json = true;
    request.dryRun = true;
    request.categories[REGPROBLEM_SHARED_DLL] = true;
    CStringOutput out, err;
    CliIo io{out, err};

    // With nothing repaired nothing can fail, so the exit code is success.
    EXPECT_EQ(RunRepairCommand(request, io), kExitSuccess) << err.Text();
    JsonValue result = ParseJson(out.Text());
    // A dry run makes no backup, so the backup name is empty.
    EXPECT_EQ(result["backup"].string, L"");
    EXPECT_TRUE(result["dryRun"].boolean);
    ASSERT_EQ(result["results"].items.size(), std::size(kScripted));
    for (const JsonValue& row : result["results"].items) {
        EXPECT_EQ(row["outcome"].string, L"skipped");
        // remove carries the resolver's Describe text, which names what a real repair would
        // delete.
        EXPECT_EQ(row["remove"].string, L"Scripted:HKEY_CURRENT_USER\\Software\\Scripted");
    }
    // No Backup folder was created in the data folder.
    EXPECT_EQ(::GetFileAttributesW((dir.Path() + L"\\Backup").c_str()), INVALID_FILE_ATTRIBUTES);
}

} // namespace
