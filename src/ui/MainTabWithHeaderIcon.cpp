/*
 * Keeps a page's header text and logo: the text is stored and copied into the header control once
 * the window exists, and the logo is reloaded at each DPI.
 */
#include "ui/MainTabWithHeaderIcon.h"

CMainTabWithHeaderIcon::CMainTabWithHeaderIcon(int templateId, std::wstring pageName, std::wstring backgroundImageName,
                                               std::wstring logoImageName)
    : CBaseTabPage(templateId, std::move(pageName), std::move(backgroundImageName)), m_logoName(std::move(logoImageName))
{
}

void CMainTabWithHeaderIcon::SetHeaderText(std::wstring text)
{
    m_header = std::move(text);
    // Before the window exists the text is only stored; BeforeInit pushes it later.
    if (m_hwnd) {
        if (HWND header = Item(kHeaderControlId))
            ::SetWindowTextW(header, m_header.c_str());
    }
}

void CMainTabWithHeaderIcon::BeforeInit()
{
    CBaseTabPage::BeforeInit();
    if (!m_header.empty())
        SetHeaderText(m_header);
}

void CMainTabWithHeaderIcon::OnDpiChanged(UINT dpi)
{
    // An empty name or a failed load releases the logo, so Logo() is empty rather than left at the
    // old DPI.
    if (m_logoName.empty() || !m_logo.SetImage(m_logoName, dpi))
        m_logo.Release();
}
