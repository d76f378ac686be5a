/*
 * Runs one start of the program: Run calls Start, which brings up the platform, COM and the
 * installation description, reads the language and the command line, and then ends in a one-shot
 * task command, an elevation request or StartInteractive. StartInteractive either starts the
 * updater, hands the request to a running instance, or walks the start-up hooks up to the main
 * window. Every system call goes through m_seams and every task operation through m_tasks; each
 * m_tasks function is checked for emptiness before it is called. Teardown runs once, from Run or
 * else the destructor, and releases everything in a fixed order.
 */
#include "app/RegistryCleanerApp.h"
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include "config/Settings.h"
#include "base/Text.h"
#include "base/LoggingExceptions.h"
#include <commctrl.h>
#include <cstdlib>
#include <ctime>

namespace {

constexpr wchar_t kCommandLineErrorTitle[] = L"Command-line argument error";
constexpr int kMaxExternalLinks = 7; // slots of the largest layout
constexpr int kMaxLayout = 2;

void Log(std::wstring_view text)
{
    LogInfo(GetRootBatch().get(), text);
}

} // namespace

int ShowMessageBox(const std::wstring& text, const std::wstring& title, UINT type)
{
    return ::MessageBoxW(nullptr, text.c_str(), title.c_str(), type);
}

// A negative setting means it is not set: partner "5" gets 6 links and every other partner 3.
// Otherwise the setting is capped, so 9 gives 7, 4 stays 4 and 0 gives 0.
int ExternalLinkCountFor(int setting, const std::wstring& partnerId)
{
    if (setting < 0)
        return partnerId == L"5" ? 6 : 3;
    return setting > kMaxExternalLinks ? kMaxExternalLinks : setting;
}

// The requested layout is first clamped to 0-2 and then only ever widened. With forceNewLayout 0
// and 6 links the first test gives 2, and the second test leaves it, since 2 is not below 1. With
// 4 links the result is 1. With forceNewLayout 5 the result is 2.
int ChooseLayout(int forceNewLayout, int externalLinkCount)
{
    int layout = forceNewLayout < 0 ? 0 : forceNewLayout > kMaxLayout ? kMaxLayout : forceNewLayout;
    if (externalLinkCount > 5 && layout < 2)
        layout = 2;
    if (externalLinkCount > 3 && layout < 1)
        layout = 1;
    return layout;
}

CRegistryCleanerApp::CRegistryCleanerApp(AppSeams seams, ProgramTaskOperations tasks, CStartupHookTable& hooks)
    : m_seams(std::move(seams)), m_tasks(std::move(tasks)), m_hooks(hooks)
{
}

CRegistryCleanerApp::~CRegistryCleanerApp()
{
    // Teardown guards itself with m_tornDown, so a Run that already tore down makes this call do
    // nothing.
    Teardown();
}

int CRegistryCleanerApp::Run(std::span<const std::wstring> args)
{
    int code = kAppExitFailure;
    try {
        code = Start(args);
    } catch (...) {
        // The text is taken before logging. The box call has its own catch so a failing box cannot
        // escape Run, and Teardown still follows on every path.
        const std::wstring text = CurrentExceptionText();
        LogCaughtException(GetRootBatch().get(), L"start-up");
        try {
            m_seams.messageBox(text, Title(), MB_OK | MB_ICONERROR);
        } catch (...) {
        }
        code = kAppExitFailure;
    }
    Teardown();
    return code;
}

int CRegistryCleanerApp::Start(std::span<const std::wstring> args)
{
    Trace(L"platform");
    m_engine.BindPlatform();

    Trace(L"admin test");
    IsAdmin = m_seams.isAdmin();

    Trace(L"COM");
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    m_engine.StartCom();
    // Created after StartCom. Teardown resets it before m_engine.Shutdown.
    m_keepAlive = std::make_unique<CMTAKeepAlive>();

    Trace(L"installation");
    try {
        m_engine.LoadInstallationDescription(m_seams.installationFile);
    } catch (const CMessageException& e) {
        // The box uses the fixed product name, not Title. The run ends with exit code 3.
        m_seams.messageBox(e.Message(), std::wstring(kProductName), MB_OK | MB_ICONERROR);
        return kAppExitFailure;
    }

    Trace(L"language code");
    m_engine.ReadLanguage();
    LanguageCode = m_engine.LanguageCode();

    Trace(L"command line");
    try {
        Options = ParseStartOptions(args);
    } catch (const CCommandLineError& e) {
        m_seams.messageBox(e.Message(), kCommandLineErrorTitle, MB_OK | MB_ICONERROR);
        // A parse error ends the run with exit code 2 after its box.
        return kAppExitCommandLine;
    }

    if (Options.oneShot != OneShot::None) {
        Trace(L"one-shot");
        // A one-shot run returns here. It skips the sync task, the delay, the debugging log, the
        // legacy task and the elevation check; only SyncAdd looks at IsAdmin.
        return RunOneShot();
    }

    MaintainSyncTask();

    Trace(L"page and delay");
    StartPage = Options.startPage;
    // Only a positive delay sleeps; the seconds become milliseconds, so 30 sleeps 30000 ms.
    if (Options.delaySeconds && *Options.delaySeconds > 0)
        m_seams.sleep(static_cast<DWORD>(*Options.delaySeconds) * 1000);

    Trace(L"debugging log");
    m_engine.OpenRequestedDebuggingLog();
    for (const std::wstring& warning : m_engine.Warnings())
        Log(warning);

    Trace(L"old tasks and failed list");
    DeleteLegacyTask();
    m_engine.DiscardOldFailedList();

    Trace(L"language file");
    m_engine.LoadLanguageFile();

    Trace(L"elevation check");
    // A run without rights never reaches the window. The answer to the elevation box decides the
    // exit code.
    if (!IsAdmin)
        return AskForElevation();

    return StartInteractive();
}

int CRegistryCleanerApp::StartInteractive()
{
    Trace(L"GDI+");
    m_gdiplus = StartGdiplus();
    ReadScreenResolution();

    if (Options.updater) {
        Trace(L"updater");
        return StartUpdater();
    }

    Trace(L"single instance");
    // A value means another instance holds the mutex, and that value is this run's exit code.
    if (std::optional<int> handedOver = HandOverToRunningInstance())
        return *handedOver;
    // Only the run that goes on to show a window uses up the log request: a
    // second start or a restart must leave it to this one.
    m_engine.ConsumeDebuggingLogRequest();

    // The flag records whether the brand-data hook existed and ran, so Teardown calls the release
    // hook only then.
    m_brandDataLoaded = CallHook(StartupStep::BrandData);

    Trace(L"external links");
    ExternalLinkCount = ExternalLinkCountFor(ReadSetting(Setting::ExternalLinks), Installation().PartnerID);

    if (!Options.update && ReadSetting(Setting::SplashScreen) == 1)
        CallHook(StartupStep::Splash);

    CallHook(StartupStep::BackgroundRequests);

    Trace(L"common controls");
    InitCommonControls();
    StartScanRequested = Options.scan;

    CallHook(StartupStep::ButtonDefaults);

    // An update run ends after its dialog hook. It fails only when that hook is missing, because
    // CallHook does not pass on the hook's own result.
    if (Options.update) {
        if (!CallHook(StartupStep::UpdateDialog))
            return kAppExitFailure;
        return kAppExitOk;
    }

    Trace(L"scan engine");
    m_engine.StartScanEngine();
    // Needs ExternalLinkCount, which is set above.
    Layout = ChooseLayout(ReadSetting(Setting::ForceNewLayout), ExternalLinkCount);
    const bool shown = CallHook(StartupStep::MainWindow);
    // Runs even when the main-window hook is missing; that case returns exit code 3.
    FinishMainWindow();
    return shown ? kAppExitOk : kAppExitFailure;
}

int CRegistryCleanerApp::RunOneShot()
{
    switch (Options.oneShot) {
    case OneShot::Clean:
        return RunTaskOperation(L"clean", bool(m_tasks.deleteProgramTasks), [&] { m_tasks.deleteProgramTasks({}); });
    case OneShot::Install:
        return RunTaskOperation(L"install", bool(m_tasks.setStartupTask), [&] { m_tasks.setStartupTask(true); });
    case OneShot::Uninstall:
        return RunTaskOperation(L"uninstall", bool(m_tasks.setStartupTask), [&] { m_tasks.setStartupTask(false); });
    case OneShot::Faq:
        return CallHook(StartupStep::OpenBrandPage, L"ONLINEHELP") ? kAppExitOk : kAppExitFailure;
    case OneShot::SyncAdd:
        // Creating the task needs rights; without them nothing was done.
        if (!IsAdmin) {
            Log(L"syncadd needs administrative rights; nothing done");
            return kAppExitFailure;
        }
        return RunTaskOperation(L"syncadd", bool(m_tasks.createSyncTask), [&] { m_tasks.createSyncTask(); });
    case OneShot::SyncRemove:
        // Both operations must exist. If deleting the notification tasks throws, the stored values
        // are not deleted.
        return RunTaskOperation(L"syncremove", m_tasks.deleteProgramTasks && m_tasks.deleteSyncScheduledValues, [&] {
            m_tasks.deleteProgramTasks(L"*-Notification");
            m_tasks.deleteSyncScheduledValues();
        });
    case OneShot::None:
        break;
    }
    // Reached only for OneShot::None, which Start never passes here.
    return kAppExitOk;
}

// A missing operation and a thrown exception both give exit code 3; the exception is logged under
// the operation's name.
int CRegistryCleanerApp::RunTaskOperation(const wchar_t* name, bool available, const std::function<void()>& operation)
{
    if (!available) {
        Log(FormatText(L"No task operation for %ls; nothing done", name));
        return kAppExitFailure;
    }
    try {
        operation();
        return kAppExitOk;
    } catch (...) {
        LogCaughtException(GetRootBatch().get(), name);
        return kAppExitFailure;
    }
}

void CRegistryCleanerApp::MaintainSyncTask()
{
    // Runs only as administrator and while SyncScheduled reads 0; any other value skips the whole
    // method.
    if (!IsAdmin || ReadSetting(Setting::SyncScheduled) != 0)
        return;
    Trace(L"sync task");
    if (!m_tasks.createSyncTask) {
        Log(L"No task operation for the sync task; not created");
        return;
    }
    // A failure is tried again at the next start: the value stays 0.
    try {
        m_tasks.createSyncTask();
        // Written only after createSyncTask has returned without throwing.
        WriteSetting(Setting::SyncScheduled, 1);
    } catch (...) {
        LogCaughtException(GetRootBatch().get(), L"CreateSyncTask");
    }
}

void CRegistryCleanerApp::DeleteLegacyTask()
{
    if (!m_tasks.deleteLegacyTask) {
        Log(L"No task operation for the legacy task; not deleted");
        return;
    }
    try {
        m_tasks.deleteLegacyTask();
    } catch (...) {
        LogCaughtException(GetRootBatch().get(), L"DeleteLegacyTask");
    }
}

int CRegistryCleanerApp::AskForElevation()
{
    // Any answer other than OK ends the run normally, as a declined elevation.
    if (m_seams.messageBox(GetText(L"RC_NO_PRIVS"), Title(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return kAppExitOk;
    // The elevated run opens the requested debugging log again: this run
    // must have let go of the file first.
    m_engine.StopDebuggingLog();
    const DWORD error = m_seams.launch(ElevatedRestartRequest(Options.passOn));
    // ERROR_CANCELLED, a cancelled elevation prompt, also counts as a normal end.
    if (error == ERROR_SUCCESS || error == ERROR_CANCELLED)
        return kAppExitOk;
    m_seams.messageBox(SystemErrorText(error, ERRKIND_WIN32), Title(), MB_OK | MB_ICONERROR);
    return kAppExitFailure;
}

int CRegistryCleanerApp::StartUpdater()
{
    // The updater is started only beside a running main window; without one the run still ends
    // with exit code 0.
    if (!m_seams.findMainWindow(ProgramFilePath())) {
        Log(L"Option s: no running main window; the updater is not started");
        return kAppExitOk;
    }
    const DWORD error = m_seams.launch(UpdaterRequest(Installation().ProgramName));
    if (error == ERROR_SUCCESS)
        return kAppExitOk;
    Log32BitError(GetRootBatch().get(), L"UpDates.exe could not be started", error);
    m_seams.messageBox(SystemErrorText(error, ERRKIND_WIN32), Title(), MB_OK | MB_ICONERROR);
    return kAppExitFailure;
}

std::optional<int> CRegistryCleanerApp::HandOverToRunningInstance()
{
    auto mutex = CreateInstanceMutex(InstanceMutexName(Installation().Brand));
    // The first instance keeps the mutex for the rest of the run.
    if (!mutex.existed) {
        InstanceMutex = std::move(mutex.handle);
        return std::nullopt;
    }
    // A later instance lets go of its handle at once; it only passes a request on.
    mutex.handle.reset();
    const std::optional<InstanceRequest> request =
        SelectInstanceRequest(ReadSetting(Setting::UserStartScan) != 0, Options.scan, StartPage, Options.update);
    HWND window = WaitForRunningMainWindow(ProgramFilePath(), m_seams.sleep, m_seams.findMainWindow);
    if (!window) {
        Log(L"Another instance runs but shows no main window");
        // When no window appears, the run fails only if it had a request to pass on.
        return request ? kAppExitFailure : kAppExitOk;
    }
    if (!HandOverRequest(window, request)) {
        Log32BitError(GetRootBatch().get(), L"The request could not be posted", ::GetLastError());
        return kAppExitFailure;
    }
    if (request)
        Log(FormatText(L"Request %u (%u) handed to the running instance", request->message,
                       static_cast<unsigned>(request->wParam)));
    return kAppExitOk;
}

void CRegistryCleanerApp::ReadScreenResolution()
{
    // If GetDC fails, the 96 dpi defaults stay.
    if (HDC screen = ::GetDC(nullptr)) {
        PixelsPerInchX = ::GetDeviceCaps(screen, LOGPIXELSX);
        PixelsPerInchY = ::GetDeviceCaps(screen, LOGPIXELSY);
        ::ReleaseDC(nullptr, screen);
    }
}

void CRegistryCleanerApp::InitCommonControls()
{
    INITCOMMONCONTROLSEX controls{sizeof controls,
                                  ICC_ANIMATE_CLASS | ICC_BAR_CLASSES | ICC_COOL_CLASSES | ICC_DATE_CLASSES |
                                      ICC_HOTKEY_CLASS | ICC_INTERNET_CLASSES | ICC_LINK_CLASS |
                                      ICC_LISTVIEW_CLASSES | ICC_NATIVEFNTCTL_CLASS | ICC_PAGESCROLLER_CLASS |
                                      ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES |
                                      ICC_TREEVIEW_CLASSES | ICC_UPDOWN_CLASS | ICC_USEREX_CLASSES |
                                      ICC_WIN95_CLASSES};
    if (!::InitCommonControlsEx(&controls))
        Log(L"InitCommonControlsEx failed");
}

// Returns true when the hook exists and has been called, whatever the hook did. An exception from
// the hook goes on to the caller.
bool CRegistryCleanerApp::CallHook(StartupStep step, std::wstring_view argument)
{
    Trace(StartupStepName(step));
    const StartupHook& hook = m_hooks.Get(step);
    if (!hook) {
        Log(FormatText(L"No start-up hook for %ls; step skipped", StartupStepName(step)));
        return false;
    }
    hook(*this, argument);
    return true;
}

void CRegistryCleanerApp::RequestScanStart()
{
    CallHook(StartupStep::StartScan);
}

void CRegistryCleanerApp::FinishMainWindow()
{
    Log(L"Main window closed");
    Trace(L"ignore list and scan log");
    Log(L"Writing pending ignore-list changes and stopping the scan log writer");
    m_engine.StopScanEngine();
}

// The scan engine is stopped before the new start, and the mutex is released first, so the new run
// does not find it and hand its start over to this one.
bool CRegistryCleanerApp::Restart()
{
    Log(L"Restarting");
    m_engine.StopScanEngine();
    InstanceMutex.reset();
    const DWORD error = m_seams.launch(PlainRestartRequest());
    if (error == ERROR_SUCCESS)
        return true;
    Log32BitError(GetRootBatch().get(), L"The program could not be started again", error);
    m_seams.messageBox(SystemErrorText(error, ERRKIND_WIN32), Title(), MB_OK | MB_ICONERROR);
    return false;
}

void CRegistryCleanerApp::Teardown()
{
    if (m_tornDown)
        return;
    m_tornDown = true;
    try {
        m_engine.StopScanEngine();
        Trace(L"close debugging log");
        Log(L"Closing the debugging log");
        m_engine.StopDebuggingLog();
        // The flag is cleared before the release hook runs, so the release cannot run twice.
        if (m_brandDataLoaded) {
            m_brandDataLoaded = false;
            if (const StartupHook& release = m_hooks.Get(StartupStep::ReleaseBrandData)) {
                Trace(StartupStepName(StartupStep::ReleaseBrandData));
                release(*this, {});
            }
        }
        Trace(L"GDI+ shutdown");
        // GDI+, the mutex and the keep-alive object go before m_engine.Shutdown, so COM is shut
        // down last.
        m_gdiplus.reset();
        Trace(L"mutex");
        InstanceMutex.reset();
        Trace(L"keep-alive");
        m_keepAlive.reset();
        Trace(L"COM shutdown");
        m_engine.Shutdown();
    } catch (...) {
        // The process ends now; nothing is left to report to.
    }
}

void CRegistryCleanerApp::Trace(std::wstring_view step)
{
    if (m_seams.trace)
        m_seams.trace(step);
}

std::wstring CRegistryCleanerApp::Title() const
{
    const std::wstring& name = Installation().ProgramName;
    // Falls back to the product name when the installation names no program.
    return name.empty() ? std::wstring(kProductName) : name;
}
