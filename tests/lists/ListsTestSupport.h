#pragma once
// What the page tests share: a host window with the main window's page area,
// a stand-in for the main window, and the page's view of the shell recorded
// (message boxes answered, programs not started).
#include "ui/BaseTabPage.h"
#include "ui/MainWindow.h"
#include "uicommon/UiHarness.h"
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Records what the pages ask of the main window.
class StandInMainWindow : public IMainWindow {
public:
    explicit StandInMainWindow(HWND handle = nullptr);
    ~StandInMainWindow() override;

    HWND Handle() const noexcept override { return handle; }
    void ShowPage(int page) override { pages.push_back(page); }
    void ShowStatisticsPage() override {}
    void SetBusy(bool value) override
    {
        busyChanges.push_back(value);
        busy = value;
    }
    bool IsBusy() const noexcept override { return busy; }
    void RefreshOverview() override { ++overviewRefreshes; }
    void StartDefaultScan() override {}

    HWND handle;
    bool busy = false;
    std::vector<bool> busyChanges;
    std::vector<int> pages;
    int overviewRefreshes = 0;
};

struct ShownMessage {
    std::wstring text;
    UINT type;
};

struct Launch {
    std::wstring verb;
    std::wstring program;
    std::wstring parameters;
};

// Message boxes are recorded and answered from `answers` (else Yes or OK);
// programs are recorded and reported started unless `launchFails`.
class RecordedShell {
public:
    RecordedShell();
    ~RecordedShell();

    std::vector<ShownMessage> messages;
    std::deque<int> answers;
    std::vector<Launch> launches;
    bool launchFails = false;
    // Called while a message box would be up (tests look at the window then).
    std::function<void(const ShownMessage&)> onMessage;

    std::wstring LastMessage() const { return messages.empty() ? std::wstring() : messages.back().text; }

private:
    std::unique_ptr<class ScopedPageShell> m_scope;
};

// A top-level window of the page area's size with one page in it, shown.
class PageHost {
public:
    PageHost();
    ~PageHost();
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    // Creates the page inside at (0, 0) and shows it.
    void Show(CBaseTabPage& page);
    // Hides the page as a holder does when another is chosen.
    void Hide(CBaseTabPage& page);
    HWND Handle() const { return m_host.Handle(); }

private:
    uitest::TestDialog m_host;
    std::wstring m_programName;
};

// Runs `action` on the first dialog of this thread that has a control
// `probeId`, once it is up (inside the modal loop that shows it). Returns
// false when none came up within the time.
class WhenDialogShows {
public:
    WhenDialogShows(int probeId, std::function<void(HWND)> action);
    ~WhenDialogShows();
    bool Ran() const noexcept { return m_ran; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    int m_probeId;
    std::function<void(HWND)> m_action;
    UINT_PTR m_timer = 0;
    bool m_ran = false;
};

// Text of a cell of a list view.
std::wstring CellText(HWND list, int row, int column);
int RowCount(HWND list);
// Selects exactly the given rows (and focuses the first).
void SelectRows(HWND list, const std::vector<int>& rows);
// Clicks a column header as the user does (a real mouse click).
void ClickHeader(HWND list, int column);
// A real double-click on a row.
void DoubleClickRow(HWND list, int row);
// Checks the layout of a shown page at the run's DPI and saves a picture.
void CheckAndShoot(HWND window, const std::wstring& page, const std::wstring& state);
