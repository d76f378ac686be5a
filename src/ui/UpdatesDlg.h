#pragma once
// The update dialog's entry point for the main window and the start-up.
#include "base/Windows.h"

enum class UpdateDialogMode {
    Manual,     // lnkUpdate: says so when no newer version exists
    Automatic,  // AutoUpdates at first show: opens only when a newer version exists
    UpdateOnly, // the `update` option: no main window around it
};

// Runs the update check and, as the mode says, the dialog (modal to owner,
// which may be null). Returns when the dialog closed or nothing was to show.
void RunUpdateDialog(HWND owner, UpdateDialogMode mode);
