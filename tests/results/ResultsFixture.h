#pragma once
// The results page in a test window: scanners of the test's own in every
// category report planted problems, a stand-in main window records what the
// page asks of it, and the scan runs for real in the test's prefix (real
// backups, logs, statistics and ignore list under a scratch folder).
#include "uicommon/UiHarness.h"
#include "scan/NewRegProblem.h"
#include "ui/MainWindow.h"
#include "ui/MessageDlg.h"
#include "ui/RegScanResultsPage.h"
#include "ui/ScanProgressSource.h"
#include "ui/TabPageHolder.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace results {

// Where planted registry entries live (the product's name must not be in
// the path: the built-in exclusions keep it out of every scan).
inline const std::wstring kProbeSubKey = L"Software\\ResultsProbe";
inline const std::wstring kProbeRoot = L"HKEY_CURRENT_USER\\Software\\ResultsProbe";

// A problem a test scanner reports: a value of the probe key (removed by
// deleting the value) or, with deletesKey, a key (removed with its tree).
struct Planted {
    std::wstring key;
    std::wstring value;
    std::wstring data;
    REGPROBLEM_TYPE_NEW code = 0;
    bool deletesKey = false;
};

class StandInMainWindow : public IMainWindow {
public:
    HWND window = nullptr;
    bool busy = false;
    std::vector<std::wstring> calls;

    HWND Handle() const noexcept override { return window; }
    void ShowPage(int page) override { calls.push_back(L"ShowPage " + std::to_wstring(page)); }
    void ShowStatisticsPage() override { calls.push_back(L"ShowStatisticsPage"); }
    void SetBusy(bool value) override
    {
        busy = value;
        calls.push_back(value ? L"SetBusy(true)" : L"SetBusy(false)");
    }
    bool IsBusy() const noexcept override { return busy; }
    void RefreshOverview() override { calls.push_back(L"RefreshOverview"); }
    void StartDefaultScan() override { calls.push_back(L"StartDefaultScan"); }
};

class StandInProgress : public IScanProgressSource {
public:
    std::wstring status = L"Scan completed";
    unsigned serial = 0;
    std::wstring ScanStatusText() const override { return status; }
    unsigned ScanSerial() const noexcept override { return serial; }
};

// What popups came up, and how each was answered.
struct PopupRecord {
    std::wstring message;
    bool timed = false;
    bool firstButtonShown = false;
    bool secondButtonShown = false;
    DWORD shownAt = 0;
};

class ResultsPageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Plants problems of a category (and, for values and keys under the
    // probe key, the registry entries they name).
    void Plant(int category, Planted problem);
    void ClearPlanted();
    // A value of the probe key that a scanner reports as a problem.
    Planted PlantValue(int category, const std::wstring& name, const std::wstring& data = L"C:\\gone\\x.dll");
    bool ProbeValueExists(const std::wstring& name) const;

    // Scans the planted categories (as the scanning page does), then shows
    // the page for the new scan and waits until it is loaded.
    void ScanAndShow();
    // Shows another page of the holder (the scanning page's place).
    void ShowOther();
    // Shows the page again (after another page) without a new scan.
    void ShowAgain();
    // Repair Now as the button does it; waits until the page is idle again.
    void PressRepairNow();
    bool WaitUntilIdle(DWORD timeoutMs = 20000);

    // Texts of the list's rows, in order; groups as "[name]".
    std::vector<std::wstring> RowTexts() const;
    int RowOf(const CNewRegProblem* problem) const;
    int GroupRow(int category) const;
    std::vector<CNewRegProblem*> ListedProblems() const;
    // Clicks a row's check box or its Ignore link, as the mouse does.
    void ClickCheck(int row);
    void ClickIgnore(int row);
    void Expand(int groupRow);

    HWND PageItem(int id) const { return ::GetDlgItem(page->Handle(), id); }
    std::wstring PageText(int id) const { return uitest::Text(PageItem(id)); }
    void Shot(const wchar_t* state);

    // Answers every popup with `answer` (IDOK, IDCANCEL, or 0 to let a timed
    // popup run out); each is recorded in `popups`.
    void AnswerPopups(INT_PTR answer);

    ScratchDir dir{L"ResultsPage"};
    StandInMainWindow mainWindow;
    StandInProgress progress;
    std::map<std::wstring, bool> options; // live general options by value name
    std::vector<PopupRecord> popups;
    std::unique_ptr<uitest::TestDialog> host;
    std::unique_ptr<CTabPageHolder> holder;
    std::unique_ptr<CRegScanResultsPage> page;
    std::unique_ptr<CBaseTabPage> otherPage;
    std::vector<UINT> hostMessages; // WM_CLOSE reaching the stand-in window
    std::array<bool, kProblemCategoryCount> planted{};
};

} // namespace results
