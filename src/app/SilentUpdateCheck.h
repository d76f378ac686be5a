#pragma once
// The automatic update check (general setting AutoUpdates): a worker in the
// multithreaded apartment checks without any window and posts
// UM_UPDATE_CHECK_RESULT to the main window, which shows the update dialog
// only when a newer, non-empty version came. A worker, because the check can
// take as long as the service lets it, and the window must stay responsive.
#include "app/SuiteBinding.h"
#include "base/BaseThread.h"
#include <string>

class CSilentUpdateCheck : public CBaseThread {
public:
    // Deletes itself after the run.
    CSilentUpdateCheck(HWND mainWindow, std::wstring product, std::wstring currentVersion,
                       const CSuiteBinding& binding = SuiteBinding());
    DWORD Run() override;

    // The check itself: the suite result and, when newer, the version.
    static DWORD Check(const CSuiteBinding& binding, const std::wstring& product, const std::wstring& currentVersion,
                       std::wstring& newerVersion);

    // With the general setting AutoUpdates on, starts a check of the
    // installation's product for mainWindow. False when the setting is off
    // or the thread could not be started (logged).
    static bool StartAutomatic(HWND mainWindow, const CSuiteBinding& binding = SuiteBinding());

private:
    std::wstring m_product, m_currentVersion;
    CSuiteBinding m_binding;
};
