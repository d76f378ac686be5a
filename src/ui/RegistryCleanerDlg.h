#pragma once
// The program's one top-level window: navigation column, header with the
// page's heading and the links, external link slots as the brand wants them,
// and the page area that shows one page of the page table at a time. Other
// instances find it by its class and hand it their requests.
#include "app/RegistryCleanerApp.h"
#include "ui/BaseDlg.h"
#include "ui/HyperLinkButton.h"
#include "ui/Label.h"
#include "ui/MainPageTable.h"
#include "ui/MainWindow.h"
#include "ui/TabPageHolder.h"
#include "ui/TabSelectorBtn.h"
#include "ui/UpdatesDlg.h"
#include "logs/DebuggingLog.h"
#include <array>
#include <functional>
#include <memory>
#include <string>

// The template of a layout (0 to 2).
int MainWindowTemplate(int layout);

// The external link slots (1 to 7): their controls and brand page keys.
struct ExternalLinkSlot {
    int buttonId;
    int linkId;
    const wchar_t* pageKey;
};
extern const std::array<ExternalLinkSlot, 7> kExternalLinkSlots;

// What the window hands to the system or to other windows, replaceable by
// tests; an empty function means the program's own.
struct MainWindowSeams {
    // Opens a brand web page by key (the suite library). False: not opened.
    std::function<bool(std::wstring_view pageKey)> openBrandPage;
    std::function<void(HWND owner, UpdateDialogMode mode)> runUpdateDialog;
    std::function<bool()> isUpdateDialogOpen;
    std::function<int(HWND owner, const std::wstring& text, UINT type)> messageBox;
    std::function<void(HWND owner)> showAbout;
    std::function<CMainPageTable()> makePages;
};

class CRegistryCleanerDlg : public CBaseDlg, public IMainWindow {
public:
    static constexpr size_t kNavigationCount = 5;
    static constexpr size_t kLinkCount = 5;

    explicit CRegistryCleanerDlg(CRegistryCleanerApp& app, MainWindowSeams seams = {});
    ~CRegistryCleanerDlg() override;

    // Registers kMainWindowClass as a copy of the dialog class (once per
    // process). Throws CErrorCodeException when it cannot.
    static void RegisterWindowClass();

    // Runs the window modally in the application's layout until it closes.
    // Throws CErrorCodeException when it cannot be shown.
    void Run();

    // IMainWindow
    HWND Handle() const noexcept override { return m_hwnd; }
    void ShowPage(int page) override;
    void ShowStatisticsPage() override;
    void SetBusy(bool busy) override;
    bool IsBusy() const noexcept override { return m_busy; }
    void RefreshOverview() override;
    void StartDefaultScan() override;

    MainPage CurrentPage() const noexcept { return m_current; }
    CBaseTabPage& Page(MainPage page) const { return m_pages.Page(page); }
    const CTabPageHolder* Holder() const noexcept { return m_holder.get(); }
    // The rectangle (client pixels) in which the shown page's logo is drawn.
    RECT LogoRect() const;

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void PaintBackground(WPARAM flags, BackgroundPaintContext& context) override;
    void OnDpiChanged(UINT dpi) override;

private:
    void InitTexts();
    void InitNavigation();
    void InitLinks();
    void InitExternalLinks();
    void InitSystemMenu();
    void InitIcons();
    void CreatePages();

    void ShowMainPage(MainPage page);
    void RefreshHeader();
    void OnFirstShow();
    void OnInstanceRequest(UINT message, WPARAM wParam);
    void OnStartScanTimer();
    void StartRequestedScan();
    void OnUpdateLink();
    void OpenPage(std::wstring_view pageKey);
    void ShowAbout();
    void OnClose();
    bool PaintMinimised();
    int MessageBox(const std::wstring& text, UINT type);

    CRegistryCleanerApp& m_app;
    MainWindowSeams m_seams;
    LogBatchPtr m_batch;

    std::array<CTabSelectorBtn, kNavigationCount> m_navigation;
    std::array<CHyperLinkButton, kLinkCount> m_links;
    CLabel m_heading, m_version, m_navigationHeading;
    std::array<CXPButton, 7> m_externalButtons;
    std::array<CHyperLinkButton, 7> m_externalLinks;
    CBkgImage m_logo;
    std::wstring m_logoName;
    UniqueIcon m_bigIcon, m_smallIcon;

    CMainPageTable m_pages;
    std::unique_ptr<CTabPageHolder> m_holder;
    MainPage m_current = MainPage::Overview;
    bool m_initialised = false;
    bool m_shown = false;
    bool m_busy = false;
};

// Puts the main window and the splash window into the start-up table.
void InstallMainWindowHooks(CStartupHookTable& hooks);
