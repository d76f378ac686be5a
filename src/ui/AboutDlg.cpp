#include "ui/AboutDlg.h"
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include "dialogs/AboutDlgIds.h"

namespace {
constexpr COLORREF kNavy = 0x4B0000;
constexpr COLORREF kWhite = 0xFFFFFF;
} // namespace

CAboutDlg::CAboutDlg(HWND owner) : CBaseDlg(IDD_ABOUT, owner, L"dlgAbout", L"IMG_BKGND_ABOUT") {}

bool CAboutDlg::OnInit()
{
    ::SetWindowTextW(m_hwnd, GetText(L"ABOUT").c_str());
    Bind(m_program, IDC_ABOUT_PROGRAM, L"lblProgram");
    Bind(m_version, IDC_ABOUT_VERSION, L"lblVersion");
    Bind(m_copyright, IDC_ABOUT_COPYRIGHT, L"lblCopyright");
    Bind(m_ok, IDOK, L"btnOk");
    Bind(m_close, IDC_ABOUT_CLOSE, L"btnClose");
    m_program.SetStyle(true, L"Tahoma", 120, kNavy, kWhite);
    m_version.SetStyle(true, L"Tahoma", 80, kNavy, kWhite);
    m_copyright.SetStyle(true, L"Tahoma", 80, kNavy, kWhite);
    m_program.SetText(Installation().ProgramName);
    m_version.SetText(GetText(L"VERSION"));
    m_copyright.SetText(GetText(L"COPYRIGHTS"));
    m_ok.SetText(GetText(L"OK"));
    m_close.SetText(GetText(L"CLOSE"));
    return true;
}

bool CAboutDlg::OnCommand(int id, int code, HWND)
{
    // Only clicks count; any other notification from the buttons is reported as not handled.
    if (code != BN_CLICKED)
        return false;
    // Escape arrives as IDCANCEL: it closes the box like its buttons.
    if (id == IDOK || id == IDCANCEL || id == IDC_ABOUT_CLOSE) {
        End(id == IDOK ? IDOK : IDCANCEL);
        return true;
    }
    return false;
}
