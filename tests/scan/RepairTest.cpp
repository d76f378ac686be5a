/*
 * Runs real scans and repairs against a probe key under HKCU. SetUp installs CPlantedScanner as
 * the factory for the shared-DLL scanner, points the data, log and exclusion folders at a scratch
 * directory, and fixes the clock so the scan log has a known name and known timestamps. Each test
 * fills the key, scans, ticks some problems and repairs. It then checks the registry, the problem
 * flags, the fixed and failed counters, the failed-repairs list and the repair section of the log.
 * Failed deletions are produced by hooking the NT registry entry points.
 */
#include "scan/NewRegScan.h"
#include "config/Installation.h"
#include "config/Settings.h"
#include "base/Clock.h"
#include "common/FixedClock.h"
#include "exclusions/ExclusionLists.h"
#include "logs/ScanLog.h"
#include "logs/Statistics.h"
#include "registry/NtRegPath.h"
#include "scan/BaseScanner.h"
#include "scan/Resolvers.h"
#include "scan/ScannerTable.h"
#include "common/NtRegistryHook.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"
#include <gtest/gtest.h>
#include <shlwapi.h>

namespace {

// Reports every value and every subkey of the probe key (category 3):
// values for deletion of the value, subkeys for deletion of the key. The
// key's path must not hold the product's name, which the built-in
// exclusion lists keep out of every scan.
const wchar_t kProbe[] = L"Software\\RepairProbe";
// Full path of the probe key as the scanner reports it. Values are reported against this path and
// subkeys below it.
const std::wstring g_root = L"HKEY_CURRENT_USER\\Software\\RepairProbe";

// The probe key, emptied on creation and removed after.
class ProbeKey {
public:
    // Deletes any tree left by an earlier run before creating the key, so each test starts with an
    // empty key.
    ProbeKey() { ::RegDeleteTreeW(HKEY_CURRENT_USER, kProbe); ::RegCreateKeyW(HKEY_CURRENT_USER, kProbe, m_key.put()); }
    ~ProbeKey()
    {
        // Closes this object's handle to the key before deleting the whole tree.
        m_key.reset();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kProbe);
    }
    // Creates sub if needed (an empty sub means the probe key itself) and writes a string value.
    // The size is in bytes and includes the terminating null, two bytes per wchar_t.
    void SetString(const std::wstring& sub, const std::wstring& name, const std::wstring& value) const
    {
        UniqueRegKey target;
        ::RegCreateKeyW(m_key.get(), sub.c_str(), target.put());
        ::RegSetValueExW(target.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * 2));
    }

private:
    UniqueRegKey m_key;
};

// Installed as the shared-DLL scanner by the factory call in SetUp. Whatever lies under the probe
// key when the scan starts becomes its problems.
class CPlantedScanner : public CBaseRegScanner {
public:
    CPlantedScanner(LogBatchPtr batch, const CWhiteListSifter& whitelist)
        : CBaseRegScanner(std::move(batch), REGPROBLEM_SHARED_DLL, whitelist)
    {
    }
    void OnStartScan() override
    {
        // Clears the item list and position first, so a scanner that runs again starts from
        // nothing. If the probe key cannot be opened, the scan finds no items.
        m_items.clear();
        m_next = 0;
        HKEY key;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, kProbe, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return;
        wchar_t name[256];
        // Values are listed first and subkeys after, and the tests index problems by that order.
        for (DWORD i = 0;; ++i) {
            // The length is reset on each pass because the call overwrites it. A name longer than
            // the buffer makes the call fail, which ends the loop.
            DWORD length = 256;
            if (::RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            m_items.push_back({false, name});
        }
        for (DWORD i = 0;; ++i) {
            DWORD length = 256;
            if (::RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            m_items.push_back({true, name});
        }
        ::RegCloseKey(key);
    }
    bool NextTest() override { return m_next < m_items.size(); }
    void PerformTest() override
    {
        // Advancing m_next here is what makes NextTest turn false once all items are done.
        const auto& [isKey, name] = m_items[m_next++];
        // A subkey becomes a key-deletion problem with a structured key-kind code. A value becomes
        // a value-deletion problem whose data names a DLL path that does not exist.
        if (isKey)
            ReportProblem(std::make_unique<CDeleteKeyResolver>(LogBatchRef()), g_root + L"\\" + name, L"", L"",
                          ProblemCode::CategoryStructure(3) | 0x100 | ProblemCode::REF_NOT_FOUND |
                              ProblemCode::KindKey);
        else
            ReportProblem(std::make_unique<CDeleteValueResolver>(LogBatchRef()), g_root, name,
                          L"C:\\gone\\" + name + L".dll");
    }
    std::wstring GetCurrentLocation() const override { return g_root; }

private:
    // Pairs of (is subkey, name), filled in OnStartScan and used up by PerformTest.
    std::vector<std::pair<bool, std::wstring>> m_items;
    size_t m_next = 0;
};

class RepairTest : public ::testing::Test {
protected:
    ScratchDir dir{L"Repair"};
    std::unique_ptr<ProbeKey> key;

    void SetUp() override
    {
        // The probe key is recreated empty before anything else is configured.
        key = std::make_unique<ProbeKey>();
        // Settings go under a test brand whose HKLM key is deleted here and again in TearDown, so
        // nothing stored there carries over between tests.
        SetSettingsBrand(L"KelvaneRepairTest");
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\KelvaneRepairTest");
        Installation().DataFolder = dir.Path();
        SetScanLogFolder(dir.Path() + L"\\LOGS");
        // Exclusion lists are read from scratch folders, so only what this test writes there
        // applies.
        SetExclusionListFolders(dir.CreateDir(L"program"), dir.Path());
        LoadExclusionLists();
        // From here on, every scan of the shared-DLL category builds a CPlantedScanner.
        SetScannerFactory(REGPROBLEM_SHARED_DLL, &MakeScanner<CPlantedScanner>);
        // A fixed clock makes the log file name and every timestamp predictable, which Log and
        // RepairLogEntryIsExact rely on.
        SetClockForTesting(&FixedClock);
    }
    void TearDown() override
    {
        // The scan is released first, then the clock, the factory and the settings key are reset.
        // Exclusion lists are reloaded last, once the data folder has been cleared.
        ReleaseCurrentScan();
        SetClockForTesting(nullptr);
        SetScannerFactory(REGPROBLEM_SHARED_DLL, nullptr);
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\KelvaneRepairTest");
        Installation().DataFolder.clear();
        key.reset();
        LoadExclusionLists();
    }

    CNewRegScan* Scan()
    {
        // Only the shared-DLL category is selected, so the planted scanner is the only one that
        // runs.
        ScanSelection selection{};
        selection[REGPROBLEM_SHARED_DLL] = true;
        CNewRegScan* scan = CreateScan(0, selection, CreateLogBatch(nullptr, L"Registry Scan"));
        // Start followed by Wait makes the scan synchronous. The returned pointer is used until
        // ReleaseCurrentScan runs, in TearDown or in a test.
        scan->Start();
        scan->Wait();
        return scan;
    }

    static std::vector<CNewRegProblem*> Problems(CNewRegScan& scan)
    {
        std::vector<CNewRegProblem*> out;
        // Problems come in the planted scanner's order: values first, then subkeys.
        ProblemIteratorPtr it = scan.Scanner(REGPROBLEM_SHARED_DLL)->GetProblems();
        while (it->Next())
            out.push_back(it->Current());
        return out;
    }

    static void Repair(CNewRegScan& scan)
    {
        // The repair is started and then waited on, so checks run only after it has finished.
        scan.StartRepair(0);
        scan.Wait();
    }

    std::wstring Log() const
    {
        // The file name is fixed by the test clock's time.
        return ReadUtf16File(dir.Path() + L"\\LOGS\\LOGS_03_05_2013_14_07_09_PM.log");
    }

    std::wstring RepairPartOfLog() const
    {
        std::wstring log = Log();
        // Keeps only the repair section. If its header is missing, the whole log is returned so
        // failed assertions still show it.
        size_t at = log.find(L"Repairs Started on");
        return at == std::wstring::npos ? log : log.substr(at);
    }
};

} // namespace

TEST_F(RepairTest, TickedProblemsGoThroughTheBackupAndUntickedOnesStay)
{
    key->SetString(L"", L"a", L"x");
    key->SetString(L"", L"b", L"y");
    key->SetString(L"Sub", L"v", L"z");
    CNewRegScan* scan = Scan();
    auto problems = Problems(*scan);
    // Two values and one subkey give three problems.
    ASSERT_EQ(problems.size(), 3u);
    problems[0]->Set(CNewRegProblem::ProblemSelected); // value a
    problems[2]->Set(CNewRegProblem::ProblemSelected); // key Sub
    Repair(*scan);

    EXPECT_TRUE(problems[0]->Has(CNewRegProblem::ProblemFixed));
    // A problem that is not ticked is never attempted.
    EXPECT_FALSE(problems[1]->Has(CNewRegProblem::ProblemAttempted));
    EXPECT_TRUE(problems[2]->Has(CNewRegProblem::ProblemFixed));
    EXPECT_FALSE(ValueExists(g_root, L"a"));
    EXPECT_TRUE(ValueExists(g_root, L"b"));
    EXPECT_FALSE(KeyExists(g_root + L"\\Sub"));
    EXPECT_EQ(scan->GetTotalFixedCount(), 2);
    EXPECT_TRUE(::PathFileExistsW(scan->Backup().RegFilePath().c_str()));
    EXPECT_TRUE(FailedRepairsList().empty());

    RecordRepairDone(scan->GetRepairOutcome());
    EXPECT_EQ(ReadFixedCounter(REGPROBLEM_SHARED_DLL), 2);
    // Recording the outcome counts the unticked problem as failed, so fixed plus failed equals the
    // three found.
    EXPECT_EQ(ReadFailedCounter(REGPROBLEM_SHARED_DLL), 1); // the unticked one

    const std::wstring log = RepairPartOfLog();
    EXPECT_NE(log.find(L"000001: Succesfully Repaired RegValue:" + g_root + L"\\[a]\r\n"), std::wstring::npos) << log;
    EXPECT_NE(log.find(L"000003: Succesfully Repaired RegKey:" + g_root + L"\\Sub\r\n"), std::wstring::npos) << log;
    // Log entries carry the problem number, so the unticked second problem leaves no 000002 line.
    EXPECT_EQ(log.find(L"000002"), std::wstring::npos); // unticked: not logged
    EXPECT_NE(log.find(L"Errors Found: 3\r\nErorrs Fixed: 2\r\n"), std::wstring::npos);
    EXPECT_NE(log.find(L"Total Errors Found: 3\r\nTotal Errors Resolved: 2"), std::wstring::npos);
}

TEST_F(RepairTest, RepairLogEntryIsExact)
{
    key->SetString(L"", L"a", L"x");
    CNewRegScan* scan = Scan();
    auto problems = Problems(*scan);
    ASSERT_EQ(problems.size(), 1u);
    problems[0]->Set(CNewRegProblem::ProblemSelected);
    Repair(*scan);
    const std::wstring when = L"Tuesday, March 05, 2013 14:07:09";
    // Each section separator is a line of 76 dashes.
    const std::wstring dashes(76, L'-');
    // The entry holds the success line, the problem's message, location and ID text, then the
    // per-scanner counts and the totals.
    std::wstring expected = L"Repairs Started on: " + when + L"\r\n"
                            L"\r\n" + dashes + L"\r\n"
                            L"Starting repair Shared DLLS (Shared DLLS) at " + when + L"\r\n\r\n"
                            L"000001: Succesfully Repaired RegValue:" + g_root + L"\\[a]\r\n" +
                            FormatProblemText(*problems[0], PTP_MESSAGE | PTP_LOCATION | PTP_MESSAGE_ID) + L"\r\n"
                            L"\r\n"
                            L"Ended repairing Shared DLLS (Shared DLLS) at " + when + L"\r\n\r\n"
                            L"Errors Found: 1\r\nErorrs Fixed: 1\r\n\r\n"
                            L"\r\n" + dashes + L"\r\n"
                            L"Repairs Completed on: " + when + L"\r\nTotal Errors Found: 1\r\nTotal Errors Resolved: 1\r\n";
    EXPECT_EQ(RepairPartOfLog(), expected);
}

TEST_F(RepairTest, AValueRemovedMeanwhileCountsAsFixedAndIsNotBlocked)
{
    key->SetString(L"", L"a", L"x");
    CNewRegScan* scan = Scan();
    auto problems = Problems(*scan);
    problems[0]->Set(CNewRegProblem::ProblemSelected);
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kProbe, L"a");
    // The value was deleted after the scan, so the repair finds it gone.
    Repair(*scan);
    // The status from the missing value is stored as an NTSTATUS result, yet the problem counts as
    // fixed and stays off the failed list.
    EXPECT_EQ(problems[0]->ResultCode(), 0xC0000034u);
    EXPECT_EQ(problems[0]->ResultKind(), ERRKIND_NTSTATUS);
    EXPECT_TRUE(problems[0]->Has(CNewRegProblem::ProblemFixed));
    EXPECT_TRUE(FailedRepairsList().empty());
    EXPECT_NE(RepairPartOfLog().find(L"000001: Already repaired "), std::wstring::npos);
    EXPECT_NE(RepairPartOfLog().find(L"\tIt appears that this problem was already repaired."), std::wstring::npos);
}

namespace {
// Replaces NtDeleteKey and refuses every deletion with the status the test then expects as the
// result code.
NTSTATUS NTAPI RefuseDelete(HANDLE)
{
    return static_cast<NTSTATUS>(0xC0000022);
}
} // namespace

TEST_F(RepairTest, AKeyThatCannotBeDeletedIsBlockedAndNotReportedAgain)
{
    key->SetString(L"Locked", L"v", L"z");
    CNewRegScan* scan = Scan();
    auto problems = Problems(*scan);
    ASSERT_EQ(problems.size(), 1u);
    problems[0]->Set(CNewRegProblem::ProblemSelected);
    {
        // Starts from the real entry points and replaces only key deletion. The hook ends with
        // this block, so it covers the repair alone.
        NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
        table.NtDeleteKey = &RefuseDelete;
        ScopedNtRegistryHook hook(table);
        Repair(*scan);
    }
    // The refused status is stored, the problem is not fixed, and it joins the failed-repairs
    // list.
    EXPECT_EQ(problems[0]->ResultCode(), 0xC0000022u);
    EXPECT_FALSE(problems[0]->Has(CNewRegProblem::ProblemFixed));
    ASSERT_EQ(FailedRepairsList().size(), 1u);
    EXPECT_TRUE(KeyExists(g_root + L"\\Locked"));
    const std::wstring log = RepairPartOfLog();
    EXPECT_NE(log.find(L"000001: Unable to Repair RegKey:"), std::wstring::npos) << log;
    EXPECT_NE(log.find(L"ErrorCode: kC0000022"), std::wstring::npos);

    // The failed list lives in the registry and keeps the problem out of the next scan.
    ReleaseCurrentScan();
    // After the scan is released, reloading reads the failed list back from the registry. The next
    // scan then reports nothing for the locked key.
    LoadExclusionLists();
    ASSERT_EQ(FailedRepairsList().size(), 1u);
    CNewRegScan* next = Scan();
    EXPECT_EQ(next->GetTotalProblemCount(), 0);
}

TEST_F(RepairTest, DecliningTheRestorePointDeletesNothingAndLogsEverythingSkipped)
{
    key->SetString(L"", L"a", L"x");
    key->SetString(L"", L"b", L"y");
    CNewRegScan* scan = Scan();
    for (CNewRegProblem* p : Problems(*scan))
        p->Set(CNewRegProblem::ProblemSelected);
    scan->SetStateFlag(CNewRegScan::ScanNoResolve); // what the results page does on Cancel
    // With ScanNoResolve set, the repair still goes through the ticked problems and logs each one
    // as skipped, but deletes nothing.
    Repair(*scan);
    EXPECT_TRUE(ValueExists(g_root, L"a"));
    EXPECT_TRUE(ValueExists(g_root, L"b"));
    const std::wstring log = RepairPartOfLog();
    EXPECT_NE(log.find(L"000001: Skipped Repairing "), std::wstring::npos) << log;
    EXPECT_NE(log.find(L"000002: Skipped Repairing "), std::wstring::npos);
    EXPECT_TRUE(FailedRepairsList().empty());
}

TEST_F(RepairTest, ASecondRepairDeletesNothingAndCountsNothingTwice)
{
    key->SetString(L"", L"a", L"x");
    CNewRegScan* scan = Scan();
    auto problems = Problems(*scan);
    problems[0]->Set(CNewRegProblem::ProblemSelected);
    Repair(*scan);
    ASSERT_FALSE(ValueExists(g_root, L"a"));
    // The value comes back after the first repair. A second repair of the same scan must neither
    // delete it again nor raise the fixed count.
    key->SetString(L"", L"a", L"back again");
    Repair(*scan);
    EXPECT_TRUE(ValueExists(g_root, L"a"));
    EXPECT_EQ(scan->GetTotalFixedCount(), 1);
}
