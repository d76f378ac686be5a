/*
 * Keeps at most one splash dialog for the process in a function-local pointer. ShowSplashScreen
 * returns the open window when there is one. It stores a new dialog only after its window was
 * created and shown, so a failed creation leaves nothing stored.
 */
#include "ui/SplashScreenDlg.h"
#include "config/LocalizationKelvane.h"
#include "dialogs/SplashScreenDlgIds.h"
#include "logs/DebuggingLog.h"
#include <memory>

namespace {

std::unique_ptr<CSplashScreenDlg>& Splash()
{
    static std::unique_ptr<CSplashScreenDlg> splash;
    return splash;
}

} // namespace

CSplashScreenDlg::CSplashScreenDlg() : CBaseDlg(IDD_SPLASH_SCREEN, nullptr, L"dlgSplashScreen", L"IMG_BKGND_SPLASH") {}

bool CSplashScreenDlg::OnInit()
{
    Bind(m_copyright, IDC_SPLASH_COPYRIGHT, L"lblCopyright");
    m_copyright.SetStyle(true, L"Arial", 80, 0x4B0000, 0xFFFFFF);
    m_copyright.SetText(GetText(L"COPYRIGHTS"));
    return true;
}

HWND ShowSplashScreen()
{
    if (Splash())
        return Splash()->Handle();
    auto splash = std::make_unique<CSplashScreenDlg>();
    HWND window = splash->Create();
    if (!window) {
        LogInfo(GetRootBatch().get(), L"The splash window could not be made");
        return nullptr;
    }
    ::ShowWindow(window, SW_SHOWNORMAL);
    ::UpdateWindow(window);
    Splash() = std::move(splash);
    return window;
}

void CloseSplashScreen()
{
    // Moved out of the slot first, so SplashScreenWindow already reports null while the window
    // closes; the dialog object is freed on return.
    std::unique_ptr<CSplashScreenDlg> splash = std::move(Splash());
    if (splash && splash->Handle())
        splash->End(0);
}

HWND SplashScreenWindow() noexcept
{
    return Splash() ? Splash()->Handle() : nullptr;
}
