/*
 * Builds and runs the main window as a modal dialog whose template follows the application's
 * layout, registered under kMainWindowClass as a copy of the system dialog class. Messages posted
 * by other processes go through IsAcceptedInstanceRequest before they can switch the page, start a
 * scan or remove the splash. A scan starts in one of two ways: on the first show, when the
 * application asked for one at start, or from a one-shot timer set by a start-scan request.
 * InstallMainFrameHooks puts the sequence register, construct, run into the start-up table's
 * main-window step.
 */
#include "ui/MainFrame.h"
#include "app/InstanceProtocol.h"
#include "config/Installation.h"
#include "base/Text.h"
#include "base/LoggingExceptions.h"
#include "resource_ids.h"

// Only 1 and 2 have their own templates; any other value, 0 or something like 7, gets the layout-0
// template.
int MainWindowTemplate(int layout)
{
    switch (layout) {
    case 1:
        return IDD_MAIN_WINDOW_LAYOUT1;
    case 2:
        return IDD_MAIN_WINDOW_LAYOUT2;
    default:
        return IDD_MAIN_WINDOW_LAYOUT0;
    }
}

CMainFrame::CMainFrame(CRegistryCleanerApp& app)
    : CBaseDlg(MainWindowTemplate(app.Layout), nullptr, L"dlgMainWindow", L"IMG_BKGND_MAIN_APP"), m_app(app)
{
}

void CMainFrame::RegisterWindowClass()
{
    // An existing class in this module means an earlier call registered it, so a second frame does
    // not fail with a duplicate class.
    WNDCLASSEXW existing{sizeof existing};
    if (::GetClassInfoExW(::GetModuleHandleW(nullptr), kMainWindowClass, &existing))
        return;
    WNDCLASSEXW dialogClass{sizeof dialogClass};
    // A null instance reads the system dialog class, so the copy keeps the dialog window
    // procedure; only its instance and name are changed below.
    if (!::GetClassInfoExW(nullptr, L"#32770", &dialogClass))
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32, L"The dialog class could not be read");
    dialogClass.hInstance = ::GetModuleHandleW(nullptr);
    dialogClass.lpszClassName = kMainWindowClass;
    if (!::RegisterClassExW(&dialogClass))
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32, L"The main window class could not be registered");
}

void CMainFrame::Run()
{
    // The batch is made before DoModal because handlers run inside the modal loop log to it.
    m_batch = CreateLogBatch(nullptr, L"Main window");
    // -1 means the dialog could not be created; any other value is the code passed to End.
    if (DoModal() == -1)
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32, L"The main window could not be shown");
}

bool CMainFrame::OnInit()
{
    ::SetWindowTextW(m_hwnd, Installation().ProgramName.c_str());
    m_page = kPageOverview;
    return true;
}

bool CMainFrame::OnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result)
{
    result = 0;
    switch (message) {
    case WM_SHOWWINDOW:
        // A non-zero wParam means the window is being shown; m_shown limits the posted notice to
        // the first show.
        if (wParam && !m_shown) {
            m_shown = true;
            // After the show itself, so that the window is up when a scan starts.
            ::PostMessageW(m_hwnd, UM_MAIN_WINDOW_SHOWN, 0, 0);
        }
        // Returning false leaves WM_SHOWWINDOW to the default handling.
        return false;
    case UM_MAIN_WINDOW_SHOWN:
        OnFirstShow();
        return true;
    case UM_START_SCAN:
    case UM_SPLASH_DONE:
    case UM_SHOW_PAGE:
    case UM_CHECK_UPDATES:
        OnInstanceRequest(message, wParam);
        return true;
    case WM_TIMER:
        // Other timers are left alone; this one is killed first so the scan starts once and not
        // every kStartScanTimerMs.
        if (wParam != kStartScanTimerId)
            return false;
        ::KillTimer(m_hwnd, kStartScanTimerId);
        StartScan();
        return true;
    case WM_CLOSE:
        // Returning true swallows the close, so only OnClose decides whether the dialog ends.
        OnClose();
        return true;
    default:
        return false;
    }
}

void CMainFrame::OnFirstShow()
{
    // OnInit has already selected the overview, so only another page needs ShowPage.
    if (m_app.StartPage != kPageOverview)
        ShowPage(m_app.StartPage);
    if (m_app.StartScanRequested) {
        LogInfo(m_batch.get(), L"Scan requested at start");
        StartScan();
    }
}

void CMainFrame::OnInstanceRequest(UINT message, WPARAM wParam)
{
    // Any process can post these: take only what the protocol defines.
    if (!IsAcceptedInstanceRequest(message, wParam)) {
        LogInfo(m_batch.get(), FormatText(L"Refused request %u with wParam %llu", message,
                                          static_cast<unsigned long long>(wParam)));
        return;
    }
    switch (message) {
    case UM_START_SCAN:
        LogInfo(m_batch.get(), L"Request: start scan");
        m_app.StartScanRequested = true;
        ::SetTimer(m_hwnd, kStartScanTimerId, kStartScanTimerMs, nullptr);
        break;
    case UM_SPLASH_DONE:
        LogInfo(m_batch.get(), L"Request: splash done");
        ::ShowWindow(m_hwnd, SW_SHOWNORMAL);
        if (m_app.Splash) {
            ::DestroyWindow(m_app.Splash);
            // Clearing the handle keeps a repeated splash-done request from destroying the window
            // twice.
            m_app.Splash = nullptr;
        }
        break;
    case UM_SHOW_PAGE:
        LogInfo(m_batch.get(), FormatText(L"Request: show page %u", static_cast<unsigned>(wParam)));
        ShowPage(static_cast<int>(wParam));
        break;
    case UM_CHECK_UPDATES:
        LogInfo(m_batch.get(), L"Request: check updates");
        break;
    }
}

void CMainFrame::ShowPage(int page)
{
    // Numbers rejected by IsStartPageNumber leave the current page unchanged.
    if (IsStartPageNumber(page))
        m_page = page;
}

void CMainFrame::StartScan()
{
    LogInfo(m_batch.get(), L"Starting a scan");
    m_app.RequestScanStart();
}

void CMainFrame::OnClose()
{
    // While m_busy is set the close request is dropped and the window stays open.
    if (m_busy)
        return;
    LogInfo(m_batch.get(), L"Closing the main window");
    End(IDOK);
}

void InstallMainFrameHooks(CStartupHookTable& hooks)
{
    // The frame lives on the stack of the hook and is destroyed when Run returns after the window
    // closes.
    hooks.Set(StartupStep::MainWindow, [](CRegistryCleanerApp& app, std::wstring_view) {
        CMainFrame::RegisterWindowClass();
        CMainFrame frame(app);
        frame.Run();
    });
}
