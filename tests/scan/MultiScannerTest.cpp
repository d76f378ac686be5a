/*
 * Tests CMultiScanner, which runs several IScanner children as one scanner. A recording child,
 * CChild, appends each start, test and end call to g_events, and each test compares that trace
 * with the expected order. The first test opens the debugging log and has one child throw from
 * OnEndScan and another from OnStartScan. It checks that every child is still started, tested and
 * ended in turn, then reads the log back to find both exception messages. The other tests cover
 * cancelling in the middle of a scan and a multi-scanner with no children.
 */
#include "scan/MultiScanner.h"
#include "logs/DebuggingLogReader.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>

namespace {

// One trace shared by every CChild, in call order. It outlives each test, so each test that checks
// it clears it first.
std::vector<std::wstring> g_events;

// A child that reports m_items problems and runs that many tests. It can be made to throw from
// start or end to show how the multi-scanner handles exceptions from a child.
class CChild : public IScanner {
public:
    CChild(std::wstring name, int items, bool throwOnStart = false, bool throwOnEnd = false)
        : m_name(std::move(name)), m_items(items), m_throwOnStart(throwOnStart), m_throwOnEnd(throwOnEnd)
    {
    }
    void OnStartScan() override
    {
        g_events.push_back(m_name + L".start");
        if (m_throwOnStart)
            throw CScanInitException(L"cannot start");
    }
    void OnEndScan(bool cancelled) override
    {
        g_events.push_back(m_name + (cancelled ? L".end(cancelled)" : L".end"));
        if (m_throwOnEnd)
            throw CMessageException(L"cannot end");
    }
    // Tests remain while fewer than m_items have run. With 0 items, as for child b, NextTest is
    // false from the start.
    bool NextTest() override { return m_done < m_items; }
    void PerformTest() override { g_events.push_back(m_name + L".test" + std::to_wstring(++m_done)); }
    std::wstring GetName() const override { return m_name + L" name"; }
    std::wstring GetDefaultName() const override { return m_name + L" default"; }
    std::wstring GetCurrentLocation() const override { return m_name; }
    // The problem count equals the item count, so a(1) + b(0) + c(1) gives the total of 2 expected
    // below.
    int GetProblemCount() const override { return m_items; }
    int GetFixedCount() const override { return m_fixed; }
    ProblemIteratorPtr GetProblems() override { return nullptr; }
    void AddFixed() override { ++m_fixed; }

private:
    std::wstring m_name;
    int m_items;
    int m_done = 0;
    int m_fixed = 0;
    bool m_throwOnStart;
    bool m_throwOnEnd;
};

} // namespace

TEST(MultiScanner, ChildrenStartAndEndOnceEachAndErrorsAreLogged)
{
    ScratchDir dir(L"MultiScanner");
    std::wstring logPath = dir.Path() + L"\\debug.log";
    ASSERT_TRUE(OpenDebuggingLog({}, logPath));
    g_events.clear();
    {
        CMultiScanner multi(CreateLogBatch(nullptr, L"Startups Scanner"));
        multi.Add(std::make_unique<CChild>(L"a", 1));
        multi.Add(std::make_unique<CChild>(L"b", 0, false, true));
        multi.Add(std::make_unique<CChild>(L"c", 1, true));
        // The multi-scanner takes both names from its first child, a.
        EXPECT_EQ(multi.GetName(), L"a name");
        EXPECT_EQ(multi.GetDefaultName(), L"a default");
        multi.OnStartScan();
        while (multi.NextTest())
            multi.PerformTest();
        multi.OnEndScan(false);
        EXPECT_EQ(multi.GetProblemCount(), 2);
    }
    CloseDebuggingLog();
    // b has no items, so it goes straight from start to end. c is still tested and ended although
    // its start threw.
    EXPECT_EQ(g_events, (std::vector<std::wstring>{L"a.start", L"a.test1", L"a.end", L"b.start", L"b.end",
                                                   L"c.start", L"c.test1", L"c.end"}));
    ::Sleep(300);
    // The log is formatted only after it has been closed and the pause above has passed.
    std::wstring log = FormatDebuggingLogFile(logPath);
    EXPECT_NE(log.find(L"exception caught in OnEndScan: cannot end"), std::wstring::npos) << log;
    EXPECT_NE(log.find(L"exception caught in OnStartScan: cannot start"), std::wstring::npos) << log;
}

TEST(MultiScanner, CancelEndsTheCurrentChildOnly)
{
    g_events.clear();
    CMultiScanner multi(GetNullBatch());
    multi.Add(std::make_unique<CChild>(L"a", 3));
    multi.Add(std::make_unique<CChild>(L"b", 3));
    multi.OnStartScan();
    ASSERT_TRUE(multi.NextTest());
    multi.PerformTest();
    // Cancelling after a's first test ends a with cancelled set, and b is never started.
    multi.OnEndScan(true);
    EXPECT_EQ(g_events, (std::vector<std::wstring>{L"a.start", L"a.test1", L"a.end(cancelled)"}));
}

TEST(MultiScanner, WithoutChildrenThereIsNothingToTest)
{
    CMultiScanner multi(GetNullBatch());
    multi.OnStartScan();
    // With no children there is no test at all, and start and end must still run without failing.
    EXPECT_FALSE(multi.NextTest());
    multi.OnEndScan(false);
}
