#pragma once
// The start-up steps that belong to the user interface and to the brand:
// the application object calls them through this table, and the program
// (or a test) fills it, as the scanner table is filled. A step without a
// hook is skipped with one line in the debugging log.
#include <array>
#include <functional>
#include <string_view>
#include <utility>

class CRegistryCleanerApp;

enum class StartupStep {
    BrandData,          // brand data and theme
    Splash,             // the splash window
    BackgroundRequests, // the background request thread
    ButtonDefaults,     // default images and colours of the themed push button
    UpdateDialog,       // option update: the update dialog instead of the main window
    MainWindow,         // the main window, run modally in the chosen layout
    ReleaseBrandData,   // the end of the run: brand data released
    OpenBrandPage,      // a brand web page by its key (option faq: "ONLINEHELP")
    StartScan,          // the main window starts a scan
    Count
};

// The step's name in the debugging log.
const wchar_t* StartupStepName(StartupStep step);

// argument: the page key for OpenBrandPage, empty for the others. A hook
// reports failure by throwing.
using StartupHook = std::function<void(CRegistryCleanerApp& app, std::wstring_view argument)>;

class CStartupHookTable {
public:
    const StartupHook& Get(StartupStep step) const { return m_hooks[static_cast<size_t>(step)]; }
    // Returns the previous hook.
    StartupHook Set(StartupStep step, StartupHook hook);

private:
    std::array<StartupHook, static_cast<size_t>(StartupStep::Count)> m_hooks;
};

// The program's table, filled before the application runs.
CStartupHookTable& StartupHooks();
