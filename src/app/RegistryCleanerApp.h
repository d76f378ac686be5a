#pragma once
// The application object of Kelvane.exe: the start-up routine that decides
// whether a run is a one-shot command, a request to a running instance, an
// update-only run or an interactive run, runs the main window through the
// start-up hooks, and tears everything down in order.
#include "app/AppCommandLine.h"
#include "app/Elevation.h"
#include "app/EngineStartup.h"
#include "app/InstanceProtocol.h"
#include "app/MTAKeepAlive.h"
#include "app/ProgramTaskOperations.h"
#include "app/StartupHooks.h"
#include "base/GdiplusSession.h"
#include "logs/DebuggingLog.h"
#include <memory>
#include <span>

// Exit codes of the program.
enum AppExitCode : int {
    kAppExitOk = 0,          // normal end, one-shot done, request handed over, elevation declined
    kAppExitCommandLine = 2, // command-line error (after its box)
    kAppExitFailure = 3,     // anything that failed
};

using MessageBoxFunction = std::function<int(const std::wstring& text, const std::wstring& title, UINT type)>;
int ShowMessageBox(const std::wstring& text, const std::wstring& title, UINT type);

// What the application asks of the system, replaceable for tests: Wine is
// always an administrator, never shows an elevation prompt and has no user
// to press a button.
struct AppSeams {
    std::function<bool()> isAdmin = ::IsAdmin;
    Launcher launch = ShellLaunch;
    MessageBoxFunction messageBox = ShowMessageBox;
    std::function<void(DWORD ms)> sleep = [](DWORD ms) { ::Sleep(ms); };
    std::function<HWND(const std::wstring& programFile)> findMainWindow = FindRunningMainWindow;
    // Called with the name of each start-up and tear-down step as it begins.
    std::function<void(std::wstring_view step)> trace;
    // Empty: "Sanquor.cts" beside the program.
    std::wstring installationFile;
};

// ExternalLinks setting (negative: not set) and PartnerID -> the number of
// external link buttons, at most the seven slots the largest layout has.
int ExternalLinkCountFor(int setting, const std::wstring& partnerId);
// ForceNewLayout (kept to the three layouts 0-2), widened until the links fit.
int ChooseLayout(int forceNewLayout, int externalLinkCount);

class CRegistryCleanerApp {
public:
    explicit CRegistryCleanerApp(AppSeams seams = {}, ProgramTaskOperations tasks = {},
                                 CStartupHookTable& hooks = StartupHooks());
    ~CRegistryCleanerApp();
    CRegistryCleanerApp(const CRegistryCleanerApp&) = delete;
    CRegistryCleanerApp& operator=(const CRegistryCleanerApp&) = delete;

    // The whole run: start-up, the main window, tear-down. Returns the exit code.
    int Run(std::span<const std::wstring> args);

    // After a language change: pending ignore-list changes written, the scan
    // log writer stopped, the mutex released, the program started again. The
    // caller closes the main window. False (after a box) when the start failed.
    bool Restart();

    // The scan-start hook, for the main window.
    void RequestScanStart();
    const CStartupHookTable& Hooks() const noexcept { return m_hooks; }

    // Fields the user interface reads.
    bool IsAdmin = false;
    std::wstring LanguageCode;
    int StartPage = kPageOverview;
    bool StartScanRequested = false;
    int ExternalLinkCount = 3;
    int Layout = 0;
    UniqueHandle InstanceMutex;
    HWND Splash = nullptr;
    int PixelsPerInchX = 96;
    int PixelsPerInchY = 96;
    CStartOptions Options;

private:
    int Start(std::span<const std::wstring> args);
    int StartInteractive();
    int RunOneShot();
    int RunTaskOperation(const wchar_t* name, bool available, const std::function<void()>& operation);
    void MaintainSyncTask();
    void DeleteLegacyTask();
    int AskForElevation();
    int StartUpdater();
    std::optional<int> HandOverToRunningInstance();
    void ReadScreenResolution();
    void InitCommonControls();
    bool CallHook(StartupStep step, std::wstring_view argument = {});
    void FinishMainWindow();
    void Teardown();
    void Trace(std::wstring_view step);
    std::wstring Title() const;

    AppSeams m_seams;
    ProgramTaskOperations m_tasks;
    CStartupHookTable& m_hooks;
    CEngineSession m_engine;
    std::unique_ptr<CMTAKeepAlive> m_keepAlive;
    UniqueGdiplus m_gdiplus;
    bool m_brandDataLoaded = false;
    bool m_tornDown = false;
};
