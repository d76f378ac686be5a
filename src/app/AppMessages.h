#pragma once
// Window messages of the running-instance protocol: another instance (or the
// splash window) posts them to the main window. Other processes rely on the
// numbers, so they never change.
#include "base/Windows.h"

constexpr UINT UM_START_SCAN = 1591;    // start a scan (through the start-scan timer)
constexpr UINT UM_SPLASH_DONE = 1592;   // the splash window is finished
constexpr UINT UM_SHOW_PAGE = 1593;     // show page wParam (StartPage numbering)
constexpr UINT UM_CHECK_UPDATES = 1594; // run the update check

// The main window starts a requested scan from this timer.
constexpr UINT_PTR kStartScanTimerId = 200;
constexpr UINT kStartScanTimerMs = 100;

// The main window posts this to itself when it is first shown, so that its
// start-up work runs once the window is on the screen.
constexpr UINT UM_MAIN_WINDOW_SHOWN = WM_APP + 0x100;
