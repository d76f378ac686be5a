#pragma once
// What the settings window tests share: a program of their own (name, folder
// with language files, settings brand) whose settings and tasks are removed
// before and after each test, a stand-in main window that records what the
// pages ask of it, message boxes answered by the test, and the driving of a
// modal dialog from inside its loop.
#include "SettingsTestIds.h"
#include "uicommon/LayoutCheck.h"
#include "uicommon/UiHarness.h"
#include "ui/BaseTabPage.h"
#include "ui/MainWindow.h"
#include "ui/SettingsMessageBox.h"
#include "app/TaskScheduler.h"
#include "common/Scratch.h"
#include "config/Installation.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

class RecordingMainWindow : public IMainWindow {
public:
    HWND window = nullptr;
    std::vector<int> pagesShown;
    int overviewRefreshes = 0;
    bool busy = false;

    HWND Handle() const noexcept override { return window; }
    void ShowPage(int page) override { pagesShown.push_back(page); }
    void ShowStatisticsPage() override {}
    void SetBusy(bool value) override { busy = value; }
    bool IsBusy() const noexcept override { return busy; }
    void RefreshOverview() override { ++overviewRefreshes; }
    void StartDefaultScan() override {}
};

struct AskedBox {
    std::wstring text;
    UINT type;
};

class SettingsWindowTest : public ::testing::Test {
protected:
    SettingsWindowTest();
    ~SettingsWindowTest() override;

    // Creates the page in the host window and shows it.
    void ShowPage(CBaseTabPage& page);
    // A language file in the program's "Languages" folder.
    void AddLanguage(const std::wstring& code, const std::wstring& nativeName, const std::wstring& englishName);
    // Removes the program's settings keys and tasks.
    void CleanUp();
    bool TaskExists(const std::wstring& name) const { return CTaskScheduler().GetTask(name).has_value(); }

    ScratchDir folder{L"settings-ui"};
    CInstallation savedInstallation;
    RecordingMainWindow mainWindow;
    uitest::TestDialog host{IDD_SETTINGS_HOST, L"pgSettings"};
    HWND hostWindow = nullptr;
    std::vector<AskedBox> boxes;
    int boxAnswer = IDYES;
    std::vector<UINT> hostMessages; // WM_CLOSE reaching the stand-in's window
    ScopedSettingsMessageBox answeredBoxes{[this](HWND, const std::wstring& text, UINT type) {
        boxes.push_back({text, type});
        return boxAnswer;
    }};
};

// Shows a modal dialog through `open` and, once it is up, runs `drive` on it
// from inside its message loop (the dialog found by one of its controls).
void DriveModal(int controlId, const std::function<void()>& open, const std::function<void(HWND)>& drive);

// A task scheduler write table whose calls fail with kInjectedFailure.
inline constexpr HRESULT kInjectedFailure = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
class ScopedFailingTaskWrites {
public:
    ScopedFailingTaskWrites(bool failSave, bool failDelete);
    ~ScopedFailingTaskWrites();
    ScopedFailingTaskWrites(const ScopedFailingTaskWrites&) = delete;
    ScopedFailingTaskWrites& operator=(const ScopedFailingTaskWrites&) = delete;

private:
    TaskSchedulerWrites m_previous;
};
