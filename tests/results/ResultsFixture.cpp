/*
 * Sets up the results-page fixture. SetUp points settings, logs, exclusion lists, the clock,
 * general options and restore-point loading at test-owned values, and installs one CPlantedScanner
 * per category that replays the problems queued in g_planted. It then hosts the real results page
 * in a tab holder inside a test dialog. The helpers run a real scan, switch pages, and drive the
 * page's list with mouse messages aimed at rectangles the list itself reports. TearDown undoes the
 * hooks, clearing the page's results and waiting for any scan before the scan is released.
 */
#include "ResultsFixture.h"
#include "ResultsTestIds.h"
#include "uicommon/LayoutCheck.h"
#include "dialogs/RegScanResultsPageIds.h"
#include "base/Clock.h"
#include "common/FixedClock.h"
#include "config/Installation.h"
#include "config/Settings.h"
#include "exclusions/ExclusionLists.h"
#include "logs/ScanLog.h"
#include "logs/Statistics.h"
#include "registry/NtRegPath.h"
#include "scan/BaseScanner.h"
#include "scan/NewRegScan.h"
#include "scan/Resolvers.h"
#include "scan/RestorePoint.h"
#include "scan/ScannerTable.h"
#include "ui/GeneralOptions.h"
#include <utility>

namespace results {
namespace {

// Problems each category's scanner will report, indexed by category. They are kept at namespace
// scope because the factories are plain function pointers that carry no fixture. Plant appends to
// it, and SetUp and ClearPlanted empty it.
std::array<std::vector<Planted>, kProblemCategoryCount> g_planted;

// One class per category number, so the category is a template argument and not state. It reports
// g_planted[kCategory] in order, one problem per PerformTest.
template <int kCategory>
class CPlantedScanner : public CBaseRegScanner {
public:
    CPlantedScanner(LogBatchPtr batch, const CWhiteListSifter& whitelist)
        : CBaseRegScanner(std::move(batch), static_cast<REGPROBLEM_TYPE>(kCategory), whitelist)
    {
    }
    // Starting again from the first entry makes every scan report the whole list.
    void OnStartScan() override { m_next = 0; }
    bool NextTest() override { return m_next < g_planted[kCategory].size(); }
    void PerformTest() override
    {
        // NextTest has already checked this index against the list's size.
        const Planted& p = g_planted[kCategory][m_next++];
        std::unique_ptr<IResolver> resolver;
        // With deletesKey the problem is removed as a key; otherwise only the named value is
        // deleted.
        if (p.deletesKey)
            resolver = std::make_unique<CDeleteKeyResolver>(LogBatchRef());
        else
            resolver = std::make_unique<CDeleteValueResolver>(LogBatchRef());
        ReportProblem(std::move(resolver), p.key, p.value, p.data, p.code);
    }
    // The location reported while scanning is always the probe root.
    std::wstring GetCurrentLocation() const override { return kProbeRoot; }

private:
    size_t m_next = 0;
};

// Expands to one factory per category; for example, index 3 yields
// &MakeScanner<CPlantedScanner<3>>, so kFactories[c] is the scanner for category c.
template <size_t... I>
constexpr std::array<ScannerFactory, kProblemCategoryCount> PlantedFactories(std::index_sequence<I...>)
{
    return {&MakeScanner<CPlantedScanner<static_cast<int>(I)>>...};
}
constexpr auto kFactories = PlantedFactories(std::make_index_sequence<kProblemCategoryCount>());

// Settings brand for these tests; SetUp and TearDown both delete the HKLM SOFTWARE tree under it.
constexpr wchar_t kBrand[] = L"KelvaneResultsTest";

} // namespace

void ResultsPageTest::SetUp()
{
    // Clears what an earlier test in the same process left queued, before anything can scan.
    for (auto& list : g_planted)
        list.clear();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kProbeSubKey.c_str());
    // The brand is set before the HKLM tree under it is wiped.
    SetSettingsBrand(kBrand);
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(L"SOFTWARE\\") + kBrand).c_str());
    Installation().DataFolder = dir.Path();
    Installation().ProgramName = L"Kelvane"; // popup titles and |PROGRAM|
    SetScanLogFolder(dir.Path() + L"\\LOGS");
    SetExclusionListFolders(dir.CreateDir(L"program"), dir.Path());
    LoadExclusionLists();
    // Every category's scanner is replaced, so a scan reports only planted problems.
    for (int c = 0; c < kProblemCategoryCount; ++c)
        SetScannerFactory(c, kFactories[c]);
    // A fixed clock keeps scan log and backup names predictable; tests that need the real time set
    // it back to nullptr.
    SetClockForTesting(&FixedClock);
    // The repair options start off. Tests change `options` directly, and the source below reads
    // the map on every query.
    options = {{Setting::AutoRepair.name, false},
               {Setting::RestorePoint.name, false},
               {Setting::CloseAfterRepair.name, false}};
    // A name that is not in the map gives nullopt, not false.
    SetGeneralOptionSource([this](const IntSetting& option) -> std::optional<bool> {
        auto it = options.find(option.name);
        return it == options.end() ? std::nullopt : std::optional<bool>(it->second);
    });
    // No System Restore unless a test says so.
    RestorePointHooks hooks;
    hooks.load = [](UniqueModule&) -> SetRestorePointProc { return nullptr; };
    SetRestorePointHooks(hooks);

    host = std::make_unique<uitest::TestDialog>(IDD_RESULTS_HOST, L"dlgResultsHost", L"IMG_BKGND_MAIN_APP");
    // Only WM_CLOSE is recorded and answered with 0, so a close after repair can be observed while
    // the host window stays up. Returning false leaves every other message to the dialog.
    host->onMessage = [this](UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_CLOSE)
            return false;
        hostMessages.push_back(message);
        result = 0;
        return true;
    };
    // If the dialog cannot be shown, SetUp stops here with page still null, which TearDown checks
    // for.
    ASSERT_NE(host->Show(), nullptr);
    mainWindow.window = host->Handle();
    SetMainWindow(&mainWindow);
    holder = std::make_unique<CTabPageHolder>(*host);
    RECT area{};
    ::GetClientRect(host->Handle(), &area);
    // The page reads the status text and scan serial from `progress`, which ScanAndShow advances.
    page = std::make_unique<CRegScanResultsPage>(progress);
    holder->AddPage(*page, area);
    // Another page of the holder, to leave the results page and come back.
    otherPage = std::make_unique<CBaseTabPage>(IDD_RESULTS_OTHER, L"pgOther");
}

void ResultsPageTest::TearDown()
{
    // The observer captures this fixture, so it goes before anything it could touch.
    CMessageDlg::SetObserver(nullptr);
    // Results are cleared before the scan is waited on and released, so the list holds no pointers
    // into the scan's problems.
    if (page)
        page->ClearResults();
    if (CNewRegScan* scan = CurrentScan())
        scan->Wait();
    ReleaseCurrentScan();
    SetMainWindow(nullptr);
    holder.reset();
    host.reset();
    page.reset();
    CRegScanResultsPage::SetAdminCheck(nullptr);
    SetRestorePointHooks({});
    SetGeneralOptionSource(nullptr);
    SetClockForTesting(nullptr);
    for (int c = 0; c < kProblemCategoryCount; ++c)
        SetScannerFactory(c, nullptr);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kProbeSubKey.c_str());
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(L"SOFTWARE\\") + kBrand).c_str());
    Installation().DataFolder.clear();
    // Reloaded once DataFolder is cleared, so the lists no longer come from this test's scratch
    // folder.
    LoadExclusionLists();
}

void ResultsPageTest::Plant(int category, Planted problem)
{
    // Flags the category and queues the problem for that category's scanner.
    planted[category] = true;
    g_planted[category].push_back(std::move(problem));
}

void ResultsPageTest::ClearPlanted()
{
    for (auto& list : g_planted)
        list.clear();
    planted = {};
}

// Writes the value as REG_SZ under the probe key, creating the key if needed. The size counts the
// terminating null; for example, 14 characters give (14+1)*2 = 30 bytes. The result has code 0 and
// deletesKey false, so only the value is deleted.
Planted ResultsPageTest::PlantValue(int category, const std::wstring& name, const std::wstring& data)
{
    UniqueRegKey key;
    ::RegCreateKeyW(HKEY_CURRENT_USER, kProbeSubKey.c_str(), key.put());
    ::RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    Planted p{kProbeRoot, name, data};
    Plant(category, p);
    return p;
}

bool ResultsPageTest::ProbeValueExists(const std::wstring& name) const
{
    return ValueExists(kProbeRoot, name);
}

// Runs a scan over every category, records its outcome and advances the serial so that the page
// sees a new scan. The page is then switched away and back, and the helper waits until all
// kProblemCategoryCount categories are built before pumping messages so the page can paint.
void ResultsPageTest::ScanAndShow()
{
    ScanSelection selection;
    selection.fill(true);
    // As the scanning page does before it makes a new scan.
    page->ClearResults();
    CNewRegScan* scan = CreateScan(0, selection, CreateLogBatch(nullptr, L"Registry Scan"));
    ASSERT_NE(scan, nullptr);
    scan->Start();
    scan->Wait();
    RecordScanDone(scan->GetScanOutcome());
    ++progress.serial;
    // The scanning page was on screen meanwhile.
    if (holder->CurrentPage() == page.get())
        ShowOther();
    holder->ShowPage(*page);
    ASSERT_TRUE(uitest::WaitUntil([&] { return page->Categories().size() == kProblemCategoryCount; }));
    uitest::Pump(50);
}

void ResultsPageTest::ShowOther()
{
    // The other page is added to the holder on first use; once it has a window it is already
    // there.
    if (!otherPage->Handle()) {
        RECT area{};
        ::GetClientRect(host->Handle(), &area);
        holder->AddPage(*otherPage, area);
    }
    holder->ShowPage(*otherPage);
    uitest::Pump(20);
}

void ResultsPageTest::ShowAgain()
{
    ShowOther();
    holder->ShowPage(*page);
    uitest::Pump(50);
}

void ResultsPageTest::PressRepairNow()
{
    uitest::Click(PageItem(IDC_RESULTS_REPAIRNOW));
    WaitUntilIdle();
}

bool ResultsPageTest::WaitUntilIdle(DWORD timeoutMs)
{
    // True once the page reports no repair in progress, false if timeoutMs runs out first.
    return uitest::WaitUntil([&] { return !page->Repairing(); }, timeoutMs);
}

std::vector<std::wstring> ResultsPageTest::RowTexts() const
{
    std::vector<std::wstring> texts;
    const CHTMLListRows& rows = page->List().Rows();
    for (int i = 0; i < rows.Count(); ++i) {
        const HTMLLIST_ITEM& item = rows.Item(i);
        texts.push_back(item.Type == HTMLLIST_ITEM::Group ? L"[" + item.Text + L"]" : item.Text);
    }
    return texts;
}

// Matches by the row's data pointer; gives -1 when the problem is not listed, for example after it
// was ignored.
int ResultsPageTest::RowOf(const CNewRegProblem* problem) const
{
    const CHTMLListRows& rows = page->List().Rows();
    for (int i = 0; i < rows.Count(); ++i)
        if (rows.Item(i).Data == problem)
            return i;
    return -1;
}

// Only group rows carry group data, so the null check skips problem rows.
int ResultsPageTest::GroupRow(int category) const
{
    const CHTMLListRows& rows = page->List().Rows();
    for (int i = 0; i < rows.Count(); ++i)
        if (const auto* group = static_cast<const CScanCategory*>(rows.Item(i).GroupData()))
            if (group->Category() == category)
                return i;
    return -1;
}

// Group rows give no problem data, so only problems are collected, in list order.
std::vector<CNewRegProblem*> ResultsPageTest::ListedProblems() const
{
    std::vector<CNewRegProblem*> problems;
    const CHTMLListRows& rows = page->List().Rows();
    for (int i = 0; i < rows.Count(); ++i)
        if (CNewRegProblem* problem = rows.Item(i).ProblemData())
            problems.push_back(problem);
    return problems;
}

namespace {

// The messages are sent rather than posted, so the list handles both before the pump; MK_LBUTTON
// marks the button as held on the down message.
void SendClick(HWND list, POINT pt)
{
    ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    ::SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    uitest::Pump();
}

POINT Centre(const RECT& r)
{
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

} // namespace

// A group that is already open is left alone, because a click on its box would close it again.
// Scrolling its top into view first makes RowRect a visible rectangle to click.
void ResultsPageTest::Expand(int groupRow)
{
    CHTMLListCtrl& list = page->List();
    if (list.Rows().Item(groupRow).Expanded)
        return;
    list.SetScrollPos(list.Rows().TopOf(groupRow));
    SendClick(list.Hwnd(), Centre(list.ExpandBox(list.RowRect(groupRow))));
}

// The row's group is opened first so the row can be reached; a row with no group (-1) skips this.
void ResultsPageTest::ClickCheck(int row)
{
    CHTMLListCtrl& list = page->List();
    const int group = list.Rows().GroupOf(row);
    if (group != -1)
        Expand(group);
    list.SetScrollPos(list.Rows().TopOf(row));
    SendClick(list.Hwnd(), Centre(list.CheckBox(list.RowRect(row))));
}

// Same steps as ClickCheck, aimed at the row's Ignore link area.
void ResultsPageTest::ClickIgnore(int row)
{
    CHTMLListCtrl& list = page->List();
    const int group = list.Rows().GroupOf(row);
    if (group != -1)
        Expand(group);
    list.SetScrollPos(list.Rows().TopOf(row));
    SendClick(list.Hwnd(), Centre(list.LinkArea(list.RowRect(row))));
}

// Checks the page's layout, then compares the host's whole client area with the stored
// results/pgResults image for `state`.
void ResultsPageTest::Shot(const wchar_t* state)
{
    uitest::ExpectSoundLayout(page->Handle());
    uitest::ExpectShot(uitest::CaptureClient(host->Handle()), L"results", L"pgResults", state);
}

// Records each popup as it opens, with shownAt for timing checks. With an answer of 0 the popup is
// not ended here, which lets a timed popup run out.
void ResultsPageTest::AnswerPopups(INT_PTR answer)
{
    CMessageDlg::SetObserver([this, answer](CMessageDlg& popup) {
        PopupRecord record;
        record.message = popup.Record().message;
        record.timed = popup.Record().timeoutMs > 0;
        record.firstButtonShown = uitest::IsVisible(::GetDlgItem(popup.Handle(), IDOK));
        record.secondButtonShown = uitest::IsVisible(::GetDlgItem(popup.Handle(), IDCANCEL));
        record.shownAt = ::GetTickCount();
        popups.push_back(record);
        if (answer != 0)
            popup.End(answer);
    });
}

} // namespace results
