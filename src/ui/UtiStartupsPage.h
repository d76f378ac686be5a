#pragma once
// The startup manager page: the programs Windows starts at logon with a box
// each (ticked: enabled). Save applies the changed boxes and lists the
// changes that failed; then the list loads again. The list loads on a worker
// in a single-threaded apartment, one load at a time; a result that is no
// longer wanted is dropped, and a page that goes while a load runs leaves
// the result to the worker, which frees it.
#include "ui/Label.h"
#include "ui/ListCtrlStartups.h"
#include "ui/MainTabWithHeaderIcon.h"
#include "ui/StaticIcon.h"
#include "ui/StaticImage.h"
#include "ui/XPButton.h"
#include "app/StartupManager.h"
#include <memory>
#include <vector>

class CSubPageStdTabHolder;

using StartupItems = std::vector<TRefPtr<CStartupManager::Item>>;
// What the page's worker runs to list the entries (tests slow it down).
using StartupLoadFunction = StartupItems (*)();
class ScopedStartupLoader {
public:
    explicit ScopedStartupLoader(StartupLoadFunction load);
    ~ScopedStartupLoader();
    ScopedStartupLoader(const ScopedStartupLoader&) = delete;
    ScopedStartupLoader& operator=(const ScopedStartupLoader&) = delete;

private:
    StartupLoadFunction m_previous;
};

// The notes a row shows after the entry's name: disabled by a record,
// switched off in Task Manager, program missing. Empty when none applies.
std::wstring StartupStateNote(const CStartupManager::Item& item);

class CUtiStartupsPage : public CMainTabWithHeaderIcon {
public:
    // The columns, in order.
    enum Column { kName, kManufacturer, kDescription, kFileLocation, kKey, kColumnCount };

    CUtiStartupsPage();
    ~CUtiStartupsPage() override;

    // The holder Back works in; without the menu there is no Back.
    void SetHolder(CSubPageStdTabHolder* holder, bool hasBack);

    bool Loading() const noexcept { return m_load != nullptr; }
    // Workers still running in the process (a page that went leaves its own).
    static int LoadsRunning() noexcept;
    // The item a row shows.
    const CStartupManager::Item& ItemOfRow(int row) const;
    // "name: reason" of each change the last Save could not make.
    const std::vector<std::wstring>& LastFailures() const noexcept { return m_failures; }
    CListCtrlStartups& List() noexcept { return m_list; }
    CXPButton& SaveButton() noexcept { return m_save; }
    CXPButton& BackButton() noexcept { return m_back; }
    // The program's icon in place of a missing logo (null while the logo shows).
    HICON FallbackIcon() const noexcept { return m_icon.Icon(); }

    struct Load;

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnDpiChanged(UINT dpi) override;

private:
    void StartLoad();
    void OnLoaded(unsigned serial);
    void ShowItems();
    void SizeColumns();
    void Save();
    void ShowLogo();

    CSubPageStdTabHolder* m_holder = nullptr;
    bool m_hasBack = true;
    CLabel m_header;
    CLabel m_info;
    CStaticImage m_logo;
    CStaticIcon m_icon;
    CListCtrlStartups m_list;
    CXPButton m_save;
    CXPButton m_back;
    StartupItems m_items;
    std::vector<std::wstring> m_failures;
    std::shared_ptr<Load> m_load; // the load running, shared with its worker
    bool m_reloadWanted = false;  // asked for while a load ran: its result is stale
    unsigned m_serial = 0;
};
