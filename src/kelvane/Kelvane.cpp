// Kelvane.exe: the registry cleaner with its window.
#include "app/BrandPages.h"
#include "app/BrandStartup.h"
#include "app/ProgramTasks.h"
#include "app/RegistryCleanerApp.h"
#include "app/SuiteBinding.h"
#include "base/Unique.h"
#include "ui/GeneralSettingsPage.h"
#include "ui/RegistryCleanerDlg.h"
#include "ui/UpdatesDlg.h"
#include <shellapi.h>
#include <vector>

namespace {

std::vector<std::wstring> ProgramArguments()
{
    int count = 0;
    UniqueLocal argv(::CommandLineToArgvW(::GetCommandLineW(), &count));
    if (!argv)
        return {};
    auto* args = static_cast<wchar_t**>(argv.get());
    return std::vector<std::wstring>(args + (count > 0 ? 1 : 0), args + count);
}

// The one-shots and start-up steps that manage scheduled tasks use the
// program's tasks in the Task Scheduler.
ProgramTaskOperations SchedulerTaskOperations()
{
    return ProgramTaskOperations{
        [](bool enabled) { SetStartupTask(enabled); },
        [] { CreateSyncTask(); },
        [](std::wstring_view pattern) { DeleteProgramTasks(pattern); },
        [] { DeleteLegacyTask(); },
        [] { DeleteSyncScheduledValues(); },
    };
}

// The program imports SanquorLight.dll: it does not start without it.
CSuiteBinding LoadTimeSuiteBinding()
{
    return CSuiteBinding{&SQ_createUpdateInstance, &SQ_checkForUpdate,   &SQ_getAvailableVersion,
                         &SQ_downloadUpdate,       &SQ_releaseUpdateInstance, &SQ_syncFile,
                         &SQ_openUrl};
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    try {
        SuiteBinding() = LoadTimeSuiteBinding();
        InstallBrandHooks(StartupHooks());
        InstallSuiteHooks(StartupHooks());
        InstallMainWindowHooks(StartupHooks());
        InstallUpdateDialogHook(StartupHooks());
        CRegistryCleanerApp app(AppSeams{}, SchedulerTaskOperations());
        // The general settings page restarts the program after a language change.
        SetProgramLanguageHooks({[&app] { return app.LanguageCode; }, [&app] { return app.Restart(); }});
        const int result = app.Run(ProgramArguments());
        SetProgramLanguageHooks({});
        return result;
    } catch (...) {
        return kAppExitFailure;
    }
}
