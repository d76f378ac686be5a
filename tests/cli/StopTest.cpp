// Ctrl+C during a scan: the console handler asks the driver to stop, and
// what was found so far is still printed. Runs the command in this process
// with slow scanners of its own.
#include "JsonValue.h"
#include "app/Installation.h"
#include "app/Settings.h"
#include "cli/CliCommands.h"
#include "cli/CliScan.h"
#include "logs/ScanLog.h"
#include "scan/BaseScanner.h"
#include "scan/ScannerTable.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace {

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

template <REGPROBLEM_TYPE C>
std::unique_ptr<IScanner> MakeSlow(const ScannerContext& context)
{
    return std::make_unique<CSlowScanner>(context.batch, context.whitelist, C);
}

class CliStop : public ::testing::Test {
protected:
    ScratchDir dir{L"CliStop"};

    void SetUp() override
    {
        SetScannerFactory(REGPROBLEM_APP_PATH, &MakeSlow<REGPROBLEM_APP_PATH>);
        SetScannerFactory(REGPROBLEM_EMPTY_KEY, &MakeSlow<REGPROBLEM_EMPTY_KEY>);
        SetSettingsBrand(L"KelvaneCliStopTest");
        Installation().DataFolder = dir.Path();
        SetScanLogFolder(dir.Path() + L"\\LOGS");
    }
    void TearDown() override
    {
        for (int c = 0; c < kProblemCategoryCount; ++c)
            SetScannerFactory(c, nullptr);
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\KelvaneCliStopTest");
        Installation().DataFolder.clear();
    }
};

TEST_F(CliStop, StopsTheScanAndStillPrintsWhatWasFound)
{
    CliRequest request;
    request.command = CliCommand::Scan;
    request.json = true;
    request.categories[REGPROBLEM_APP_PATH] = true;
    request.categories[REGPROBLEM_EMPTY_KEY] = true;
    CStringOutput out, err;
    CliIo io{out, err};

    // Pressing Ctrl+C once a few problems are in.
    std::atomic<bool> finished{false};
    std::thread presser([&] {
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

    EXPECT_EQ(exitCode, kExitProblems);
    JsonValue result = ParseJson(out.Text());
    EXPECT_TRUE(result["stopped"].boolean);
    ASSERT_EQ(result["categories"].items.size(), 1u); // the stop came during the first category
    EXPECT_EQ(result["categories"].items[0].Int(), REGPROBLEM_APP_PATH);
    const int total = result["total"].Int();
    EXPECT_GE(total, 5);
    EXPECT_LT(total, 2000);
    EXPECT_EQ(result["problems"].items.size(), static_cast<size_t>(total));
    EXPECT_EQ(result["counts"]["4"].Int(), total);
    EXPECT_EQ(err.Text(), ""); // no console: no progress lines

    // The statistics mark the stopped category with the complement of its count.
    EXPECT_EQ(ReadSettingInt(HKEY_LOCAL_MACHINE, L"TotalAppPathErrors", 0), ~total);
}

} // namespace
