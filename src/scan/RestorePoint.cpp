/*
 * Creates a System Restore point before a repair through SRSetRestorePointW, loaded at run time,
 * and asks the user whether to go on when that fails. SetRestorePointHooks can replace the loader
 * and the prompt, and a null hook falls back to the built-in one.
 */
#include "scan/RestorePoint.h"
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include "base/Text.h"
#include "logs/DebuggingLog.h"
#include <cwchar>

namespace {

RestorePointHooks g_hooks;

SetRestorePointProc LoadSystemRestore(UniqueModule& module)
{
    // The module stays loaded only as long as the caller's UniqueModule, which must outlive every
    // call through the returned pointer.
    module.reset(::LoadLibraryW(L"SRCLIENT.DLL"));
    if (!module)
        return nullptr;
    return reinterpret_cast<SetRestorePointProc>(
        reinterpret_cast<void*>(::GetProcAddress(module.get(), "SRSetRestorePointW")));
}

bool AskWithMessageBox(const std::wstring& text, const std::wstring& title)
{
    return ::MessageBoxW(::GetActiveWindow(), text.c_str(), title.c_str(), MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}

} // namespace

RestorePointHooks SetRestorePointHooks(const RestorePointHooks& hooks)
{
    // Returns the hooks in force before the call, so a caller can put them back.
    RestorePointHooks previous = g_hooks;
    g_hooks = hooks;
    return previous;
}

bool CreateRestorePoint()
{
    const std::wstring& applicationName = Installation().ProgramName;
    UniqueModule module;
    SetRestorePointProc setRestorePoint = (g_hooks.load ? g_hooks.load : LoadSystemRestore)(module);
    if (!setRestorePoint)
        return true; // no System Restore on this system: repair without a restore point

    RESTOREPOINTINFOW info{};
    info.dwEventType = BEGIN_SYSTEM_CHANGE;
    info.dwRestorePtType = MODIFY_SETTINGS;
    std::wstring description = applicationName + L" Backup";
    // info is zero-filled, so copying at most MAX_DESC_W - 1 characters leaves the description
    // terminated even when it is cut short.
    std::wcsncpy(info.szDescription, description.c_str(), MAX_DESC_W - 1);
    STATEMGRSTATUS status{};
    BOOL ok = setRestorePoint(&info, &status);
    if (!ok && status.nStatus == ERROR_SUCCESS) {
        // A failure without a reason: the service is not really there.
        LogInfo(GetRootBatch().get(), L"System Restore is not available");
        return true;
    }
    // The restore point is opened and then closed with the sequence number from the first call;
    // the result is true only when both calls succeed.
    if (ok) {
        info.dwEventType = END_SYSTEM_CHANGE;
        info.llSequenceNumber = status.llSequenceNumber;
        STATEMGRSTATUS endStatus{};
        if (setRestorePoint(&info, &endStatus))
            return true;
    }
    // Any other failure asks the user, and OK means the repair goes on without a restore point.
    return (g_hooks.askContinue ? g_hooks.askContinue : AskWithMessageBox)(GetText(L"RESTORE_PT_OFF"),
                                                                          applicationName);
}
