#pragma once
// The main window's pages, in the order they are created: overview,
// statistics, restore, utilities, registry scan, settings. Each slot holds
// the page's own class, or a header-only page while that class is not part
// of the build.
#include "ui/BaseTabPage.h"
#include <array>
#include <functional>
#include <memory>
#include <optional>

enum class MainPage { Overview, Statistics, Restore, Utilities, RegistryScan, Settings, Count };
constexpr size_t kMainPageCount = static_cast<size_t>(MainPage::Count);

// What the main window asks of the registry scan page; an empty call is
// one the page in the table does not offer.
struct ScanPageCalls {
    std::function<void()> startFromSelection; // the options page's Start
    std::function<void()> startDefault;       // every category but file/path references
    std::function<void()> saveSelection;      // the options page's boxes to the settings
    std::function<void()> stop;               // a scan left running
};

struct CMainPageTable {
    std::array<std::unique_ptr<CBaseTabPage>, kMainPageCount> pages;
    ScanPageCalls scan;

    CBaseTabPage& Page(MainPage page) const { return *pages[static_cast<size_t>(page)]; }
};

// The program's pages.
CMainPageTable MakeMainPages();

// A page number of the start-up and the instance requests (0, 1, 2, 3, 5)
// to its page; nothing for any other number.
std::optional<MainPage> MainPageForNumber(long long page);
