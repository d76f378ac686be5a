/*
 * Creates one page object for each MainPage slot and binds the registry scan page's operations
 * into ScanPageCalls, then maps the page numbers used at start-up and in requests onto those
 * slots.
 */
#include "ui/MainPageTable.h"
#include "app/AppCommandLine.h"
#include "ui/BackupRestorePage.h"
#include "ui/OverViewPage.h"
#include "ui/RegOptionsPage.h"
#include "ui/RegScanButtonsPage.h"
#include "ui/SettingsButtonsPage.h"
#include "ui/StatisticsPage.h"
#include "ui/UtilitiesPage.h"

CMainPageTable MakeMainPages()
{
    CMainPageTable table;
    // Indexing by the enum's value keeps each page in the slot of its MainPage.
    auto set = [&](MainPage page, std::unique_ptr<CBaseTabPage> made) {
        table.pages[static_cast<size_t>(page)] = std::move(made);
    };
    set(MainPage::Overview, std::make_unique<COverViewPage>());
    set(MainPage::Statistics, std::make_unique<CStatisticsPage>());
    set(MainPage::Restore, std::make_unique<CBackupRestorePage>());
    set(MainPage::Utilities, std::make_unique<CUtilitiesPage>());
    auto scan = std::make_unique<CRegScanButtonsPage>();
    // Taken before the unique_ptr moves into the table; the move does not relocate the page, so
    // the four lambdas stay valid while the table holds it.
    CRegScanButtonsPage* scanPage = scan.get();
    table.scan = {[scanPage] { scanPage->OptionsPage().Start(); }, [scanPage] { scanPage->StartDefaultScan(); },
                  [scanPage] { scanPage->SaveCategorySelection(); }, [scanPage] { scanPage->StopScan(); }};
    set(MainPage::RegistryScan, std::move(scan));
    set(MainPage::Settings, std::make_unique<CSettingsButtonsPage>());
    return table;
}

// Statistics has no number here, so it and any unknown number give nothing.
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
