/*
 * Names the start-up steps for the debugging log and keeps one process-wide table with one hook
 * slot for each step, indexed by the step's value.
 */
#include "app/StartupHooks.h"

const wchar_t* StartupStepName(StartupStep step)
{
    switch (step) {
    case StartupStep::BrandData:
        return L"BrandData";
    case StartupStep::Splash:
        return L"Splash";
    case StartupStep::BackgroundRequests:
        return L"BackgroundRequests";
    case StartupStep::ButtonDefaults:
        return L"ButtonDefaults";
    case StartupStep::UpdateDialog:
        return L"UpdateDialog";
    case StartupStep::MainWindow:
        return L"MainWindow";
    case StartupStep::ReleaseBrandData:
        return L"ReleaseBrandData";
    case StartupStep::OpenBrandPage:
        return L"OpenBrandPage";
    case StartupStep::StartScan:
        return L"StartScan";
    // Count is not a step; it and any value outside the enum give "?".
    case StartupStep::Count:
        break;
    }
    return L"?";
}

StartupHook CStartupHookTable::Set(StartupStep step, StartupHook hook)
{
    // Installs the new hook and hands back the old one, so a caller can put it back later.
    return std::exchange(m_hooks[static_cast<size_t>(step)], std::move(hook));
}

CStartupHookTable& StartupHooks()
{
    // Built on the first call; C++11 makes that initialisation thread-safe.
    static CStartupHookTable table;
    return table;
}
