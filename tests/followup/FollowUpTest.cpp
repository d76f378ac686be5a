// Follow-up problems: after a repair, the engine rescans only what the repair
// changed and must find exactly what a full rescan of the same categories
// finds among the planted entries (planted names avoid the product's name,
// which the built-in exclusion lists hide from every scan).
#include "base/Text.h"
#include "base/Unique.h"
#include "common/Scratch.h"
#include "config/Installation.h"
#include "config/Settings.h"
#include "exclusions/ExclusionLists.h"
#include "logs/ScanLog.h"
#include "registry/NtRegPath.h"
#include "registry/RegRoots.h"
#include "scan/BaseScanner.h"
#include "scan/RepairFollowUp.h"
#include "scan/Resolvers.h"
#include "scan/ScannerTable.h"
#include "scanners/RegStructValidators.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <initializer_list>
#include <set>
#include <functional>
#include <tuple>

namespace {

const std::wstring kMarker = L"KVFOLLOW";
const std::wstring kApps = L"AppEvents\\Schemes\\Apps\\KvFollowApp";
const std::wstring kProbe = L"Software\\KvFollowProbe";
const std::wstring kClasses = L"Software\\Classes";
const std::wstring kMissing = L"C:\\KvFollowGone\\ding.wav";

std::wstring Guid(int n)
{
    return FormatText(L"{6F0110F0-0000-4000-8000-%012d}", n);
}

std::wstring UserHive()
{
    std::wstring native = RootNativePath(HKEY_CURRENT_USER);
    return L"HKEY_USERS\\" + native.substr(native.rfind(L'\\') + 1);
}

// Keys written for a test, removed with everything below them at the end.
class PlantedKeys {
public:
    ~PlantedKeys()
    {
        for (const std::wstring& path : m_keys)
            ::RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()), ::RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
    }
    void Own(const std::wstring& path)
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
        ::RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
        m_keys.push_back(path);
    }
    static void Key(const std::wstring& path)
    {
        UniqueRegKey key;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    key.put(), nullptr),
                  ERROR_SUCCESS);
    }
    static void Str(const std::wstring& path, const std::wstring& name, const std::wstring& value)
    {
        Key(path);
        ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), name.c_str(), REG_SZ, value.c_str(),
                                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

private:
    std::vector<std::wstring> m_keys;
};

// Reports one value of the probe key for deletion (category 3, which has no
// follow-up of its own): the value named "gone" in each subkey.
class CProbeScanner : public CBaseRegScanner {
public:
    CProbeScanner(LogBatchPtr batch, const CWhiteListSifter& whitelist)
        : CBaseRegScanner(std::move(batch), REGPROBLEM_SHARED_DLL, whitelist)
    {
    }
    void OnStartScan() override { m_done = false; }
    bool NextTest() override { return !m_done; }
    void PerformTest() override
    {
        m_done = true;
        for (const wchar_t* sub : {L"Only", L"Kept"})
            if (ValueExists(L"HKEY_CURRENT_USER\\" + kProbe + L"\\" + sub, L"gone"))
                ReportProblem(std::make_unique<CDeleteValueResolver>(LogBatchRef()),
                          L"HKEY_CURRENT_USER\\" + kProbe + L"\\" + sub, L"gone", L"C:\\gone.dll");
    }
    std::wstring GetCurrentLocation() const override { return kProbe; }

private:
    bool m_done = false;
};

using Found = std::tuple<int, std::wstring, std::wstring, uint32_t>; // category, upper key, value, code

class FollowUp : public ::testing::Test {
protected:
    ScratchDir dir{L"FollowUp"};

    void SetUp() override
    {
        SetSettingsBrand(L"KvFollowUpTest");
        Installation().DataFolder = dir.Path();
        SetScanLogFolder(dir.Path() + L"\\LOGS");
        SetExclusionListFolders(dir.CreateDir(L"program"), dir.Path());
        LoadExclusionLists();
        SetScannerFactory(REGPROBLEM_SHARED_DLL, &MakeScanner<CProbeScanner>);
    }
    void TearDown() override
    {
        ReleaseCurrentScan();
        SetScannerFactory(REGPROBLEM_SHARED_DLL, nullptr);
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\KvFollowUpTest");
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\KvFollowUpTest");
        Installation().DataFolder.clear();
        LoadExclusionLists();
    }

    static CNewRegScan* Scan(std::initializer_list<int> categories)
    {
        ScanSelection selection{};
        for (int c : categories)
            selection[c] = true;
        CNewRegScan* scan = CreateScan(0, selection, CreateLogBatch(nullptr, L"Registry Scan"));
        scan->Start();
        scan->Wait();
        return scan;
    }
    // The planted problems of a scan.
    static std::vector<CNewRegProblem*> Planted(CNewRegScan& scan)
    {
        std::vector<CNewRegProblem*> out;
        for (int c = 0; c < kProblemCategoryCount; ++c) {
            if (!scan.Scanner(c))
                continue;
            ProblemIteratorPtr it = scan.Scanner(c)->GetProblems();
            while (it->Next()) {
                const std::wstring text = ToUpper(it->Current()->KeyPath() + L"|" + it->Current()->Data());
                if (text.find(kMarker) != std::wstring::npos || text.find(Guid(0).substr(0, 10)) != std::wstring::npos)
                    out.push_back(it->Current());
            }
        }
        return out;
    }
    static std::set<Found> Flat(const std::vector<CNewRegProblem*>& problems)
    {
        std::set<Found> out;
        for (const CNewRegProblem* p : problems)
            out.emplace(p->Category(), ToUpper(p->KeyPath()), p->ValueName(), p->Code());
        return out;
    }
    // Repairs the planted problems only: the prefix has problems of its own.
    static void Repair(CNewRegScan& scan)
    {
        for (CNewRegProblem* p : Planted(scan))
            p->Set(CNewRegProblem::ProblemSelected);
        scan.StartRepair(0);
        scan.Wait();
        for (CNewRegProblem* p : Planted(scan))
            ASSERT_TRUE(p->Has(CNewRegProblem::ProblemFixed)) << ToUtf8(p->KeyPath());
    }
    static CNewRegScan* FollowUpScan()
    {
        CNewRegScan* scan = CreateFollowUpScan(0, CreateLogBatch(nullptr, L"Follow-up"));
        EXPECT_NE(scan, nullptr);
        if (!scan)
            return nullptr;
        EXPECT_TRUE(scan->IsFollowUp());
        scan->Start();
        scan->Wait();
        return scan;
    }
    // Scans, repairs what was planted, follows up; checks the follow-up
    // against a full rescan and returns what it found.
    std::set<Found> RepairAndFollowUp(std::initializer_list<int> categories, size_t plantedBefore,
                                      const std::function<void()>& beforeFollowUp = {})
    {
        CNewRegScan* scan = Scan(categories);
        EXPECT_EQ(Planted(*scan).size(), plantedBefore);
        Repair(*scan);
        if (beforeFollowUp)
            beforeFollowUp();
        CNewRegScan* followUp = FollowUpScan();
        if (!followUp)
            return {};
        std::set<Found> found = Flat(Planted(*followUp));
        for (CNewRegProblem* p : Planted(*followUp))
            EXPECT_FALSE(p->Has(CNewRegProblem::ProblemSelected)); // shown first, never ticked for the user
        EXPECT_EQ(Flat(Planted(*Scan(categories))), found) << "a full rescan finds something else";
        return found;
    }
    PlantedKeys planted;
};

} // namespace

TEST_F(FollowUp, ASoundEventLeftEmptyIsAFollowUpAndOneWithAnotherValueIsNot)
{
    planted.Own(kApps);
    PlantedKeys::Str(kApps, L"", L"Follow-up application");
    PlantedKeys::Str(kApps + L"\\Emptied\\.Current", L"", kMissing);
    PlantedKeys::Str(kApps + L"\\Kept\\.Current", L"", kMissing);
    PlantedKeys::Str(kApps + L"\\Kept", L"keep", L"a value of its own");
    std::set<Found> found = RepairAndFollowUp({REGPROBLEM_EMPTY_KEY, REGPROBLEM_SOUND_APP_EVENT}, 2);
    EXPECT_EQ(found, (std::set<Found>{{REGPROBLEM_EMPTY_KEY, ToUpper(UserHive() + L"\\" + kApps + L"\\Emptied"), L"",
                                       0x8A000001}}));
}

TEST_F(FollowUp, AKeyWhoseOnlyValueWentIsAFollowUpAtItsTopmostEmptyKey)
{
    planted.Own(kProbe);
    PlantedKeys::Str(kProbe, L"keep", L"the probe holds a value");
    PlantedKeys::Key(kProbe + L"\\Only\\Deeper");
    PlantedKeys::Str(kProbe + L"\\Only", L"gone", L"C:\\gone.dll");
    PlantedKeys::Str(kProbe + L"\\Kept", L"gone", L"C:\\gone.dll");
    PlantedKeys::Str(kProbe + L"\\Kept", L"other", L"stays");
    // Only\Deeper is empty from the start: the scan reports it; the follow-up
    // reports Only, which now holds nothing but it.
    std::set<Found> found = RepairAndFollowUp({REGPROBLEM_EMPTY_KEY, REGPROBLEM_SHARED_DLL}, 3);
    EXPECT_EQ(found, (std::set<Found>{{REGPROBLEM_EMPTY_KEY, ToUpper(UserHive() + L"\\" + kProbe + L"\\Only"), L"",
                                       0x8A000001}}));
}

TEST_F(FollowUp, ProgIdsWhoseClassWasRepairedAreFollowUps)
{
    // A chain of ProgIds, each naming the next as its current version, the
    // last naming a class whose server is gone. The validators follow a
    // reference chain only so deep: the scan finds the class and the last
    // ProgIds within reach of it; once the repair removed them, the ProgIds
    // before them name nothing.
    constexpr int kLast = 40;
    auto prog = [](int n) { return FormatText(L"KvFollow.C%02d", n); };
    const std::wstring cls = kClasses + L"\\CLSID\\" + Guid(1);
    planted.Own(cls);
    PlantedKeys::Str(cls + L"\\InprocServer32", L"", L"C:\\KvFollowGone\\server.dll");
    for (int n = 0; n <= kLast; ++n) {
        planted.Own(kClasses + L"\\" + prog(n));
        if (n < kLast)
            PlantedKeys::Str(kClasses + L"\\" + prog(n) + L"\\CurVer", L"", prog(n + 1));
        else
            PlantedKeys::Str(kClasses + L"\\" + prog(n) + L"\\CLSID", L"", Guid(1));
    }
    const int reported = CRegStructValidators::kMaxReferenceDepth; // the ProgIds within reach of the class
    std::set<Found> found =
        RepairAndFollowUp({REGPROBLEM_FILE_ASSOC, REGPROBLEM_INVALID_CLASS_KEY}, 1 + reported);
    std::set<Found> expected;
    for (int n = 0; n <= kLast - reported; ++n)
        expected.emplace(REGPROBLEM_FILE_ASSOC, ToUpper(L"HKEY_CURRENT_USER\\" + kClasses + L"\\" + prog(n)), L"",
                         0x01000031u);
    EXPECT_EQ(found, expected);
}

TEST_F(FollowUp, IgnoredEntriesStayIgnored)
{
    planted.Own(kApps);
    PlantedKeys::Str(kApps, L"", L"Follow-up application");
    PlantedKeys::Str(kApps + L"\\Emptied\\.Current", L"", kMissing);
    const std::wstring emptied = UserHive() + L"\\" + kApps + L"\\Emptied";
    std::set<Found> found = RepairAndFollowUp({REGPROBLEM_EMPTY_KEY, REGPROBLEM_SOUND_APP_EVENT}, 1, [&] {
        AddToIgnoreList(REGPROBLEM_EMPTY_KEY, ExclusionEntryText(emptied, L"", L""));
    });
    EXPECT_TRUE(found.empty());
}

TEST_F(FollowUp, NoFollowUpBeforeARepair)
{
    Scan({REGPROBLEM_EMPTY_KEY});
    EXPECT_EQ(CreateFollowUpScan(0, CreateLogBatch(nullptr, L"Follow-up")), nullptr);
}
