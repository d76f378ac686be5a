#pragma once
// The update dialog's entry point for the main window and the start-up.
#include "base/Windows.h"
#include "app/Elevation.h"
#include "app/UpdateDialogModel.h"
#include "base/Unique.h"
#include "ui/BaseDlg.h"
#include "ui/Label.h"
#include "ui/StaticImage.h"
#include "ui/XPButton.h"
#include <memory>
#include <vector>

enum class UpdateDialogMode {
    Manual,     // lnkUpdate: says so when no newer version exists
    Automatic,  // AutoUpdates at first show: opens only when a newer version exists
    UpdateOnly, // the `update` option: no main window around it
};

// Runs the update check and, as the mode says, the dialog (modal to owner,
// which may be null). Returns when the dialog closed or nothing was to show;
// in automatic mode at once (the dialog below waits for the check).
void RunUpdateDialog(HWND owner, UpdateDialogMode mode);

// The dialog ("dlgUpdate"). Manual and UpdateOnly run it modally.
// Automatic returns at once: with the general setting AutoUpdates on, a
// hidden dialog owned by `owner` waits for the silent check on its worker
// and shows itself, modeless (the main window stays usable), only when a
// newer version exists; otherwise it goes away unseen. While a dialog shows,
// another request answers NOUPDATESMSG.
class CStartupHookTable;

class CUpdatesDlg : public CBaseDlg {
public:
    CUpdatesDlg(HWND owner, UpdateDialogMode mode);
    ~CUpdatesDlg() override;

    // Automatic mode: a hidden modeless dialog that deletes itself when its
    // window goes. Null when the check is off or could not start.
    static CUpdatesDlg* StartAutomatic(HWND owner);

    UpdateDialogMode Mode() const noexcept { return m_mode; }

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnDpiChanged(UINT dpi) override;
    void OnFinalMessage() override;

private:
    void StartWorker();
    void OnWorkerMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCheckResult(WPARAM result, LPARAM lParam);
    void Apply(const UpdateDialogAction& action);
    void ShowView();
    bool Ask(const std::wstring& textId);
    void Inform(const std::wstring& textId, UINT icon);
    void HandOver();
    void Close();
    LOGFONTW DialogFont() const;
    void MakeTitleFont();
    void MakeButtonFont();
    // Worker messages that arrived while a box was up, handled after it.
    void ReplayDeferred();
    void DropPending();

    struct Deferred {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    UpdateDialogMode m_mode;
    bool m_deletesItself = false;
    bool m_closing = false;
    int m_boxDepth = 0;
    std::vector<Deferred> m_deferred;
    std::unique_ptr<CUpdateDialogModel> m_model;
    CLabel m_title;
    CLabel m_status;
    CLabel m_version;
    CLabel m_fileSize;
    CLabel m_percent;
    CStaticImage m_logo;
    CXPButton m_cancel;
    UniqueFont m_titleFont;
    UniqueFont m_buttonFont;
};

// What the dialog starts after a download: the program with "-s" (manual
// and automatic), or in update-only mode "UpDates.exe" itself. Tests put a
// recording stand-in in place.
class ScopedUpdateLauncher {
public:
    explicit ScopedUpdateLauncher(Launcher launcher);
    ~ScopedUpdateLauncher();
    ScopedUpdateLauncher(const ScopedUpdateLauncher&) = delete;
    ScopedUpdateLauncher& operator=(const ScopedUpdateLauncher&) = delete;

private:
    Launcher m_previous;
};

// The start-up step for the `update` option: the dialog in update-only mode.
void InstallUpdateDialogHook(CStartupHookTable& hooks);
