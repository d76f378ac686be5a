#pragma once
// The splash window: shown modeless while the program starts, closed when
// the main window has finished its initialisation.
#include "ui/BaseDlg.h"
#include "ui/Label.h"

class CSplashScreenDlg : public CBaseDlg {
public:
    CSplashScreenDlg();

protected:
    bool OnInit() override;

private:
    CLabel m_copyright;
};

// Shows the process's splash window (one at most); null when it cannot be made.
HWND ShowSplashScreen();
// Destroys and frees it; nothing when none is open.
void CloseSplashScreen();
// The splash window open now, or null.
HWND SplashScreenWindow() noexcept;
