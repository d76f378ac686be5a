/*
 * Runs one update attempt on a worker thread and reports each step to the dialog by posted
 * messages. Run sets up the apartment and a suite instance. Work checks for an update, compares
 * versions, offers the new one and downloads it, and OnProgress is the download's callback.
 * CUpdateControl is the only channel back from the dialog: its manual-reset event wakes the
 * waiting worker, and its cancelled flag is checked before posts and at each progress callback.
 * Text ids are posted as addresses of static literals; only the offered version travels as a heap
 * string that the dialog takes over.
 */
#include "app/UpdateWorker.h"
#include "app/SuiteCalls.h"
#include "app/UpdateVersion.h"
#include "base/LoggingExceptions.h"
#include "base/WindowMessages.h"
#include "config/Installation.h"
#include "config/Settings.h"
#include "logs/DebuggingLog.h"

namespace {

// Progress is posted at most this often (and for the last piece), so that a
// fast download does not flood the dialog's queue.
constexpr ULONGLONG kProgressIntervalMs = 100;

} // namespace

// Manual-reset and initially unset: once Answer or Cancel sets it, every later wait returns at
// once.
CUpdateControl::CUpdateControl() : m_answered(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    if (!m_answered)
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32);
}

void CUpdateControl::Cancel()
{
    // Setting the event as well wakes a worker blocked in WaitForAnswer, which then returns false.
    m_cancelled = true;
    ::SetEvent(m_answered.get());
}

void CUpdateControl::Answer(bool download)
{
    // The flag is stored before the event is set, so the woken worker reads this answer.
    m_accepted = download;
    ::SetEvent(m_answered.get());
}

bool CUpdateControl::WaitForAnswer() const
{
    ::WaitForSingleObject(m_answered.get(), INFINITE);
    // A cancel outweighs a Yes given earlier.
    return m_accepted && !m_cancelled;
}

UpdateWorkerRequest ProgramUpdateRequest()
{
    const CInstallation& installation = Installation();
    // prompt is true unless the PromptUpdates setting reads 0.
    return UpdateWorkerRequest{installation.UProductID, installation.Version,
                               installation.ProgramFolder + L"\\SetUp.exe", ReadSetting(Setting::PromptUpdates) != 0};
}

bool PostOwnedText(HWND window, UINT message, WPARAM wParam, const std::wstring& text)
{
    auto owned = std::make_unique<std::wstring>(text);
    // If the post fails, the unique_ptr still frees the string; only after success is ownership
    // released to the receiver, which takes it back with TakePostedText.
    if (!::PostMessageW(window, message, wParam, reinterpret_cast<LPARAM>(owned.get())))
        return false;
    owned.release();
    return true;
}

std::unique_ptr<std::wstring> TakePostedText(LPARAM lParam)
{
    return std::unique_ptr<std::wstring>(reinterpret_cast<std::wstring*>(lParam));
}

CUpdateWorker::CUpdateWorker(HWND dialog, std::shared_ptr<CUpdateControl> control, UpdateWorkerRequest request,
                             const CSuiteBinding& binding)
    : CBaseThread(reinterpret_cast<UINT_PTR>(dialog), kDeleteSelf), m_control(std::move(control)),
      m_request(std::move(request)), m_binding(binding)
{
}

void CUpdateWorker::PostText(UINT message, const wchar_t* textId) const
{
    // Nothing is posted after a cancel; the literal's address becomes the lParam, which the dialog
    // only reads.
    if (!m_control->Cancelled())
        Post(message, 0, reinterpret_cast<LPARAM>(textId));
}

DWORD CUpdateWorker::Run()
{
    try {
        CMultithreadedApartment apartment;
        CSuiteInstance instance(m_binding);
        Work(instance);
        // 1 for any run that leaves Work, including no update, a decline or a cancel; 0 follows an
        // exception.
        return 1;
    } catch (const CException&) {
        LogCaughtException(GetRootBatch().get(), L"update worker");
        // The failure message goes out only if the run was not cancelled, through PostText.
        PostText(UM_UPDATE_FAILED, L"UPDLG_FAILED");
    } catch (...) {
        LogCaughtException(GetRootBatch().get(), L"update worker");
        PostText(UM_UPDATE_FAILED, L"UPDLG_FAILEDUNKNOWN");
    }
    return 0;
}

void CUpdateWorker::Work(const CSuiteInstance& instance)
{
    const CSuiteBinding& sq = instance.Binding();
    PostText(UM_UPDATE_CHECKING, L"UPDLG_INIT");
    const DWORD checked = sq.checkForUpdate(instance.Handle(), m_request.product.c_str(),
                                            m_request.currentVersion.c_str(), L"");
    // The second checking message switches the status to UPDLG_CHK before the check's result is
    // examined.
    PostText(UM_UPDATE_CHECKING, L"UPDLG_CHK");
    if (checked != 0) {
        LogFailure(GetRootBatch().get(), L"Update check failed: " + SuiteResultText(checked));
        PostText(UM_UPDATE_FAILED, L"UPDLG_FAILED");
        return;
    }
    const wchar_t* available = sq.getAvailableVersion(instance.Handle());
    const std::wstring version = available ? available : L"";
    // An empty or not newer available version ends the run with UM_UPDATE_NONE, unless it was
    // cancelled.
    if (!IsNewerVersion(m_request.currentVersion, version)) {
        if (!m_control->Cancelled())
            Post(UM_UPDATE_NONE, 0, 0);
        return;
    }
    // The version goes as an owned heap string; when the post fails, the run simply ends.
    if (m_control->Cancelled() || !PostOwnedText(reinterpret_cast<HWND>(NotifyTarget()), UM_UPDATE_NEWER, 0, version))
        return;
    // Only with prompting does the worker block here until Answer or Cancel; a No or a cancel ends
    // the run with no further message.
    if (m_request.prompt && !m_control->WaitForAnswer())
        return;
    const DWORD downloaded = sq.downloadUpdate(instance.Handle(), m_request.target.c_str(), OnProgress, this);
    // A cancel during the download outweighs its result, so neither failure nor completion is
    // reported.
    if (m_control->Cancelled())
        return;
    if (downloaded != 0) {
        LogFailure(GetRootBatch().get(), L"Update download failed: " + SuiteResultText(downloaded));
        PostText(UM_UPDATE_FAILED, L"UPDLG_FAILED");
        return;
    }
    Post(UM_UPDATE_DOWNLOADED, 0, 0);
}

int WINAPI CUpdateWorker::OnProgress(void* context, ULONGLONG received, ULONGLONG, ULONGLONG total)
{
    auto* self = static_cast<CUpdateWorker*>(context);
    // The callback returns nonzero on every call after a cancel, which is how the download ends at
    // its next piece.
    if (self->m_control->Cancelled())
        return 1;
    const ULONGLONG now = ::GetTickCount64();
    // Posts at most once per 100 ms, and also whenever received equals total, so the final full
    // count is not skipped by the interval.
    if (received == total || now - self->m_lastProgressTick >= kProgressIntervalMs) {
        self->m_lastProgressTick = now;
        self->Post(UM_UPDATE_PROGRESS, static_cast<WPARAM>(received), static_cast<LPARAM>(total));
    }
    return 0;
}
