/*
 * Runs one update check on a worker thread and reports it to the main window by a posted message.
 * StartAutomatic reads the AutoUpdates setting and creates a self-deleting thread object that
 * holds the installation's product and version. It then starts that thread. Run enters a
 * multithreaded apartment, calls the static Check, logs any failure and posts
 * UM_UPDATE_CHECK_RESULT with the result code and, when there is one, the newer version text.
 * Check opens a suite instance, asks the binding to check, then keeps the available version only
 * when it is newer.
 */
#include "app/SilentUpdateCheck.h"
#include "app/SuiteCalls.h"
#include "app/UpdateVersion.h"
#include "app/UpdateWorker.h"
#include "base/WindowMessages.h"
#include "config/Installation.h"
#include "config/Settings.h"
#include "logs/DebuggingLog.h"

CSilentUpdateCheck::CSilentUpdateCheck(HWND mainWindow, std::wstring product, std::wstring currentVersion,
                                       const CSuiteBinding& binding)
    : CBaseThread(reinterpret_cast<UINT_PTR>(mainWindow), kDeleteSelf), m_product(std::move(product)),
      m_currentVersion(std::move(currentVersion)), m_binding(binding)
{
}

DWORD CSilentUpdateCheck::Check(const CSuiteBinding& binding, const std::wstring& product,
                                const std::wstring& currentVersion, std::wstring& newerVersion)
{
    // Cleared first so that an early return on failure leaves it empty, which Run reads as no
    // newer version.
    newerVersion.clear();
    CSuiteInstance instance(binding);
    const DWORD result = binding.checkForUpdate(instance.Handle(), product.c_str(), currentVersion.c_str(), L"");
    if (result != 0)
        return result;
    const wchar_t* available = binding.getAvailableVersion(instance.Handle());
    // The service may return no version; only one that IsNewerVersion judges newer than the
    // current one is copied.
    if (available && IsNewerVersion(currentVersion, available))
        newerVersion = available;
    return result;
}

DWORD CSilentUpdateCheck::Run()
{
    // Stays the result when Check throws, so the window still receives a failure code.
    DWORD result = SQ_E_INTERNAL;
    std::wstring newer;
    try {
        CMultithreadedApartment apartment;
        result = Check(m_binding, m_product, m_currentVersion, newer);
        if (result != 0)
            LogFailure(GetRootBatch().get(), L"Automatic update check failed: " + SuiteResultText(result));
    } catch (...) {
        LogCaughtException(GetRootBatch().get(), L"automatic update check");
    }
    HWND window = reinterpret_cast<HWND>(NotifyTarget());
    // When there is no version text, or posting it fails, the same message goes with lParam 0, so
    // the window always gets the result code.
    if (newer.empty() || !PostOwnedText(window, UM_UPDATE_CHECK_RESULT, result, newer))
        ::PostMessageW(window, UM_UPDATE_CHECK_RESULT, result, 0);
    return result;
}

bool CSilentUpdateCheck::StartAutomatic(HWND mainWindow, const CSuiteBinding& binding)
{
    // A value of 0 means the setting is off.
    if (ReadSetting(Setting::AutoUpdates) == 0)
        return false;
    try {
        auto* check = new CSilentUpdateCheck(mainWindow, Installation().UProductID, Installation().Version, binding);
        if (check->Start())
            return true;
        // Start failed, so the object never ran and cannot delete itself; on success the thread
        // owns it.
        delete check;
    } catch (...) {
        LogCaughtException(GetRootBatch().get(), L"starting the automatic update check");
    }
    return false;
}
