/*
 * Turns each event of an update run into new label texts and at most one action for the dialog.
 * Worker messages arrive through OnWorkerMessage, which hands the offer and progress cases to
 * OnNewer and OnProgress. The user's replies come back through OnBoxAnswer and OnCancelButton. The
 * model records in m_asked which Yes/No box it last asked for, so an answer is matched to its
 * question, and it reads buttonId to tell whether Cancel means stopping a running update or just
 * closing. Each model counts itself in a process-wide counter that IsUpdateDialogOpen reads.
 */
#include "app/UpdateDialogModel.h"
#include "base/Text.h"
#include "base/WindowMessages.h"
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include <atomic>

namespace {

// Each constructor increments and each destructor decrements this count, so it returns to 0 only
// when every model is gone.
std::atomic<int> g_openUpdateDialogs{0};

} // namespace

bool IsUpdateDialogOpen()
{
    return g_openUpdateDialogs.load() > 0;
}

LaunchRequest UpdateHandOverRequest()
{
    // Opens the program's own file with "-s", passing the program folder and SW_SHOWNORMAL; the
    // dialog starts it after UM_UPDATE_DOWNLOADED has set handOver.
    return {L"open", ProgramFilePath(), L"-s", Installation().ProgramFolder, SW_SHOWNORMAL};
}

CUpdateDialogModel::CUpdateDialogModel(std::shared_ptr<CUpdateControl> control, bool prompt)
    : m_control(std::move(control)), m_prompt(prompt)
{
    ++g_openUpdateDialogs;
}

CUpdateDialogModel::~CUpdateDialogModel()
{
    --g_openUpdateDialogs;
}

UpdateDialogAction CUpdateDialogModel::OnWorkerMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    UpdateDialogAction action;
    switch (message) {
    case UM_UPDATE_CHECKING:
        m_view.buttonId = L"CANCEL";
        // A nonzero lParam is a text id the worker posted as the address of a static literal
        // (UPDLG_INIT or UPDLG_CHK), so nothing is freed here; zero falls back to UPDLG_CHK.
        m_view.status = GetText(lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"UPDLG_CHK");
        m_view.version = GetText(L"UPDLG_CHKNEWVERSION");
        break;
    case UM_UPDATE_NEWER: {
        // Unlike the other messages, this one carries a heap string from PostOwnedText; taking it
        // frees it on return, and a null lParam yields an empty version.
        std::unique_ptr<std::wstring> version = TakePostedText(lParam);
        return OnNewer(version ? *version : std::wstring());
    }
    case UM_UPDATE_PROGRESS:
        // wParam holds the bytes received and lParam the total, as the worker's OnProgress posts
        // them.
        return OnProgress(wParam, static_cast<unsigned long long>(lParam));
    case UM_UPDATE_DOWNLOADED:
        // Both labels say the download completed, and handOver tells the dialog to start
        // UpdateHandOverRequest.
        m_view.status = m_view.version = GetText(L"UPDLG_DWNCOMPLETED");
        m_view.buttonId = L"CLOSE";
        action.handOver = true;
        break;
    case UM_UPDATE_FAILED:
        m_view.status = GetText(L"UPDLG_DWNFAILED");
        m_view.buttonId = L"CLOSE";
        action.box = UpdateBox::Error;
        // A text id from the worker, static like the checking ones; UPDLG_FAILED is used when none
        // was posted.
        action.boxTextId = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"UPDLG_FAILED";
        break;
    case UM_UPDATE_NONE:
        m_view.status = GetText(L"UPDLG_NO1");
        m_view.version = GetText(L"UPDLG_NO2");
        m_view.buttonId = L"CLOSE";
        action.box = UpdateBox::Information;
        action.boxTextId = L"UPDLG_NO3";
        // close together with an Information box: the dialog closes once the user dismisses the
        // box.
        action.close = true;
        break;
    default:
        break;
    }
    return action;
}

UpdateDialogAction CUpdateDialogModel::OnNewer(const std::wstring& version)
{
    // The version line is set in both cases; only the status and the box depend on whether the
    // user is asked first.
    m_view.version = GetText(L"UPDLG_DWNVERSION", {{L"UPDATE_VERSION", version}});
    UpdateDialogAction action;
    if (m_prompt) {
        // Recording Confirm in m_asked is what lets OnBoxAnswer treat the next answer as the
        // download question; without it a Yes would do nothing.
        m_asked = action.box = UpdateBox::Confirm;
        action.boxTextId = L"UPDLG_CONFIRM";
    } else {
        // Without prompting, the worker does not wait for an answer and downloads at once, so the
        // status says so now.
        m_view.status = GetText(L"UPDLG_DWNLOADING");
    }
    return action;
}

UpdateDialogAction CUpdateDialogModel::OnProgress(unsigned long long received, unsigned long long total)
{
    // Without a total there is no percentage to show.
    if (total > 0) {
        // The percentage is received*100/total, capped at 100: 5,242,880 of 10,485,760 bytes gives
        // 50, and a count above the total still shows 100.
        m_view.percent = static_cast<int>(std::min<unsigned long long>(received * 100 / total, 100));
        m_view.progressText = std::to_wstring(m_view.percent) + L" %";
    } else {
        // -1 leaves the bar without a known position.
        m_view.percent = -1;
        m_view.progressText.clear();
    }
    // Without a total only what has arrived is known.
    const std::wstring size = total > 0 ? FormatText(L"%lld KB/%lld KB", static_cast<long long>(received / 1024),
                                                     static_cast<long long>(total / 1024))
                                        : FormatText(L"%lld KB", static_cast<long long>(received / 1024));
    // Sizes are whole kilobytes, truncated: 1,500,000 of 3,000,000 bytes reads 1464 KB/2929 KB.
    m_view.fileSize = GetText(L"UPDLG_DWNPERCEN", {{L"DOWNLOAD_PROGRESS", size}});
    m_view.status = GetText(L"UPDLG_DWNLOADING");
    return {};
}

UpdateDialogAction CUpdateDialogModel::Decline()
{
    // Cancel also sets the answer event, so a worker blocked in WaitForAnswer wakes and gets
    // false.
    m_control->Cancel();
    m_view.status = GetText(L"UPDLG_DWNCANCELLED");
    // Hiding status and progress leaves only the version line and a Close button while the dialog
    // closes.
    m_view.statusVisible = false;
    m_view.progressVisible = false;
    m_view.buttonId = L"CLOSE";
    UpdateDialogAction action;
    action.close = true;
    return action;
}

UpdateDialogAction CUpdateDialogModel::OnBoxAnswer(bool yes)
{
    // std::exchange clears m_asked first, so a second answer to the same box, or an answer when no
    // box was asked, falls through and does nothing.
    const UpdateBox asked = std::exchange(m_asked, UpdateBox::None);
    UpdateDialogAction action;
    if (asked == UpdateBox::Confirm) {
        // No to the download question behaves like a Cancel: the worker stops and the dialog
        // closes.
        if (!yes)
            return Decline();
        m_view.status = GetText(L"UPDLG_DWNLOADING");
        // Releases the worker waiting in WaitForAnswer, which then starts the download.
        m_control->Answer(true);
    } else if (asked == UpdateBox::CancelConfirm && yes) {
        m_control->Cancel();
        action.close = true;
    }
    return action;
}

UpdateDialogAction CUpdateDialogModel::OnCancelButton()
{
    UpdateDialogAction action;
    // The button reads CANCEL in the initial view and after UM_UPDATE_CHECKING; after a download,
    // a failure, a decline or no update it reads CLOSE, and a press just cancels and closes.
    if (m_view.buttonId == L"CANCEL") {
        // Stopping is confirmed first; the Yes arrives through OnBoxAnswer's CancelConfirm branch.
        m_asked = action.box = UpdateBox::CancelConfirm;
        action.boxTextId = L"UPDLG_CANCELCONFIRM";
    } else {
        m_control->Cancel();
        action.close = true;
    }
    return action;
}
