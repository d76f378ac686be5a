// Kelvane.exe: the registry cleaner with its window.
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

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    try {
        InstallMainFrameHooks(StartupHooks());
        // The task scheduler's operations are not plugged in yet: the one-shots
        // that need them end with code 3, start-up skips them with a log line.
        CRegistryCleanerApp app(AppSeams{}, ProgramTaskOperations{});
        return app.Run(ProgramArguments());
    } catch (...) {
        return kAppExitFailure;
    }
}
