/*
 * Runs CNewRegScan end to end with a fake scanner installed for every problem category, and checks
 * the messages the scan posts back to the test thread. Each fake reads its behaviour from
 * g_behaviour and records its OnStartScan and OnEndScan calls in g_calls. Both are indexed by
 * category and reset in SetUp before the factories are installed. Start creates the scan with the
 * test thread as its notification target. Collect pumps that thread's queue until a chosen message
 * arrives, and can stop the scan when a given category begins.
 */
#include "scan/NewRegScan.h"
#include "config/Installation.h"
#include "config/Settings.h"
#include "logs/DebuggingLogReader.h"
#include "logs/ScanLog.h"
#include "scan/BaseScanner.h"
#include "scan/ScannerTable.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>
#include <array>
#include <vector>

namespace {

// How the fake scanner of a category behaves.
struct FakeBehaviour {
    // How many PerformTest calls NextTest allows, counted by m_done.
    int items = 3;
    // Milliseconds slept in each PerformTest, which keeps a category running long enough for a
    // Stop or for concurrent reads to land mid-category; 0 skips the Sleep.
    DWORD sleepPerItem = 0;
    bool throwOnInit = false;        // CScanInitException from OnStartScan
    bool throwInPerformTest = false; // every item
    // Each item reports one problem at HKEY_CURRENT_USER\Fake\<n>, where n is the 1-based item
    // index.
    bool reportEveryItem = false;
    bool throwOnName = false;        // from GetName, which the driver calls outside the scanner loop
};
// The state is global because the factories are plain function pointers that cannot carry state;
// the index is the category.
std::array<FakeBehaviour, kProblemCategoryCount> g_behaviour;
// Per category, the lifecycle calls seen, in order: "start", then "end" or "end(cancelled)".
std::array<std::vector<std::wstring>, kProblemCategoryCount> g_calls;

// A scanner whose every step is steered by g_behaviour[m_category].
class CFakeScanner : public CBaseRegScanner {
public:
    CFakeScanner(LogBatchPtr batch, const CWhiteListSifter& whitelist, int category)
        : CBaseRegScanner(std::move(batch), static_cast<REGPROBLEM_TYPE>(category), whitelist), m_category(category)
    {
    }
    // "start" is recorded before the throw, so a test can tell that init ran even though OnEndScan
    // never follows.
    void OnStartScan() override
    {
        g_calls[m_category].push_back(L"start");
        if (g_behaviour[m_category].throwOnInit)
            throw CScanInitException(L"cannot run here");
    }
    // Records whether the driver ended the category as cancelled.
    void OnEndScan(bool cancelled) override { g_calls[m_category].push_back(cancelled ? L"end(cancelled)" : L"end"); }
    // Runs until m_done reaches items; with the default of 3, PerformTest runs three times and
    // then NextTest returns false.
    bool NextTest() override { return m_done < g_behaviour[m_category].items; }
    // m_done is advanced before any throw, so a scanner that throws on every item still reaches
    // the end of NextTest: 7 items give exactly 7 throws.
    void PerformTest() override
    {
        ++m_done;
        if (g_behaviour[m_category].sleepPerItem)
            ::Sleep(g_behaviour[m_category].sleepPerItem);
        if (g_behaviour[m_category].throwInPerformTest)
            throw CMessageException(L"test failure");
        if (g_behaviour[m_category].reportEveryItem)
            ReportProblem(nullptr, L"HKEY_CURRENT_USER\\Fake\\" + std::to_wstring(m_done), L"", L"");
    }
    // Reports the index of the last item started, for example "item 2" after the second
    // PerformTest.
    std::wstring GetCurrentLocation() const override { return L"item " + std::to_wstring(m_done); }
    // The driver calls GetName outside the per-item loop, so a throw here escapes the scanner loop
    // rather than one PerformTest.
    std::wstring GetName() const override
    {
        if (g_behaviour[m_category].throwOnName)
            throw CMessageException(L"no name");
        return CBaseRegScanner::GetName();
    }

private:
    // The category this fake was made for, which selects its slot in g_behaviour and g_calls.
    int m_category;
    // Items performed so far; it starts at 0 in each new scanner, so every scan restarts the
    // count.
    int m_done = 0;
};

// The category is a template argument because a factory is a bare function pointer and cannot
// capture it.
template <int N>
std::unique_ptr<IScanner> MakeFake(const ScannerContext& context)
{
    return std::make_unique<CFakeScanner>(context.batch, context.whitelist, N);
}

// The fold expression registers MakeFake<0> through MakeFake<N-1>, one per category.
template <int... N>
void InstallFakes(std::integer_sequence<int, N...>)
{
    (SetScannerFactory(N, &MakeFake<N>), ...);
}

// A posted message without its time or window, so that whole sequences can be compared with
// EXPECT_EQ.
struct Message {
    UINT id;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Message& o) const { return id == o.id && wParam == o.wParam && lParam == o.lParam; }
};

// Each test gets a fresh scratch folder, a clean message queue and fresh fakes.
class ScanDriverTest : public ::testing::Test {
protected:
    ScratchDir dir{L"ScanDriver"};

    // The PM_NOREMOVE peek makes sure the thread has a message queue before the scan posts to it;
    // the loop then drops anything left by an earlier test.
    void SetUp() override
    {
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        // Resets every category to three quiet items, so a test changes only what it needs.
        g_behaviour.fill(FakeBehaviour{});
        for (auto& calls : g_calls)
            calls.clear();
        InstallFakes(std::make_integer_sequence<int, kProblemCategoryCount>{});
        // Settings are written under a test brand, and TearDown deletes that brand's HKLM key.
        SetSettingsBrand(L"KelvaneDriverTest");
        // Data and scan logs go into the scratch folder, away from real installation data.
        Installation().DataFolder = dir.Path();
        SetScanLogFolder(dir.Path() + L"\\LOGS");
    }
    // The scan is released before the factories are cleared.
    void TearDown() override
    {
        ReleaseCurrentScan();
        for (int c = 0; c < kProblemCategoryCount; ++c)
            SetScannerFactory(c, nullptr);
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\KelvaneDriverTest");
        Installation().DataFolder.clear();
    }

    // The selection is value-initialised, so unlisted categories stay false; Select({}) selects
    // nothing.
    static ScanSelection Select(std::initializer_list<int> categories)
    {
        ScanSelection selection{};
        for (int c : categories)
            selection[c] = true;
        return selection;
    }

    // The current thread id makes the test thread the receiver of every message the scan posts.
    CNewRegScan* Start(const ScanSelection& selection)
    {
        CNewRegScan* scan = CreateScan(::GetCurrentThreadId(), selection, CreateLogBatch(nullptr, L"Registry Scan"),
                                       CBaseThread::kNotifyThread);
        EXPECT_NE(scan, nullptr);
        scan->Start();
        return scan;
    }

    // Messages until `last` arrives (UM_THREAD_DONE is not among them).
    std::vector<Message> Collect(UINT last, CNewRegScan* stopAt = nullptr, LPARAM stopCategory = -1)
    {
        // Returns whatever arrived if the 20-second limit passes, so a missing message fails the
        // comparison instead of hanging the test.
        std::vector<Message> messages;
        // Unsigned subtraction keeps the elapsed time correct even if the tick count wraps around.
        DWORD start = ::GetTickCount();
        while (::GetTickCount() - start < 20000) {
            MSG msg;
            if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_POSTMESSAGE);
                continue;
            }
            // UM_THREAD_DONE is dropped, so expected sequences never list it.
            if (msg.message == UM_THREAD_DONE)
                continue;
            messages.push_back({msg.message, msg.wParam, msg.lParam});
            // Stop is called from the test thread just as the chosen category begins, while the
            // worker is inside it.
            if (stopAt && msg.message == UM_SCAN_CATEGORY_BEGIN && msg.lParam == stopCategory)
                stopAt->Stop();
            if (msg.message == last)
                break;
        }
        return messages;
    }
};

} // namespace

// With nothing selected, every category is reported skipped in order between UM_SCAN_STARTED and
// UM_SCAN_DONE, and the settings are still updated.
TEST_F(ScanDriverTest, NothingSelectedSkipsEveryCategory)
{
    CNewRegScan* scan = Start(Select({}));
    std::vector<Message> messages = Collect(UM_SCAN_DONE);
    std::vector<Message> expected{{UM_SCAN_STARTED, 0, 0}};
    for (int c = 0; c < kProblemCategoryCount; ++c)
        expected.push_back({UM_SCAN_CATEGORY_SKIPPED, 0, c});
    expected.push_back({UM_SCAN_DONE, 0, 0});
    EXPECT_EQ(messages, expected);
    scan->Wait();
    EXPECT_TRUE(scan->StateFlags() & CNewRegScan::ScanDone);
    EXPECT_EQ(ReadSettingString(nullptr, HKEY_LOCAL_MACHINE, L"fixed", L""), L"0"); // last repair reset
    // Only checks that a last-scan time was written, not its value.
    EXPECT_NE(ReadSettingString(nullptr, HKEY_LOCAL_MACHINE, L"lastScan", L""), L"");
}

// Category 4 gets 1000 items at 2 ms each, about 2 seconds, so the Stop issued on its
// UM_SCAN_CATEGORY_BEGIN lands mid-category; categories 0 to 3 finish their default three items
// first.
TEST_F(ScanDriverTest, StopDuringACategoryEndsItAndNothingFollows)
{
    g_behaviour[4].items = 1000;
    g_behaviour[4].sleepPerItem = 2;
    ScanSelection all;
    all.fill(true);
    CNewRegScan* scan = Start(all);
    std::vector<Message> messages = Collect(UM_SCAN_DONE, scan, 4);
    scan->Wait();

    std::vector<Message> expected{{UM_SCAN_STARTED, 0x7FFF, 0}};
    for (int c = 0; c < 4; ++c) {
        expected.push_back({UM_SCAN_CATEGORY_BEGIN, 0, c});
        expected.push_back({UM_SCAN_CATEGORY_END, 0, c});
    }
    expected.push_back({UM_SCAN_CATEGORY_BEGIN, 0, 4});
    expected.push_back({UM_SCAN_CATEGORY_END, 0, 4});
    expected.push_back({UM_SCAN_DONE, 0, 0});
    EXPECT_EQ(messages, expected);
    // The scan remembers which category it was stopped in, both directly and in its outcome.
    EXPECT_EQ(scan->StopCategory(), 4);
    // The stopped category is still ended, but marked cancelled.
    EXPECT_EQ(g_calls[4], (std::vector<std::wstring>{L"start", L"end(cancelled)"}));
    // No category after the stopped one is even started.
    EXPECT_TRUE(g_calls[5].empty());
    EXPECT_EQ(scan->GetScanOutcome().stopCategory, 4);
}

// A CScanInitException in OnStartScan gives category 2 a BEGIN with no END, and category 3 then
// runs normally.
TEST_F(ScanDriverTest, InitFailureSkipsTheCategoryWithoutAnEnd)
{
    g_behaviour[2].throwOnInit = true;
    CNewRegScan* scan = Start(Select({2, 3}));
    std::vector<Message> messages = Collect(UM_SCAN_DONE);
    scan->Wait();
    std::vector<Message> expected{{UM_SCAN_STARTED, 0xC, 0},          {UM_SCAN_CATEGORY_SKIPPED, 0, 0},
                                  {UM_SCAN_CATEGORY_SKIPPED, 0, 1},   {UM_SCAN_CATEGORY_BEGIN, 0, 2},
                                  {UM_SCAN_CATEGORY_BEGIN, 0, 3},     {UM_SCAN_CATEGORY_END, 0, 3}};
    for (int c = 4; c < kProblemCategoryCount; ++c)
        expected.push_back({UM_SCAN_CATEGORY_SKIPPED, 0, c});
    expected.push_back({UM_SCAN_DONE, 0, 0});
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(g_calls[2], std::vector<std::wstring>{L"start"}); // no OnEndScan
}

// The driver catches each PerformTest exception, logs it and moves to the next item, so 7 items
// leave 7 log lines.
TEST_F(ScanDriverTest, AScannerThrowingOnEveryItemRunsToTheEnd)
{
    std::wstring logPath = dir.Path() + L"\\debug.log";
    ASSERT_TRUE(OpenDebuggingLog({}, logPath));
    g_behaviour[5].items = 7;
    g_behaviour[5].throwInPerformTest = true;
    CNewRegScan* scan = Start(Select({5}));
    Collect(UM_SCAN_DONE);
    scan->Wait();
    // The scan is released and the log closed before the file is read back.
    ReleaseCurrentScan();
    CloseDebuggingLog();
    ::Sleep(300);
    std::wstring text = FormatDebuggingLogFile(logPath);
    size_t count = 0;
    // Each search restarts one character past the last hit, counting every occurrence.
    for (size_t at = text.find(L"exception caught in PerformTest: test failure"); at != std::wstring::npos;
         at = text.find(L"exception caught in PerformTest: test failure", at + 1))
        ++count;
    EXPECT_EQ(count, 7u) << text;
}

// GetName throws once category 2 has begun: the scan posts BEGIN for 2 and then UM_SCAN_DONE, with
// no END for 2 and nothing for category 3.
TEST_F(ScanDriverTest, AThrowOutsideTheScannerLoopIsLoggedAndTheScanStillEnds)
{
    std::wstring logPath = dir.Path() + L"\\debug.log";
    ASSERT_TRUE(OpenDebuggingLog({}, logPath));
    g_behaviour[2].throwOnName = true;
    CNewRegScan* scan = Start(Select({2, 3}));
    std::vector<Message> messages = Collect(UM_SCAN_DONE);
    scan->Wait();
    std::vector<Message> expected{{UM_SCAN_STARTED, 0xC, 0},
                                  {UM_SCAN_CATEGORY_SKIPPED, 0, 0},
                                  {UM_SCAN_CATEGORY_SKIPPED, 0, 1},
                                  {UM_SCAN_CATEGORY_BEGIN, 0, 2},
                                  {UM_SCAN_DONE, 0, 0}};
    EXPECT_EQ(messages, expected);
    EXPECT_TRUE(scan->StateFlags() & CNewRegScan::ScanDone);
    EXPECT_TRUE(g_calls[3].empty());
    ReleaseCurrentScan();
    CloseDebuggingLog();
    ::Sleep(300);
    std::wstring text = FormatDebuggingLogFile(logPath);
    // The log names RunScan as the place where the escaping exception was caught.
    EXPECT_NE(text.find(L"exception caught in RunScan: no name"), std::wstring::npos) << text;
}

// Category 1 reports 2 problems and category 3 reports 200, 202 in all; the slow category 3 leaves
// time to read the count while it grows.
TEST_F(ScanDriverTest, ProblemsAreNumberedFromOneInEveryScanAndCountsGrowWhileRunning)
{
    g_behaviour[1].items = 2;
    g_behaviour[1].reportEveryItem = true;
    g_behaviour[3].items = 200;
    g_behaviour[3].sleepPerItem = 1;
    g_behaviour[3].reportEveryItem = true;
    // The run is repeated to show that numbering restarts at 1 in each new scan.
    for (int run = 0; run < 2; ++run) {
        CNewRegScan* scan = Start(Select({1, 3}));
        int last = 0;
        bool monotonic = true;
        // The count is polled from the test thread while the worker adds problems; it must never
        // drop.
        while (!(scan->StateFlags() & CNewRegScan::ScanDone)) {
            int now = scan->GetTotalProblemCount(); // read while the worker runs
            monotonic = monotonic && now >= last;
            last = now;
            ::Sleep(5);
        }
        scan->Wait();
        EXPECT_TRUE(monotonic);
        EXPECT_EQ(scan->GetTotalProblemCount(), 202);
        ProblemIteratorPtr problems = scan->Scanner(1)->GetProblems();
        ASSERT_TRUE(problems->Next());
        EXPECT_EQ(problems->Current()->Number(), 1) << "scan " << run;
        problems = scan->Scanner(3)->GetProblems();
        ASSERT_TRUE(problems->Next());
        // Category 3's first problem is number 3, because category 1 took numbers 1 and 2.
        EXPECT_EQ(problems->Current()->Number(), 3);
        // Drains this run's messages so they do not mix with the next run's.
        Collect(UM_SCAN_DONE);
    }
}
