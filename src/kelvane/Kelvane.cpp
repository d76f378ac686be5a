// Kelvane.exe: the registry cleaner with its window.
#include "app/BrandStartup.h"
#include "app/ProgramTasks.h"
#include "app/RegistryCleanerApp.h"
#include "base/Unique.h"
#include "ui/MainFrame.h"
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

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    try {
        InstallBrandHooks(StartupHooks());
        InstallMainFrameHooks(StartupHooks());
        CRegistryCleanerApp app(AppSeams{}, SchedulerTaskOperations());
        return app.Run(ProgramArguments());
    } catch (...) {
        return kAppExitFailure;
    }
}
