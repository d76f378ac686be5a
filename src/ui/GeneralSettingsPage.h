#pragma once
// The general settings page: the nine everyday options as rows of a check box
// (its caption names the registry value) and a label that toggles it, the
// user's language, Save and Defaults. While the page's window exists its
// boxes are what the rest of the program reads (IsGeneralOptionSet), saved
// or not; rows that differ from what is stored are highlighted.
#include "ui/GeneralOptions.h"
#include "ui/Label.h"
#include "ui/MainTabWithHeaderIcon.h"
#include "ui/XPButton.h"
#include "resources/Localization.h"
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What Save stores and changes. The program uses the registry and the task
// scheduler; tests replace them to reach failures Wine never produces. Each
// write returns false (or throws, for the task) when it failed.
struct GeneralSettingsStore {
    std::function<bool(const wchar_t* valueName, int value)> writeOption;   // machine settings
    std::function<bool(const std::wstring& code)> writeLanguage;            // the user's "Lang" in "Misc"
    std::function<void(bool enabled)> setStartupTask;                       // create or delete the task
};
const GeneralSettingsStore& RealGeneralSettingsStore();
// Installs a store; returns the previous one.
GeneralSettingsStore ReplaceGeneralSettingsStore(GeneralSettingsStore store);

// What the page needs of the running program, which only the program knows:
// the language this run shows, and a restart after a language change (true
// when the new instance was started; the page then closes the main window).
// Without them the stored language counts and no restart is made.
struct ProgramLanguageHooks {
    std::function<std::wstring()> runningLanguage;
    std::function<bool()> restart;
};
void SetProgramLanguageHooks(ProgramLanguageHooks hooks);

class CGeneralSettingsPage : public CMainTabWithHeaderIcon {
public:
    static constexpr int kRowCount = 9;

    CGeneralSettingsPage();
    ~CGeneralSettingsPage() override;

    // Save, then the overview page.
    void Save();
    // Every box to its default, then saved; the page stays.
    void SetDefaults();

    // The registry value a row stores (the caption of its box).
    std::wstring RowValueName(int row) const;
    bool IsRowHighlighted(int row) const;
    const CLabel& RowLabel(int row) const { return m_rows[static_cast<size_t>(row)].label; }
    // The languages in list order.
    const std::vector<LanguageInfo>& Languages() const noexcept { return m_languages; }

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnNotify(const NMHDR& header, LRESULT& result) override;
    void OnFinalMessage() override;

private:
    struct Row {
        CLabel label;
        int saved = 0; // 0 or 1, as last read or written
    };

    void SetTexts();
    void StyleLabel(CLabel& label);
    void LoadRows();
    void FillLanguages();
    void UpdateHighlights();
    bool IsRowTicked(int row) const;
    int RowOfLabel(int labelId) const;
    std::optional<bool> LiveOption(const IntSetting& option) const;
    void Unregister() noexcept;
    // Steps shared by Save and Defaults; true when everything was stored.
    bool Store();
    std::optional<std::wstring> ChosenLanguage() const;
    void RestartProgram();

    std::array<Row, kRowCount> m_rows;
    CLabel m_info;
    CLabel m_languageLabel;
    CXPButton m_save;
    CXPButton m_defaults;
    std::vector<LanguageInfo> m_languages;
    bool m_registered = false;
};
