#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include "backup/BackupSet.h"
#include "base/Text.h"
#include "registry/NtRegPath.h"
#include "scan/NewRegProblem.h"
#include "scan/Resolvers.h"
#include "scan/RestorePoint.h"
#include "BackupTestSupport.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The scan object is the backup set itself in these tests.
BackupSet& BackupOfTestScan(CNewRegScan& scan)
{
    return reinterpret_cast<BackupSet&>(scan);
}

CNewRegScan& AsScan(BackupSet& set)
{
    return reinterpret_cast<CNewRegScan&>(set);
}

class ResolverTest : public ::testing::Test {
protected:
    void SetUp() override { previous = SetScanBackupAccessor(&BackupOfTestScan); }
    void TearDown() override { SetScanBackupAccessor(previous); }

    CNewRegProblem& Problem(std::unique_ptr<IResolver> resolver, const std::wstring& key, const std::wstring& value,
                            const std::wstring& data = {})
    {
        problems.push_back(std::make_unique<CNewRegProblem>(std::move(resolver), nullptr, key, value, data,
                                                            REGPROBLEM_APP_PATH, 0));
        return *problems.back();
    }

    ScanBackupAccessor previous = nullptr;
    SteppingClock clock;
    ScratchDir dir{L"Resolvers"};
    ScratchKey scratch{L"Resolvers"};
    std::vector<std::unique_ptr<CNewRegProblem>> problems;
};

} // namespace

TEST_F(ResolverTest, EachResolverRemovesItsItemThroughTheBackupAndVerifiesItGone)
{
    scratch.SetString(L"Key", L"x", L"1");
    scratch.SetString(L"Key\\Sub", L"y", L"1");
    scratch.SetString(L"Other", L"v", L"2");
    scratch.SetString(L"Other", L"w", L"3");
    std::wstring file = dir.CreateFile(L"dead.lnk", "link");
    BackupSet set(dir.Path() + L"\\Backup");
    ASSERT_TRUE(set.BeginBackup());
    CNewRegScan& scan = AsScan(set);

    auto& key = Problem(std::make_unique<CDeleteKeyResolver>(GetNullBatch()), scratch.FullPath() + L"\\Key", L"");
    auto& overridden = Problem(std::make_unique<CDeleteKeyResolver>(GetNullBatch(), scratch.FullPath() + L"\\Other"),
                               scratch.FullPath() + L"\\Not This", L"");
    auto& value = Problem(std::make_unique<CDeleteValueResolver>(GetNullBatch()), scratch.FullPath() + L"\\Key",
                          L"x");
    auto& moved = Problem(std::make_unique<CDeleteFileResolver>(), file, L"");

    EXPECT_EQ(key.Resolver()->Describe(), L"RegKey:" + scratch.FullPath() + L"\\Key");
    EXPECT_EQ(overridden.Resolver()->Describe(), L"RegKey:" + scratch.FullPath() + L"\\Other");
    EXPECT_EQ(value.Resolver()->Describe(), L"RegValue:" + scratch.FullPath() + L"\\Key\\[x]");
    EXPECT_EQ(moved.Resolver()->Describe(), L"File:" + file);

    // The value first: its key goes next.
    EXPECT_FALSE(value.Resolver()->Verify(scan));
    EXPECT_EQ(value.Resolver()->Resolve(scan).code, 0u);
    EXPECT_TRUE(value.Resolver()->Verify(scan));
    for (CNewRegProblem* p : {&key, &overridden, &moved}) {
        EXPECT_FALSE(p->Resolver()->Verify(scan));
        ResultPair r = p->Resolver()->Resolve(scan);
        EXPECT_EQ(r.code, 0u) << ToUtf8(p->Resolver()->Describe());
        EXPECT_EQ(r.kind, ERRKIND_NONE);
        EXPECT_TRUE(p->Resolver()->Verify(scan));
    }
    EXPECT_TRUE(KeyExists(scratch.FullPath()));
    EXPECT_TRUE(FileExists(set.MoveFolder() + L"\\dead.lnk"));
}

TEST_F(ResolverTest, AnItemGoneBeforeTheRepairIsNotFoundAndVerifiesGone)
{
    BackupSet set(dir.Path() + L"\\Backup");
    ASSERT_TRUE(set.BeginBackup());
    CNewRegScan& scan = AsScan(set);
    auto& key = Problem(std::make_unique<CDeleteKeyResolver>(GetNullBatch()), scratch.FullPath() + L"\\Gone", L"");
    auto& value = Problem(std::make_unique<CDeleteValueResolver>(GetNullBatch()), scratch.FullPath(), L"gone");
    auto& file = Problem(std::make_unique<CDeleteFileResolver>(), dir.Path() + L"\\gone.lnk", L"");
    for (CNewRegProblem* p : {&key, &value, &file}) {
        SCOPED_TRACE(ToUtf8(p->Resolver()->Describe()));
        ResultPair r = p->Resolver()->Resolve(scan);
        EXPECT_TRUE(IsErrorResult(r));
        EXPECT_TRUE(IsNotFoundResult(r)) << Hex32(r.code) << " kind " << r.kind;
        EXPECT_TRUE(p->Resolver()->Verify(scan));
    }
}

TEST(ScanBackup, WithoutAnAccessorThereIsNoBackupToRepairInto)
{
    ScanBackupAccessor previous = SetScanBackupAccessor(nullptr);
    BackupSet set(L"C:\\unused");
    EXPECT_THROW(ScanBackup(AsScan(set)), CMessageException);
    SetScanBackupAccessor(previous);
}

namespace {

// What the restore-point hooks saw.
struct RestorePointRecord {
    std::vector<RESTOREPOINTINFOW> calls;
    std::vector<std::wstring> questions;
    std::vector<BOOL> answers;     // the fake library's results, call by call
    DWORD failureStatus = 1058;    // the status a failing call reports
    bool library = true;
    bool userPressesOk = false;
};
RestorePointRecord g_record;

BOOL WINAPI FakeSetRestorePoint(PRESTOREPOINTINFOW info, PSTATEMGRSTATUS status)
{
    size_t n = g_record.calls.size();
    g_record.calls.push_back(*info);
    BOOL ok = n < g_record.answers.size() ? g_record.answers[n] : FALSE;
    status->nStatus = ok ? ERROR_SUCCESS : g_record.failureStatus;
    status->llSequenceNumber = ok ? 4711 : 0;
    return ok;
}

SetRestorePointProc FakeLoad(UniqueModule&)
{
    return g_record.library ? &FakeSetRestorePoint : nullptr;
}

bool FakeAsk(const std::wstring& text, const std::wstring& title)
{
    g_record.questions.push_back(title + L": " + text);
    return g_record.userPressesOk;
}

class RestorePointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_record = {};
        previous = SetRestorePointHooks(RestorePointHooks{&FakeLoad, &FakeAsk});
        programName = std::exchange(Installation().ProgramName, L"Kelvane");
    }
    void TearDown() override
    {
        SetRestorePointHooks(previous);
        Installation().ProgramName = programName;
    }
    RestorePointHooks previous;
    std::wstring programName;
};

} // namespace

TEST_F(RestorePointTest, BeginAndEndMakeTheRestorePoint)
{
    g_record.answers = {TRUE, TRUE};
    EXPECT_TRUE(CreateRestorePoint());
    ASSERT_EQ(g_record.calls.size(), 2u);
    EXPECT_EQ(g_record.calls[0].dwEventType, DWORD(BEGIN_SYSTEM_CHANGE));
    EXPECT_EQ(g_record.calls[0].dwRestorePtType, DWORD(MODIFY_SETTINGS));
    EXPECT_EQ(std::wstring(g_record.calls[0].szDescription), L"Kelvane Backup");
    EXPECT_EQ(g_record.calls[1].dwEventType, DWORD(END_SYSTEM_CHANGE));
    EXPECT_EQ(g_record.calls[1].llSequenceNumber, 4711);
    EXPECT_TRUE(g_record.questions.empty());
}

TEST_F(RestorePointTest, AFailureAsksTheUser)
{
    struct Case {
        std::vector<BOOL> answers;
        bool ok;
        size_t calls;
    };
    for (const Case& c : {Case{{FALSE}, true, 1}, Case{{FALSE}, false, 1}, Case{{TRUE, FALSE}, false, 2}}) {
        g_record = {};
        g_record.answers = c.answers;
        g_record.userPressesOk = c.ok;
        EXPECT_EQ(CreateRestorePoint(), c.ok);
        EXPECT_EQ(g_record.calls.size(), c.calls);
        ASSERT_EQ(g_record.questions.size(), 1u);
        EXPECT_EQ(g_record.questions[0], L"Kelvane: " + GetText(L"RESTORE_PT_OFF"));
    }
}

TEST_F(RestorePointTest, WithoutSystemRestoreTheRepairGoesOnSilently)
{
    g_record.library = false;
    EXPECT_TRUE(CreateRestorePoint());
    EXPECT_TRUE(g_record.calls.empty());
    // A failure that gives no reason: the service is not really there.
    g_record.library = true;
    g_record.failureStatus = ERROR_SUCCESS;
    EXPECT_TRUE(CreateRestorePoint());
    EXPECT_EQ(g_record.calls.size(), 1u);
    EXPECT_TRUE(g_record.questions.empty());
}

TEST_F(RestorePointTest, TheSystemLibraryIsLoadedOnDemand)
{
    // The real SRCLIENT.DLL (Wine's answers FALSE without a reason).
    SetRestorePointHooks(RestorePointHooks{nullptr, &FakeAsk});
    EXPECT_TRUE(CreateRestorePoint());
    EXPECT_TRUE(g_record.questions.empty());
}
