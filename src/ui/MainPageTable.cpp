#include "ui/MainPageTable.h"
#include "app/AppCommandLine.h"
#include "ui/HeaderOnlyPage.h"
#include "ui/SettingsButtonsPage.h"

CMainPageTable MakeMainPages()
{
    CMainPageTable table;
    auto set = [&](MainPage page, std::unique_ptr<CBaseTabPage> made) {
        table.pages[static_cast<size_t>(page)] = std::move(made);
    };
    set(MainPage::Overview, std::make_unique<CHeaderOnlyPage>(L"pgOverView", L"OV_HEAD", L"IMG_BKGND_OVERVIEW"));
    set(MainPage::Statistics, std::make_unique<CHeaderOnlyPage>(L"pgStatistics", L"ST_HEAD", L"IMG_BKGND_STATS"));
    set(MainPage::Restore, std::make_unique<CHeaderOnlyPage>(L"pgBackupRestore", L"RESTORE_HEAD",
                                                             L"IMG_BKGND_BACKUPRESTORE", L"IMG_LOGO_RESTORE"));
    set(MainPage::Utilities, std::make_unique<CHeaderOnlyPage>(L"pgUtilities", L"NAV_UTILITIES"));
    set(MainPage::RegistryScan, std::make_unique<CHeaderOnlyPage>(L"pgScan", L"RS_HEAD", L"IMG_BKGND_SCANOPTS",
                                                                  L"IMG_LOGO_SCANOPTS"));
    set(MainPage::Settings, std::make_unique<CSettingsButtonsPage>());
    return table;
}

std::optional<MainPage> MainPageForNumber(long long page)
{
    switch (page) {
    case kPageOverview:
        return MainPage::Overview;
    case kPageRegistryScan:
        return MainPage::RegistryScan;
    case kPageRestore:
        return MainPage::Restore;
    case kPageSettings:
        return MainPage::Settings;
    case kPageUtilities:
        return MainPage::Utilities;
    default:
        return std::nullopt;
    }
}
