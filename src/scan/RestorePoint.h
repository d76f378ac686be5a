#pragma once
// A system restore point before a repair, through SRCLIENT.DLL loaded on
// demand. The library call and the question asked when it fails are hooks,
// so that tests see what the program asked for.
#include "base/Unique.h"
#include <srrestoreptapi.h>
#include <functional>
#include <string>

using SetRestorePointProc = BOOL(WINAPI*)(PRESTOREPOINTINFOW, PSTATEMGRSTATUS);

struct RestorePointHooks {
    // Loads the library into module and returns its SRSetRestorePointW;
    // nullptr when the library or the export is missing.
    SetRestorePointProc (*load)(UniqueModule& module) = nullptr;
    // The warning with OK and Cancel; true for OK. A caller that cannot ask
    // (the console program) answers here with what it has to say it with.
    std::function<bool(const std::wstring& text, const std::wstring& title)> askContinue;
};
// Installs hooks (members left null use the real ones); returns the previous.
RestorePointHooks SetRestorePointHooks(const RestorePointHooks& hooks);

// True: go on with the repair (with a restore point, or without one because
// the system has no restore points); false: the user declined to go on
// without one. The description is "<program name> Backup".
bool CreateRestorePoint();
