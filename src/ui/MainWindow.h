#pragma once
// What the pages ask of the main window. The window registers itself for its
// lifetime (SetMainWindow); window tests register a stand-in, so a page can be
// driven without the whole window around it.
#include "app/AppCommandLine.h" // page numbers: kPageOverview ... kPageUtilities
#include "base/Windows.h"

class IMainWindow {
public:
    virtual ~IMainWindow() = default;

    // The top-level window (owner of message boxes and popups).
    virtual HWND Handle() const noexcept = 0;

    // Selects page 0, 1, 2, 3 or 5; other numbers change nothing.
    virtual void ShowPage(int page) = 0;
    // The statistics page, which has no navigation button.
    virtual void ShowStatisticsPage() = 0;

    // While busy, navigation, lnkStatistics, lnkUpdate, lnkAbout and the scan
    // page's start controls are disabled, and closing shows the locked
    // page's message instead.
    virtual void SetBusy(bool busy) = 0;
    virtual bool IsBusy() const noexcept = 0;

    // The overview's texts after a scan, a repair, a restore or new settings.
    virtual void RefreshOverview() = 0;
    // The overview's scan button: shows the registry scan page and starts
    // the default scan there.
    virtual void StartDefaultScan() = 0;
};

// The registered window; null when there is none.
IMainWindow* MainWindow() noexcept;
// Registers `window` (null unregisters).
void SetMainWindow(IMainWindow* window) noexcept;
