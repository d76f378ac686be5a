#pragma once
// The about box: program name, version and copyright; OK and Close end it.
#include "ui/BaseDlg.h"
#include "ui/Label.h"
#include "ui/XPButton.h"

class CAboutDlg : public CBaseDlg {
public:
    explicit CAboutDlg(HWND owner);

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;

private:
    CLabel m_program, m_version, m_copyright;
    CXPButton m_ok, m_close;
};
