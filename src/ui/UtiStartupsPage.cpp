/*
 * Runs the startup-entries page. A worker thread fills a shared Load record and posts
 * UM_STARTUPS_LOADED with the load's serial. The page takes the items only when that serial
 * matches its current load. Activation and Save both go through StartLoad, which keeps at most one
 * load per page and turns a request made during a load into a reload once the running one returns.
 * ShowItems stores each item's index in m_items as its row's lParam, so rows map back to items
 * after sorting. Save then applies only the check boxes that differ from each item's enabled
 * state.
 */
#include "ui/UtiStartupsPage.h"
#include "ui/Dpi.h"
#include "ui/PageMessage.h"
#include "ui/PageStyle.h"
#include "ui/SubPageStdTabHolder.h"
#include "base/BaseThread.h"
#include "base/LoggingExceptions.h"
#include "base/WindowMessages.h"
#include "config/LocalizationKelvane.h"
#include "logs/DebuggingLog.h"
#include "dialogs/UtiStartupsPageIds.h"
#include "resource_ids.h"
#include <objbase.h>
#include <atomic>

// One load: the worker fills the items, then tells the page its number. The
// page and the worker share it, so whichever lets go last frees it.
struct CUtiStartupsPage::Load {
    // OnLoaded compares this with the page's current load and ignores a message whose serial
    // differs.
    unsigned serial = 0;
    HWND page = nullptr;
    StartupItems items;
};

namespace {

// The default loader, which builds a manager with its own "Startup Manager" log batch on each
// call.
StartupItems LoadAllItems()
{
    CStartupManager manager(CreateLogBatch(GetRootBatch().get(), L"Startup Manager"));
    return manager.LoadItems();
}

// Each LoadThread copies this when it is constructed, so swapping it later leaves a running worker
// unchanged.
StartupLoadFunction g_load = &LoadAllItems;
// Counts live LoadThread objects: the constructor raises it, the destructor lowers it, and
// LoadsRunning reads it.
std::atomic<int> g_loadsRunning{0};

// Deletes itself after the run; it tells the page by its own message, which
// a page that is gone never receives.
class LoadThread : public CBaseThread {
public:
    // Holding its own reference keeps the Load alive after the page drops m_load, whether the
    // result went stale or the page went away.
    explicit LoadThread(std::shared_ptr<CUtiStartupsPage::Load> load)
        : CBaseThread(0, kDeleteSelf), m_load(std::move(load)), m_function(g_load)
    {
        ++g_loadsRunning;
    }
    ~LoadThread() override { --g_loadsRunning; }

    // If the loader throws, the failure is logged and items stays empty. The message is posted in
    // every case, so the page always leaves its loading state.
    DWORD Run() override
    {
        // The shell's properties of the programs want an apartment.
        const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        try {
            m_load->items = m_function();
        } catch (...) {
            LogFailure(GetRootBatch().get(), L"Listing the startup entries failed: " + CurrentExceptionText());
        }
        // S_FALSE counts as success and needs balancing too; a failed call such as a changed
        // apartment mode must not be uninitialized.
        if (SUCCEEDED(com))
            ::CoUninitialize();
        ::PostMessageW(m_load->page, UM_STARTUPS_LOADED, m_load->serial, 0);
        return 0;
    }

private:
    std::shared_ptr<CUtiStartupsPage::Load> m_load;
    StartupLoadFunction m_function;
};

// Maps a Column to a row's text. The name column appends any state note in brackets, so name "Foo"
// with note "N" gives "Foo  [N]". An unknown column gives empty text.
std::wstring ColumnText(const CStartupManager::Item& item, int column)
{
    switch (column) {
    case CUtiStartupsPage::kName: {
        const std::wstring note = StartupStateNote(item);
        return note.empty() ? item.GetName() : item.GetName() + L"  [" + note + L"]";
    }
    case CUtiStartupsPage::kManufacturer: return item.Details().company;
    case CUtiStartupsPage::kDescription: return item.Details().description;
    case CUtiStartupsPage::kFileLocation: return item.Details().program;
    case CUtiStartupsPage::kKey: return item.GetLocation();
    default: return {};
    }
}

} // namespace

// Swaps g_load for this object's lifetime. Nested loaders restore their predecessors in reverse
// order.
ScopedStartupLoader::ScopedStartupLoader(StartupLoadFunction load) : m_previous(g_load)
{
    g_load = load;
}

ScopedStartupLoader::~ScopedStartupLoader()
{
    g_load = m_previous;
}

// Joins the localized texts of the states that apply with ", ", in the fixed order disabled, Task
// Manager, missing. A disabled item whose program is missing gets two texts.
std::wstring StartupStateNote(const CStartupManager::Item& item)
{
    std::wstring note;
    auto add = [&](const wchar_t* id) {
        if (!note.empty())
            note += L", ";
        note += GetText(id);
    };
    if (!item.IsEnabled())
        add(L"SU_STATE_DISABLED");
    if (item.Approved().disabled)
        add(L"SU_STATE_TASKMANAGER");
    if (!item.Details().programExists)
        add(L"SU_STATE_MISSING");
    return note;
}

CUtiStartupsPage::CUtiStartupsPage()
    : CMainTabWithHeaderIcon(IDD_UTI_STARTUPS_PAGE, L"pgStartups", L"IMG_BKGND_GENSETTINGS", L"IMG_LOGO_STARTUPS")
{
    SetHeaderText(GetText(L"SU_HEAD"));
}

CUtiStartupsPage::~CUtiStartupsPage() = default;

// This may run before OnInit. When the Back button already exists its visibility changes at once;
// otherwise OnInit applies m_hasBack.
void CUtiStartupsPage::SetHolder(CSubPageStdTabHolder* holder, bool hasBack)
{
    m_holder = holder;
    m_hasBack = hasBack;
    if (m_back.Handle())
        m_back.Show(hasBack);
}

int CUtiStartupsPage::LoadsRunning() noexcept
{
    return g_loadsRunning.load();
}

// The row's lParam is the index ShowItems stored; at() throws std::out_of_range when it does not
// fit m_items.
const CStartupManager::Item& CUtiStartupsPage::ItemOfRow(int row) const
{
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    ListView_GetItem(m_list.Hwnd(), &item);
    return *m_items.at(static_cast<size_t>(item.lParam));
}

bool CUtiStartupsPage::OnInit()
{
    Bind(m_header, IDC_STARTUPS_HEADER, L"lblHeader");
    Bind(m_info, IDC_STATIC_INFO, L"lblInfo");
    Bind(m_logo, IDC_STARTUPS_LOGO, L"imgLogo");
    Bind(m_icon, IDC_STARTUPS_ICON);
    Bind(m_save, IDC_BUTTON_SAVE, L"btnSave");
    Bind(m_back, IDC_BUTTON_BACK, L"btnBack");
    m_list.SubclassDlgItem(IDC_LIST_STARTUPS, m_hwnd);
    m_header.SetText(GetHeaderText());
    m_info.SetText(GetText(L"SU_INFO"));
    m_save.SetText(GetText(L"SAVE"));
    m_back.SetText(TextWithInsert(L"BACK", L"<<"));
    m_back.Show(m_hasBack);

    const HWND list = m_list.Hwnd();
    // The check boxes show each entry's enabled state, and Save reads them back.
    ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    static const wchar_t* const kColumns[kColumnCount] = {L"LD_FILENAME", L"SU_MANUFACTURER", L"SU_DESCRIPTION",
                                                          L"SU_FILELOCATION", L"SU_KEY"};
    for (int column = 0; column < kColumnCount; ++column) {
        std::wstring title = GetText(kColumns[column]);
        LVCOLUMNW info{};
        info.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        info.pszText = title.data();
        // This is only a starting width; ShowItems autosizes every column after each fill.
        info.cx = ScaleForDpi(90, Dpi());
        info.iSubItem = column;
        ListView_InsertColumn(list, column, &info);
    }
    m_list.SetUpSorting();
    // Fonts and logo are applied once the controls are bound, by the same code later dpi changes
    // run.
    OnDpiChanged(Dpi());
    return CMainTabWithHeaderIcon::OnInit();
}

void CUtiStartupsPage::OnDpiChanged(UINT dpi)
{
    CMainTabWithHeaderIcon::OnDpiChanged(dpi);
    // A dpi change can arrive before OnInit binds the controls, and then only the base class
    // handles it.
    if (!m_info.Handle())
        return;
    StylePageHeader(m_header);
    m_info.SetStyle(true, LabelFaceName(), 90, 0x4B0000, 0xFFFFFF);
    ShowLogo();
}

void CUtiStartupsPage::ShowLogo()
{
    if (m_logo.Handle() && m_logo.SetImage(L"IMG_LOGO_STARTUPS")) {
        m_icon.Show(false);
        return;
    }
    // Without the logo (its control is gone then) the program's icon stands
    // in, loaded once.
    static const HICON programIcon = static_cast<HICON>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON, 48, 48, LR_DEFAULTCOLOR));
    m_icon.SetIcon(programIcon);
    m_icon.Show(true);
}

// While a load runs, a request only records that a reload is wanted. Otherwise it starts a new
// Load and disables Save until the result arrives. If the thread cannot be created or started, the
// load is dropped, Save comes back and the error is shown.
void CUtiStartupsPage::StartLoad()
{
    if (m_load) {
        m_reloadWanted = true; // the running load's result is stale
        return;
    }
    m_reloadWanted = false;
    auto load = std::make_shared<Load>();
    // Pre-increment, so the first load gets serial 1.
    load->serial = ++m_serial;
    load->page = m_hwnd;
    m_load = load;
    m_save.Enable(false);
    try {
        auto* thread = new LoadThread(load);
        thread->Start();
    } catch (const CException& e) {
        m_load.reset();
        m_save.Enable(true);
        ShowPageMessage(ExceptionText(e));
    }
}

// Moving m_load out first clears Loading(), so StartLoad below starts a fresh load rather than
// only marking one. Example: activation starts load 1, and Save during it sets m_reloadWanted.
// When load 1 answers, its items are discarded and load 2 starts; only load 2's items are shown.
void CUtiStartupsPage::OnLoaded(unsigned serial)
{
    if (!m_load || m_load->serial != serial)
        return;
    std::shared_ptr<Load> load = std::move(m_load);
    if (m_reloadWanted) {
        StartLoad();
        return;
    }
    // Replacing m_items releases the previous items here.
    m_items = std::move(load->items);
    ShowItems();
    m_save.Enable(true);
}

// Redraw is off while the rows are rebuilt. Then the list's current sort, if any, is applied
// again, the columns are autosized, and the list is repainted.
void CUtiStartupsPage::ShowItems()
{
    const HWND list = m_list.Hwnd();
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(list);
    for (size_t i = 0; i < m_items.size(); ++i) {
        const CStartupManager::Item& entry = *m_items[i];
        std::wstring name = ColumnText(entry, kName);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(i);
        item.pszText = name.data();
        // The index into m_items, not the row position, which sorting changes.
        item.lParam = static_cast<LPARAM>(i);
        const int row = ListView_InsertItem(list, &item);
        // InsertItem set column 0; the other columns are filled here.
        for (int column = 1; column < kColumnCount; ++column) {
            std::wstring text = ColumnText(entry, column);
            ListView_SetItemText(list, row, column, text.data());
        }
        ListView_SetCheckState(list, row, entry.IsEnabled() ? TRUE : FALSE);
    }
    if (m_list.SortColumn() >= 0)
        m_list.SortBy(m_list.SortDirection(), m_list.SortColumn());
    SizeColumns();
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
}

// Walks the columns until ListView_SetColumnWidth fails past the last one. Each column is fitted
// to its content or header.
void CUtiStartupsPage::SizeColumns()
{
    for (int column = 0;; ++column)
        if (!ListView_SetColumnWidth(m_list.Hwnd(), column, LVSCW_AUTOSIZE_USEHEADER))
            break;
}

// Skipped while loading, since m_items is about to be replaced. Each failed change is recorded and
// the rest are still tried; one message lists them all.
void CUtiStartupsPage::Save()
{
    if (m_load)
        return; // the rows are about to change
    m_failures.clear();
    CStartupManager manager(CreateLogBatch(GetRootBatch().get(), L"Startup Manager"));
    const HWND list = m_list.Hwnd();
    const int rows = ListView_GetItemCount(list);
    for (int row = 0; row < rows; ++row) {
        LVITEMW data{};
        data.mask = LVIF_PARAM;
        data.iItem = row;
        ListView_GetItem(list, &data);
        CStartupManager::Item& item = *m_items.at(static_cast<size_t>(data.lParam));
        const bool wanted = ListView_GetCheckState(list, row) != FALSE;
        // Rows whose box matches the item's state are left alone, so only toggled boxes call
        // SetEnabled.
        if (wanted == item.IsEnabled())
            continue;
        try {
            manager.SetEnabled(item, wanted);
        } catch (const CException& e) {
            m_failures.push_back(item.GetName() + L": " + ExceptionText(e));
        }
    }
    if (!m_failures.empty()) {
        std::wstring text = GetText(L"SU_SAVE_FAILED");
        for (const std::wstring& failure : m_failures)
            text += L"\n\n" + failure;
        ShowPageMessage(text);
    }
    // The list reloads even after full success, so the rows show the state as it now stands.
    StartLoad();
}

bool CUtiStartupsPage::OnCommand(int id, int code, HWND control)
{
    if (code == BN_CLICKED && id == IDC_BUTTON_SAVE) {
        Save();
        return true;
    }
    if (code == BN_CLICKED && id == IDC_BUTTON_BACK) {
        // The click is consumed even when Back cannot act, with no holder or no menu.
        if (m_holder && m_hasBack)
            m_holder->GoBack(1);
        return true;
    }
    return CMainTabWithHeaderIcon::OnCommand(id, code, control);
}

bool CUtiStartupsPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // Every activation reloads; during a running load this becomes a wanted reload.
    if (message == UM_PAGE_ACTIVATED) {
        StartLoad();
        result = 0;
        return true;
    }
    if (message == UM_STARTUPS_LOADED) {
        OnLoaded(static_cast<unsigned>(wParam));
        result = 0;
        return true;
    }
    return CMainTabWithHeaderIcon::OnMessage(message, wParam, lParam, result);
}
