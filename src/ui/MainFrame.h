#pragma once
// The main window's frame: the dialog other instances find by its class,
// receiving their requests and starting a requested scan. The pages and the
// skin are built on it.
#include "app/RegistryCleanerApp.h"
#include "ui/BaseDlg.h"

// The template of a layout (0 to 2).
int MainWindowTemplate(int layout);

class CMainFrame : public CBaseDlg {
public:
    explicit CMainFrame(CRegistryCleanerApp& app);

    // Registers kMainWindowClass as a copy of the dialog class (once per
    // process). Throws CErrorCodeException when it cannot.
    static void RegisterWindowClass();

    // Runs the window modally in the application's layout until it closes.
    // Throws CErrorCodeException when it cannot be shown.
    void Run();

    int CurrentPage() const noexcept { return m_page; }

protected:
    bool OnInit() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void OnFirstShow();
    void OnInstanceRequest(UINT message, WPARAM wParam);
    void ShowPage(int page);
    void StartScan();
    void OnClose();

    CRegistryCleanerApp& m_app;
    LogBatchPtr m_batch;
    bool m_shown = false;
    bool m_busy = false;
    int m_page = kPageOverview;
};

// Puts the frame into the table as the main window.
void InstallMainFrameHooks(CStartupHookTable& hooks);
