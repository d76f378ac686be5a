/*
 * Runs the update dialog in three modes. In automatic mode a modeless, self-deleting dialog waits
 * hidden for a silent check's posted result and only then shows itself and starts the worker; the
 * other modes run modally and start the worker in OnInit. Worker messages go through
 * CUpdateDialogModel, whose actions Apply carries out: refresh the view, hand the download to a
 * launcher, show boxes, close. While a message box is open, m_boxDepth holds back worker messages
 * that ask, hand over or close until the box returns.
 */
#include "ui/UpdatesDlg.h"
#include "app/EngineStartup.h"
#include "app/SilentUpdateCheck.h"
#include "app/StartupHooks.h"
#include "app/UpdateWorker.h"
#include "base/LoggingExceptions.h"
#include "base/WindowMessages.h"
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include "dialogs/UpdatesDlgIds.h"
#include "logs/DebuggingLog.h"
#include "ui/ButtonDefaults.h"
#include "ui/Dpi.h"
#include <commctrl.h>
#include <map>

namespace {

constexpr COLORREF kTextColor = 0x4B0000; // navy on the popup's white
constexpr COLORREF kBandTextColor = 0xFFFFFF;

Launcher& UpdateLauncher()
{
    // The launcher HandOver calls; ScopedUpdateLauncher swaps it for its lifetime.
    static Launcher launcher = ShellLaunch;
    return launcher;
}

// A self-deleting dialog is deleted from a one-shot thread timer: its
// window's last message still runs inside the object's own code.
std::map<UINT_PTR, CUpdatesDlg*>& DyingDialogs()
{
    // Maps each pending timer id to the dialog that timer will delete.
    static std::map<UINT_PTR, CUpdatesDlg*> dying;
    return dying;
}

// Kills the one-shot timer first, then deletes and forgets its dialog; an unknown id does nothing.
void CALLBACK DeleteDyingDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    ::KillTimer(nullptr, timer);
    auto& dying = DyingDialogs();
    if (auto found = dying.find(timer); found != dying.end()) {
        delete found->second;
        dying.erase(found);
    }
}

std::wstring Title()
{
    const std::wstring& name = Installation().ProgramName;
    // An empty program name falls back to kProductName.
    return name.empty() ? std::wstring(kProductName) : name;
}

} // namespace

// Saves the current launcher and installs the new one; the destructor puts the saved one back, so
// nested scopes must end in reverse order.
ScopedUpdateLauncher::ScopedUpdateLauncher(Launcher launcher) : m_previous(std::move(UpdateLauncher()))
{
    UpdateLauncher() = std::move(launcher);
}

ScopedUpdateLauncher::~ScopedUpdateLauncher()
{
    UpdateLauncher() = std::move(m_previous);
}

CUpdatesDlg::CUpdatesDlg(HWND owner, UpdateDialogMode mode)
    : CBaseDlg(IDD_UPDATES_DLG, owner, L"dlgUpdate", L"IMG_BKGND_POPUP"), m_mode(mode)
{
}

CUpdatesDlg::~CUpdatesDlg()
{
    // A worker still running stops at its next step; what it posts to the
    // closed window is dropped.
    if (m_model)
        m_model->Control()->Cancel();
}

// On any failure the unique_ptr deletes the dialog and its window and null is returned; only after
// the check starts does the dialog take over its own deletion.
CUpdatesDlg* CUpdatesDlg::StartAutomatic(HWND owner)
{
    auto dialog = std::make_unique<CUpdatesDlg>(owner, UpdateDialogMode::Automatic);
    if (!dialog->CreateModeless(owner, IDD_UPDATES_DLG)) {
        Log32BitError(GetRootBatch().get(), L"The update dialog could not be made", ::GetLastError());
        return nullptr;
    }
    if (!CSilentUpdateCheck::StartAutomatic(dialog->Handle()))
        return nullptr; // the window goes with the object
    dialog->m_deletesItself = true;
    return dialog.release();
}

bool CUpdatesDlg::OnInit()
{
    // The title label keeps the font it has when it is bound.
    MakeTitleFont();
    Bind(m_title, IDC_STATIC_TITLE, L"lblTitle");
    Bind(m_status, IDC_STATIC_STATUS, L"lblStatus");
    Bind(m_version, IDC_STATIC_VERSION, L"lblVersion");
    Bind(m_fileSize, IDC_STATIC_FILESIZE, L"lblFileSize");
    Bind(m_percent, IDC_STATIC_PROGRESS, L"lblProgress");
    Bind(m_logo, IDC_STATIC_UPDATE_LOGO, L"imgLogo");
    Bind(m_cancel, IDCANCEL, L"btnCancel");

    ::SetWindowTextW(m_hwnd, Title().c_str());
    if (m_mode == UpdateDialogMode::UpdateOnly) {
        // Nothing else of the program is on the screen: the task bar shows it.
        ::SetWindowLongPtrW(m_hwnd, GWL_EXSTYLE, ::GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE) | WS_EX_APPWINDOW);
    }
    // Body labels draw navy over the dialog's own background; the title draws white.
    for (CLabel* label : {&m_status, &m_version, &m_fileSize, &m_percent}) {
        label->BackgroundSource = this;
        label->SetTextColor(kTextColor);
    }
    m_title.BackgroundSource = this;
    m_title.SetTextColor(kBandTextColor);
    m_title.SetText(GetText(L"UPDLG_TITLE"));
    // The logo is resized only when its picture loads.
    if (m_logo.SetImage(L"IMG_LOGO_UPDATES"))
        m_logo.SizeToImage();
    ::SendDlgItemMessageW(m_hwnd, IDC_UPDATE_PROGRESS_BAR, PBM_SETRANGE32, 0, 100);
    MakeButtonFont();

    // Automatic mode waits for the check result before starting a worker.
    if (m_mode != UpdateDialogMode::Automatic)
        StartWorker();
    return true;
}

void CUpdatesDlg::OnDpiChanged(UINT dpi)
{
    CBaseDlg::OnDpiChanged(dpi);
    // Labels scale their own fonts; the button's comes from here.
    if (m_cancel.Handle())
        MakeButtonFont();
}

LOGFONTW CUpdatesDlg::DialogFont() const
{
    LOGFONTW font{};
    // Falls back to DEFAULT_GUI_FONT when the dialog has no font set.
    auto dialogFont = reinterpret_cast<HFONT>(::SendMessageW(m_hwnd, WM_GETFONT, 0, 0));
    ::GetObjectW(dialogFont ? static_cast<HGDIOBJ>(dialogFont) : ::GetStockObject(DEFAULT_GUI_FONT), sizeof font,
                 &font);
    return font;
}

void CUpdatesDlg::MakeTitleFont()
{
    LOGFONTW title = DialogFont();
    title.lfHeight = FontHeightForDpi(110, Dpi());
    title.lfWeight = FW_BOLD;
    // Resetting frees the previous title font; the label gets the new one without a redraw.
    m_titleFont.reset(::CreateFontIndirectW(&title));
    ::SendDlgItemMessageW(m_hwnd, IDC_STATIC_TITLE, WM_SETFONT, reinterpret_cast<WPARAM>(m_titleFont.get()), FALSE);
}

void CUpdatesDlg::MakeButtonFont()
{
    // The main window's bold button font, else the dialog's font in bold
    // (update-only mode has no main window to make one).
    const UINT dpi = Dpi();
    // When a shared button font exists for this DPI, the dialog's own button font is freed and the
    // painter's font cleared.
    if (ButtonFont(dpi)) {
        m_cancel.GetPainter().Font = nullptr;
        m_buttonFont.reset();
    } else {
        LOGFONTW button = DialogFont();
        // 800 is FW_EXTRABOLD.
        button.lfWeight = 800;
        m_buttonFont.reset(::CreateFontIndirectW(&button));
        m_cancel.GetPainter().Font = m_buttonFont.get();
    }
    m_cancel.Invalidate();
}

void CUpdatesDlg::StartWorker()
{
    UpdateWorkerRequest request = ProgramUpdateRequest();
    // Each start gets a fresh CUpdateControl, which the destructor, WM_DESTROY and Close cancel.
    m_model = std::make_unique<CUpdateDialogModel>(std::make_shared<CUpdateControl>(), request.prompt);
    // The labels read something from the first moment on.
    Apply(m_model->OnWorkerMessage(UM_UPDATE_CHECKING, 0, reinterpret_cast<LPARAM>(L"UPDLG_INIT")));
    try {
        // The worker gets the window to post to and the shared control.
        auto worker = std::make_unique<CUpdateWorker>(m_hwnd, m_model->Control(), std::move(request));
        if (worker->Start()) {
            worker.release(); // deletes itself after its run
            return;
        }
    } catch (...) {
        LogCaughtException(GetRootBatch().get(), L"starting the update worker");
    }
    // Reached when Start fails or throws: the view turns to the unknown failure.
    Apply(m_model->OnWorkerMessage(UM_UPDATE_FAILED, 0, reinterpret_cast<LPARAM>(L"UPDLG_FAILEDUNKNOWN")));
}

bool CUpdatesDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT&)
{
    switch (message) {
    case UM_UPDATE_CHECK_RESULT:
        OnCheckResult(wParam, lParam);
        return true;
    case UM_UPDATE_CHECKING:
    case UM_UPDATE_NEWER:
    case UM_UPDATE_PROGRESS:
    case UM_UPDATE_DOWNLOADED:
    case UM_UPDATE_FAILED:
    case UM_UPDATE_NONE:
        OnWorkerMessage(message, wParam, lParam);
        return true;
    case WM_CLOSE:
        // The title bar's close and Alt+F4 are the Cancel button.
        if (m_model && !m_closing)
            Apply(m_model->OnCancelButton());
        else
            Close();
        return true;
    case WM_DESTROY:
        // Posted texts still waiting are freed before the window goes; returning false lets the
        // base handle the destruction too.
        DropPending();
        if (m_model)
            m_model->Control()->Cancel();
        return false;
    default:
        return false;
    }
}

bool CUpdatesDlg::OnCommand(int id, int code, HWND)
{
    // Only IDCANCEL with code 0 or BN_CLICKED, as sent by the button or the Esc key, is handled.
    if (id != IDCANCEL || (code != BN_CLICKED && code != 0))
        return false;
    // Before closing starts, the model decides what Cancel means and may answer with a
    // CancelConfirm box; afterwards Cancel just closes.
    if (m_model && !m_closing)
        Apply(m_model->OnCancelButton());
    else
        Close();
    return true;
}

void CUpdatesDlg::OnFinalMessage()
{
    if (!m_deletesItself)
        return;
    // A zero-delay thread timer fires once the current message is done; if none can be made, the
    // dialog is never freed.
    if (const UINT_PTR timer = ::SetTimer(nullptr, 0, 0, DeleteDyingDialog))
        DyingDialogs()[timer] = this;
    else
        LogFailure(GetRootBatch().get(), L"A closed update dialog could not be freed");
}

void CUpdatesDlg::OnCheckResult(WPARAM, LPARAM lParam)
{
    // Owning the posted string frees it on every path.
    const std::unique_ptr<std::wstring> version = TakePostedText(lParam);
    // Another update dialog may have opened meanwhile: it answers alone.
    if (m_model || !version || version->empty() || IsUpdateDialogOpen()) {
        // Also closes when a worker is already running or no newer version came back.
        Close();
        return;
    }
    HWND owner = ::GetWindow(m_hwnd, GW_OWNER);
    // A minimized owner keeps the focus: the dialog shows without activating.
    if (owner && ::IsIconic(owner))
        ::ShowWindow(m_hwnd, SW_SHOWNOACTIVATE);
    else
        ::ShowWindow(m_hwnd, SW_SHOW);
    StartWorker();
}

void CUpdatesDlg::OnWorkerMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_model || m_closing) {
        // A late newer-version message still has its posted text freed.
        if (message == UM_UPDATE_NEWER)
            TakePostedText(lParam);
        return;
    }
    // Texts and progress show at once; anything that asks, hands over or
    // closes waits until the box the user is reading has its answer.
    if (m_boxDepth > 0 && message != UM_UPDATE_CHECKING && message != UM_UPDATE_PROGRESS) {
        // Deferred messages keep their order and their posted text until replayed or dropped.
        m_deferred.push_back({message, wParam, lParam});
        return;
    }
    Apply(m_model->OnWorkerMessage(message, wParam, lParam));
}

void CUpdatesDlg::ReplayDeferred()
{
    // Stops as soon as a replayed action opens another box or starts closing; the rest wait for
    // the next replay.
    while (!m_deferred.empty() && m_boxDepth == 0 && !m_closing) {
        const Deferred next = m_deferred.front();
        m_deferred.erase(m_deferred.begin());
        Apply(m_model->OnWorkerMessage(next.message, next.wParam, next.lParam));
    }
}

void CUpdatesDlg::DropPending()
{
    for (const Deferred& d : m_deferred)
        if (d.message == UM_UPDATE_NEWER)
            TakePostedText(d.lParam);
    m_deferred.clear();
    // Texts the worker posted and nobody will read.
    MSG message{};
    while (m_hwnd && ::PeekMessageW(&message, m_hwnd, UM_UPDATE_NEWER, UM_UPDATE_NEWER, PM_REMOVE))
        TakePostedText(message.lParam);
    while (m_hwnd && ::PeekMessageW(&message, m_hwnd, UM_UPDATE_CHECK_RESULT, UM_UPDATE_CHECK_RESULT, PM_REMOVE))
        TakePostedText(message.lParam);
}

void CUpdatesDlg::Apply(const UpdateDialogAction& action)
{
    // The view is refreshed before any hand-over or box, so a box shows over current text.
    ShowView();
    if (action.handOver)
        HandOver();
    switch (action.box) {
    case UpdateBox::Confirm:
    case UpdateBox::CancelConfirm: {
        const bool yes = Ask(action.boxTextId);
        // Closing while the box was open ends here without feeding the answer back.
        if (m_closing)
            return;
        // The answer may lead to a further action, applied recursively.
        Apply(m_model->OnBoxAnswer(yes));
        break;
    }
    case UpdateBox::Error:
        Inform(action.boxTextId, MB_ICONERROR);
        break;
    case UpdateBox::Information:
        Inform(action.boxTextId, MB_ICONINFORMATION);
        break;
    case UpdateBox::None:
        break;
    }
    // Deferred messages replay only when this action does not close.
    if (action.close)
        Close();
    else
        ReplayDeferred();
}

void CUpdatesDlg::ShowView()
{
    const UpdateDialogView& view = m_model->View();
    m_status.SetText(view.status);
    m_version.SetText(view.version);
    m_fileSize.SetText(view.fileSize);
    m_percent.SetText(view.progressText);
    m_status.Show(view.statusVisible);
    // A negative percent shows as 0; the bar is shown without activation.
    HWND bar = Item(IDC_UPDATE_PROGRESS_BAR);
    ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(view.percent < 0 ? 0 : view.percent), 0);
    ::ShowWindow(bar, view.progressVisible ? SW_SHOWNA : SW_HIDE);
    m_percent.Show(view.progressVisible);
    const std::wstring caption = GetText(view.buttonId);
    // The caption is set and repainted only when it changed.
    if (m_cancel.Text() != caption) {
        m_cancel.SetText(caption);
        m_cancel.Invalidate();
    }
}

bool CUpdatesDlg::Ask(const std::wstring& textId)
{
    // The counter rises around the box because MessageBoxW runs its own message loop, where worker
    // messages still arrive and OnWorkerMessage defers them.
    ++m_boxDepth;
    const int answer = ::MessageBoxW(m_hwnd, GetText(textId).c_str(), Title().c_str(), MB_YESNO | MB_ICONQUESTION);
    --m_boxDepth;
    return answer == IDYES;
}

void CUpdatesDlg::Inform(const std::wstring& textId, UINT icon)
{
    ++m_boxDepth;
    ::MessageBoxW(m_hwnd, GetText(textId).c_str(), Title().c_str(), MB_OK | icon);
    --m_boxDepth;
}

void CUpdatesDlg::HandOver()
{
    // Without a main window nobody would start the installer for the "-s"
    // instance: update-only mode starts it here.
    const bool updateOnly = m_mode == UpdateDialogMode::UpdateOnly;
    const LaunchRequest request =
        updateOnly ? UpdaterRequest(Installation().ProgramName) : UpdateHandOverRequest();
    // The launcher returns a Win32 error code; ERROR_SUCCESS means the hand-over started.
    const DWORD error = UpdateLauncher()(request);
    if (error == ERROR_SUCCESS)
        return;
    Log32BitError(GetRootBatch().get(), L"The downloaded update could not be handed over to " + request.file, error);
    // On failure the status text and a warning box tell the user the update was not installed.
    m_status.SetText(GetText(L"UPDLG_NOTINSTALLED"));
    Inform(L"UPDLG_NOTINSTALLEDMSG", MB_ICONWARNING);
}

void CUpdatesDlg::Close()
{
    // Repeated calls do nothing; the first cancels the worker and ends the dialog as cancelled.
    if (m_closing)
        return;
    m_closing = true;
    if (m_model)
        m_model->Control()->Cancel();
    End(IDCANCEL);
}

void RunUpdateDialog(HWND owner, UpdateDialogMode mode)
{
    // Automatic mode returns at once; the dialog lives on modeless and deletes itself.
    if (mode == UpdateDialogMode::Automatic) {
        CUpdatesDlg::StartAutomatic(owner);
        return;
    }
    // Only one manual update dialog at a time: a second request gets an information box.
    if (IsUpdateDialogOpen()) {
        ::MessageBoxW(owner, GetText(L"NOUPDATESMSG").c_str(), Title().c_str(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    CUpdatesDlg dialog(owner, mode);
    // DoModal returns -1 when the dialog could not be created.
    if (dialog.DoModal() == -1)
        Log32BitError(GetRootBatch().get(), L"The update dialog could not be shown", ::GetLastError());
}

void InstallUpdateDialogHook(CStartupHookTable& hooks)
{
    // The startup step ignores its arguments and runs the update-only dialog without an owner.
    hooks.Set(StartupStep::UpdateDialog, [](CRegistryCleanerApp&, std::wstring_view) {
        RunUpdateDialog(nullptr, UpdateDialogMode::UpdateOnly);
    });
}
