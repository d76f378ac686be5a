/*
 * Makes a page's window as a hidden child of a skinned dialog, placed at the holder's area, and
 * chooses whether the parent's picture continues under the page.
 */
#include "ui/BaseTabPage.h"
#include "base/LoggingExceptions.h"

CBaseTabPage::CBaseTabPage(int templateId, std::wstring pageName, std::wstring backgroundImageName)
    : CBaseDlg(templateId, nullptr, std::move(pageName), std::move(backgroundImageName))
{
}

void CBaseTabPage::CreatePage(CBaseDlg& parent, const RECT& area, bool backgroundFromParent)
{
    // Set before Create so the choice is in place from the window's first messages on; a call with
    // false clears a parent set earlier.
    BackgroundSource = backgroundFromParent ? &parent : nullptr;
    HWND window = Create(TemplateId(), parent.Handle());
    if (!window)
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32, L"The page " + PageName + L" could not be made");
    ::SetWindowPos(window, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
}
