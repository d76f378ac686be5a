/*
 * Drives the general settings page. OnInit binds and styles the labels, ticks each box from the
 * machine registry value named by the box's caption, fills the language list and registers
 * LiveOption, so that IsGeneralOptionSet sees unsaved ticks. Clicking a box or its label recolours
 * the rows whose tick differs from the saved value kept in m_rows. Save and SetDefaults both go
 * through Store, which writes the language, changes the start-up task and then writes every option
 * through the replaceable GeneralSettingsStore, gathering all failures into one message box. A
 * language change that was written triggers a restart through the ProgramLanguageHooks, and the
 * option source is unregistered at the final message or at destruction, whichever comes first.
 */
#include "ui/GeneralSettingsPage.h"
#include "ui/MainWindow.h"
#include "ui/SettingsMessageBox.h"
#include "app/ProgramTasks.h"
#include "config/LocalizationKelvane.h"
#include "config/Settings.h"
#include "base/LoggingExceptions.h"
#include "base/Text.h"
#include "logs/DebuggingLog.h"
#include "dialogs/GeneralSettingsPageIds.h"
#include <algorithm>
#include <cwchar>
#include <utility>

namespace {

// One row of the page: the control ids of its check box and label, the label's bind name, the text
// id of its caption, and the value used when the registry holds none and when Defaults is pressed.
struct OptionRow {
    int checkId;
    int labelId;
    const wchar_t* labelName;
    const wchar_t* textId;
    int defaultValue;
};

// Indexed by row, in the same order as m_rows; row 0 must stay the start-up option, because
// kRunOnStartupRow names it.
constexpr OptionRow kOptionRows[CGeneralSettingsPage::kRowCount] = {
    {IDC_GS_RUN_ON_STARTUP, IDC_GS_LBL_ON_STARTUP, L"lblOnStartup", L"GS_RUN", 1},
    {IDC_GS_SPLASH_SCREEN, IDC_GS_LBL_SPLASH_SCREEN, L"lblSplashScreen", L"GS_SPLASH", 1},
    {IDC_GS_CLOSE_AFTER_REPAIR, IDC_GS_LBL_CLOSE_AFTER_REPAIR, L"lblCloseAfterRepair", L"GS_CLOSE", 0},
    {IDC_GS_MINIMIZE_ON_SCAN, IDC_GS_LBL_MINIMIZE_ON_SCAN, L"lblMinimizeOnScan", L"GS_MINIMIZE", 0},
    {IDC_GS_AUTO_REPAIR, IDC_GS_LBL_AUTO_REPAIR, L"lblAutoRepair", L"GS_REPAIR", 0},
    {IDC_GS_RESTORE_POINT, IDC_GS_LBL_RESTORE_POINT, L"lblRestorePoint", L"GS_RESTOREPOINT", 1},
    {IDC_GS_AUTO_UPDATES, IDC_GS_LBL_AUTO_UPDATES, L"lblAutoUpdates", L"GS_UPDATES", 1},
    {IDC_GS_PROMPT_UPDATES, IDC_GS_LBL_PROMPT_UPDATES, L"lblPromptUpdates", L"GS_PROMPT", 1},
    {IDC_GS_START_SCAN, IDC_GS_LBL_START_SCAN, L"lblStartScan", L"GS_SCAN", 0},
};
// Store treats this row specially: its tick drives the scheduler task first, and its value is
// written only when that change succeeded.
constexpr int kRunOnStartupRow = 0;

constexpr COLORREF kTextColor = RGB(0x10, 0x20, 0x50);
// Rows whose box differs from what is stored.
constexpr COLORREF kUnsavedColor = RGB(0xC0, 0x38, 0x00);
constexpr int kLabelPointSize = 80; // tenths of a point

// The store in use. It starts as the real registry and scheduler store and is swapped by
// ReplaceGeneralSettingsStore.
GeneralSettingsStore& Store()
{
    static GeneralSettingsStore store = RealGeneralSettingsStore();
    return store;
}

// Empty until SetProgramLanguageHooks installs hooks; RunningLanguage and RestartProgram check
// each function before calling it.
ProgramLanguageHooks& LanguageHooks()
{
    static ProgramLanguageHooks hooks;
    return hooks;
}

// The hook's language when one is set, else the stored language code. Store compares the chosen
// language with this to decide whether to write it and restart.
std::wstring RunningLanguage()
{
    if (const auto& running = LanguageHooks().runningLanguage)
        return running();
    return ReadLanguageCode();
}

} // namespace

const GeneralSettingsStore& RealGeneralSettingsStore()
{
    // Built once, on the first call. Option values go to HKEY_LOCAL_MACHINE and the language to
    // the current user; SetStartupTask may throw, which Store catches.
    static const GeneralSettingsStore real{
        [](const wchar_t* name, int value) { return WriteSettingInt(HKEY_LOCAL_MACHINE, name, value); },
        [](const std::wstring& code) { return WriteSettingString(L"Misc", HKEY_CURRENT_USER, L"Lang", code); },
        [](bool enabled) { SetStartupTask(enabled); },
    };
    return real;
}

GeneralSettingsStore ReplaceGeneralSettingsStore(GeneralSettingsStore store)
{
    // std::exchange hands back the store that was in use, so a caller can put it back afterwards.
    return std::exchange(Store(), std::move(store));
}

void SetProgramLanguageHooks(ProgramLanguageHooks hooks)
{
    LanguageHooks() = std::move(hooks);
}

CGeneralSettingsPage::CGeneralSettingsPage()
    : CMainTabWithHeaderIcon(IDD_GENERAL_SETTINGS_PAGE, L"pgGeneralSettings", L"IMG_BKGND_GENSETTINGS",
                             L"IMG_LOGO_SETTINGS")
{
}

CGeneralSettingsPage::~CGeneralSettingsPage()
{
    // Covers a page destroyed without OnFinalMessage; Unregister does nothing when the page has
    // already unregistered.
    Unregister();
}

// Rows are loaded before the source is registered. The language list is filled only while the
// combo box is empty, so a repeated OnInit adds no duplicate entries.
bool CGeneralSettingsPage::OnInit()
{
    SetHeaderText(GetText(L"GS_HEAD"));
    for (int row = 0; row < kRowCount; ++row)
        Bind(m_rows[row].label, kOptionRows[row].labelId, kOptionRows[row].labelName);
    Bind(m_info, IDC_GS_TEXT_INFO, L"lblTextInfo");
    Bind(m_languageLabel, IDC_GS_LBL_LANGUAGE, L"lblLanguage");
    Bind(m_save, IDC_GS_SAVE, L"btnSave");
    Bind(m_defaults, IDC_GS_DEFAULTS, L"btnDefaults");
    SetTexts();
    LoadRows();
    if (CComboBoxControl(m_hwnd, IDC_GS_LANGUAGE).Count() == 0)
        FillLanguages();
    // The lambda captures this, so Unregister must clear it before the page goes away, or
    // IsGeneralOptionSet would call into a destroyed object.
    SetGeneralOptionSource([this](const IntSetting& option) { return LiveOption(option); });
    m_registered = true;
    return CMainTabWithHeaderIcon::OnInit();
}

void CGeneralSettingsPage::StyleLabel(CLabel& label)
{
    // Keeps the label's current face name; only the size and the colour come from this file.
    label.SetStyle(true, label.Font().lfFaceName, kLabelPointSize, kTextColor, 0);
}

void CGeneralSettingsPage::SetTexts()
{
    for (int row = 0; row < kRowCount; ++row) {
        StyleLabel(m_rows[row].label);
        m_rows[row].label.SetText(GetText(kOptionRows[row].textId));
    }
    StyleLabel(m_info);
    m_info.SetText(GetText(L"GS_INFO"));
    StyleLabel(m_languageLabel);
    m_languageLabel.SetText(GetText(L"LANGUAGE"));
    m_save.SetText(GetText(L"SAVE"));
    m_defaults.SetText(GetText(L"SETDEFAULT"));
}

void CGeneralSettingsPage::LoadRows()
{
    for (int row = 0; row < kRowCount; ++row) {
        // The value name is the box's caption, read at run time, so the dialog resource decides
        // which registry value each row reads and writes.
        const int value = ReadSettingInt(HKEY_LOCAL_MACHINE, RowValueName(row).c_str(), kOptionRows[row].defaultValue);
        // Normalised to 0 or 1 so that IsRowHighlighted can compare it with a tick; a stored 5,
        // for example, counts as 1.
        m_rows[row].saved = value != 0 ? 1 : 0;
        CButtonControl(m_hwnd, kOptionRows[row].checkId).SetCheck(value != 0);
    }
    UpdateHighlights();
}

void CGeneralSettingsPage::FillLanguages()
{
    // Validation of the list is asked for only when the ValidateLanguages setting is exactly 1.
    m_languages = ListLanguages(ReadSetting(Setting::ValidateLanguages) == 1);
    // Code-unit order of the native names, as the list has always shown them.
    std::stable_sort(m_languages.begin(), m_languages.end(),
                     [](const LanguageInfo& a, const LanguageInfo& b) { return a.NativeName < b.NativeName; });
    CComboBoxControl list(m_hwnd, IDC_GS_LANGUAGE);
    for (size_t i = 0; i < m_languages.size(); ++i) {
        const int item = list.Add(FormatText(L"%ls (%ls)", m_languages[i].NativeName.c_str(),
                                             m_languages[i].EnglishName.c_str()));
        // Item data holds the index into m_languages, so a selection maps back to its language
        // without relying on the item's position.
        list.SetItemData(item, static_cast<LPARAM>(i));
    }
    // A single language leaves nothing to choose, so the list is disabled.
    list.Enable(list.Count() > 1);
    const std::wstring running = RunningLanguage();
    // Scans from the end and stops at the first match, so when two entries share a code the later
    // one is selected. With no match nothing is selected, and ChosenLanguage then returns nullopt.
    for (int item = list.Count() - 1; item >= 0; --item) {
        if (m_languages[static_cast<size_t>(list.ItemData(item))].Code == running) {
            list.Select(item);
            break;
        }
    }
}

std::wstring CGeneralSettingsPage::RowValueName(int row) const
{
    // The caption is read again on each call; Store and LiveOption call this once per row.
    return WindowText(Item(kOptionRows[row].checkId));
}

bool CGeneralSettingsPage::IsRowTicked(int row) const
{
    return CButtonControl(m_hwnd, kOptionRows[row].checkId).IsChecked();
}

bool CGeneralSettingsPage::IsRowHighlighted(int row) const
{
    // Example: saved is 1 and the box is unticked, so 0 != 1 and the row is highlighted.
    return (IsRowTicked(row) ? 1 : 0) != m_rows[row].saved;
}

void CGeneralSettingsPage::UpdateHighlights()
{
    for (int row = 0; row < kRowCount; ++row)
        m_rows[row].label.SetTextColor(IsRowHighlighted(row) ? kUnsavedColor : kTextColor);
}

// Maps a label control id to its row for OnNotify; any other control gives -1 and goes to the base
// class.
int CGeneralSettingsPage::RowOfLabel(int labelId) const
{
    for (int row = 0; row < kRowCount; ++row)
        if (kOptionRows[row].labelId == labelId)
            return row;
    return -1;
}

std::optional<bool> CGeneralSettingsPage::LiveOption(const IntSetting& option) const
{
    // The splash screen and the update prompt are read where the page does
    // not exist yet or from another thread: they stay what is stored.
    if (!option.machine || !m_hwnd || std::wcscmp(option.name, Setting::SplashScreen.name) == 0 ||
        std::wcscmp(option.name, Setting::PromptUpdates.name) == 0)
        return std::nullopt;
    // Matches the box caption against the setting's name, so an option the page does not show gets
    // nullopt and falls back to the stored value.
    for (int row = 0; row < kRowCount; ++row)
        if (RowValueName(row) == option.name)
            return IsRowTicked(row);
    return std::nullopt;
}

void CGeneralSettingsPage::Unregister() noexcept
{
    // The flag turns the destructor's call into a no-op once OnFinalMessage has unregistered, so a
    // source registered after that is left alone.
    if (m_registered) {
        m_registered = false;
        SetGeneralOptionSource({});
    }
}

void CGeneralSettingsPage::OnFinalMessage()
{
    Unregister();
    CMainTabWithHeaderIcon::OnFinalMessage();
}

bool CGeneralSettingsPage::OnCommand(int id, int code, HWND control)
{
    if (id == IDC_GS_SAVE && code == BN_CLICKED) {
        Save();
        return true;
    }
    if (id == IDC_GS_DEFAULTS && code == BN_CLICKED) {
        SetDefaults();
        return true;
    }
    // A click on any option box only recolours the rows; nothing is stored until Save.
    for (const OptionRow& entry : kOptionRows) {
        if (entry.checkId == id && code == BN_CLICKED) {
            UpdateHighlights();
            return true;
        }
    }
    return CMainTabWithHeaderIcon::OnCommand(id, code, control);
}

bool CGeneralSettingsPage::OnNotify(const NMHDR& header, LRESULT& result)
{
    const int row = RowOfLabel(static_cast<int>(header.idFrom));
    if (row < 0)
        return CMainTabWithHeaderIcon::OnNotify(header, result);
    CLabel& label = m_rows[row].label;
    switch (header.code) {
    // Clicking a label toggles its box, as a click on the box itself would, and then recolours the
    // rows.
    case LN_CLICKED: {
        CButtonControl box(m_hwnd, kOptionRows[row].checkId);
        box.SetCheck(!box.IsChecked());
        UpdateHighlights();
        return true;
    }
    // Hover feedback: the label is bold while the pointer is over it.
    case LN_MOUSEENTER:
        label.SetWeight(FW_BOLD);
        return true;
    case LN_MOUSELEAVE:
        label.SetWeight(FW_NORMAL);
        return true;
    // Any other label notification is left unhandled.
    default:
        return false;
    }
}

std::optional<std::wstring> CGeneralSettingsPage::ChosenLanguage() const
{
    CComboBoxControl list(m_hwnd, IDC_GS_LANGUAGE);
    const int item = list.Selection();
    if (item < 0)
        return std::nullopt;
    // The item data is checked against the list size, so a stale index yields nullopt instead of
    // reading out of range.
    const auto index = static_cast<size_t>(list.ItemData(item));
    if (index >= m_languages.size())
        return std::nullopt;
    return m_languages[index].Code;
}

bool CGeneralSettingsPage::Store()
{
    const GeneralSettingsStore& store = ::Store();
    std::vector<std::wstring> failures;
    bool restartDue = false;

    const std::optional<std::wstring> language = ChosenLanguage();
    // Only a change from the running language is written; a failed write is reported, and no
    // restart follows it.
    if (language && *language != RunningLanguage()) {
        if (store.writeLanguage(*language))
            restartDue = true;
        else
            failures.push_back(GetText(L"LANGUAGE") + L" " + *language);
    }

    bool taskDone = true;
    // The scheduler change comes before the option writes, so its outcome can decide whether row 0
    // is written.
    try {
        store.setStartupTask(IsRowTicked(kRunOnStartupRow));
    } catch (...) {
        taskDone = false;
        const std::wstring reason = CurrentExceptionText();
        LogFailure(GetRootBatch().get(), L"The start-up task could not be changed: " + reason);
        failures.push_back(GetText(L"GS_STARTUP_FAILED", {{L"REASON", reason}}));
    }

    for (int row = 0; row < kRowCount; ++row) {
        // The option would claim what the scheduler did not do: it stays unsaved.
        if (row == kRunOnStartupRow && !taskDone)
            continue;
        const int value = IsRowTicked(row) ? 1 : 0;
        // saved changes only on success, so a row that failed stays highlighted after
        // UpdateHighlights.
        if (store.writeOption(RowValueName(row).c_str(), value))
            m_rows[row].saved = value;
        else
            failures.push_back(GetText(kOptionRows[row].textId));
    }
    UpdateHighlights();
    // The overview is refreshed even after failures, since some rows may have been stored.
    if (IMainWindow* window = MainWindow())
        window->RefreshOverview();

    if (!failures.empty()) {
        LogFailure(GetRootBatch().get(), L"Some general settings could not be saved");
        SettingsMessageBox(m_hwnd, GetText(L"GS_SAVE_FAILED") + L"\r\n\r\n" + Join(failures, L"\r\n"),
                           MB_OK | MB_ICONERROR);
    }
    // The restart comes after the message box, so the user sees the failures before the program
    // closes.
    if (restartDue)
        RestartProgram();
    // Save uses this to decide whether to leave the page.
    return failures.empty();
}

void CGeneralSettingsPage::RestartProgram()
{
    const auto& restart = LanguageHooks().restart;
    if (!restart) {
        LogFailure(GetRootBatch().get(), L"The language changed, but the program cannot restart itself here");
        return;
    }
    // When the restart fails the program keeps running; only a started new instance closes the
    // main window.
    if (!restart())
        return; // the restart has said why
    if (IMainWindow* window = MainWindow())
        ::PostMessageW(window->Handle(), WM_CLOSE, 0, 0);
}

void CGeneralSettingsPage::Save()
{
    // After a failure the page stays, so that the highlighted rows show what is not stored.
    if (Store()) {
        if (IMainWindow* window = MainWindow())
            window->ShowPage(kPageOverview);
    }
}

void CGeneralSettingsPage::SetDefaults()
{
    // The defaults are stored at once, and the page stays open even when everything succeeds.
    for (int row = 0; row < kRowCount; ++row)
        CButtonControl(m_hwnd, kOptionRows[row].checkId).SetCheck(kOptionRows[row].defaultValue != 0);
    Store();
}
