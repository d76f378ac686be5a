/*
 * Builds a page that shows only a background, a logo and a header, picking the main-page or
 * subpage dialog template from the size and looking up the header text by its language key.
 */
#include "ui/HeaderOnlyPage.h"
#include "config/LocalizationKelvane.h"
#include "dialogs/MainWindowIds.h"

CHeaderOnlyPage::CHeaderOnlyPage(std::wstring pageName, std::wstring_view headerKey, std::wstring backgroundImageName,
                                 std::wstring logoImageName, Size size)
    : CMainTabWithHeaderIcon(size == Size::MainPage ? IDD_HEADER_ONLY_PAGE : IDD_HEADER_ONLY_SUBPAGE,
                             std::move(pageName), std::move(backgroundImageName), std::move(logoImageName))
{
    SetHeaderText(GetText(headerKey));
}
