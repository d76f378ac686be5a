/*
 * Keeps at most one whitelist download at a time in a process-wide slot. Start claims the slot and
 * launches a self-deleting thread, the thread's Run releases it through Finish, and IsRunning,
 * WaitWhileRunning and LastResult read it. The idle event is the handshake between them: it is
 * reset when a request is claimed and set again by Finish, so a scan's registered wait returns
 * once the download ends or its time runs out.
 */
#include "app/WhiteListDownload.h"
#include "app/SuiteCalls.h"
#include "base/BaseThread.h"
#include "base/Text.h"
#include "exclusions/WhiteList.h"
#include "logs/DebuggingLog.h"
#include <atomic>

namespace {

// The one request's state. It lives as long as the process: the request's
// thread may still be finishing while static objects are destroyed.
struct CRequestSlot {
    std::atomic<bool> running{false};
    // Stays -1 until a request finishes; -1 is also what a request reports when it threw or its
    // thread could not start.
    std::atomic<long> lastResult{-1};
    // Manual-reset and created set, so a wait before any request returns at once.
    HANDLE idle = ::CreateEventW(nullptr, TRUE, TRUE, nullptr); // set while no request runs
};

CRequestSlot& Slot()
{
    // Created on the first call (thread-safely, as a function-local static) and never deleted.
    static CRequestSlot* slot = new CRequestSlot;
    return *slot;
}

void Finish(long result)
{
    CRequestSlot& slot = Slot();
    // The result is stored before running clears and the event is set, so anyone woken by idle
    // reads this request's result.
    slot.lastResult = result;
    slot.running = false;
    ::SetEvent(slot.idle);
}

class CWhiteListRequest : public CBaseThread {
public:
    CWhiteListRequest(std::wstring dataFolder, const CSuiteBinding& binding)
        : CBaseThread(0, kDeleteSelf), m_path(std::move(dataFolder) + L"\\" + kWhiteListDataFile), m_binding(binding)
    {
    }

    DWORD Run() override
    {
        // Stays -1 when the sync throws, so LastResult shows a failure.
        long result = -1;
        try {
            CMultithreadedApartment apartment;
            result = static_cast<long>(SyncSuiteFile(m_binding, m_path, kWhiteListProduct, kWhiteListDataFile));
            if (result != 0)
                LogFailure(GetRootBatch().get(), L"Whitelist download failed: " + SuiteResultText(result));
        } catch (...) {
            LogCaughtException(GetRootBatch().get(), L"whitelist download");
        }
        Finish(result);
        return static_cast<DWORD>(result);
    }

private:
    std::wstring m_path;
    CSuiteBinding m_binding;
};

} // namespace

bool CWhiteListDownload::Start(const std::wstring& dataFolder, const CSuiteBinding& binding)
{
    CRequestSlot& slot = Slot();
    // exchange claims the slot atomically: of two concurrent starts, only the one that sees false
    // proceeds.
    if (slot.running.exchange(true))
        return false;
    ::ResetEvent(slot.idle);
    // idle was reset before the thread exists, so a wait begun right after Start returns already
    // blocks.
    try {
        auto* request = new CWhiteListRequest(dataFolder, binding);
        if (!request->Start()) {
            delete request;
            // A thread that never started must still release the slot and set idle, or no later
            // Start could succeed.
            Finish(-1);
            return false;
        }
        return true;
    } catch (...) {
        LogCaughtException(GetRootBatch().get(), L"starting the whitelist download");
        Finish(-1);
        return false;
    }
}

bool CWhiteListDownload::IsRunning()
{
    return Slot().running;
}

bool CWhiteListDownload::WaitWhileRunning(DWORD ms)
{
    return ::WaitForSingleObject(Slot().idle, ms) == WAIT_OBJECT_0;
}

long CWhiteListDownload::LastResult()
{
    return Slot().lastResult;
}

void RegisterWhiteListDownloadWait(DWORD waitMs)
{
    RegisterWhiteListSource(WhiteListSource::DownloadWait, [waitMs](CWhiteListSifter&) {
        // Without a running request the source returns at once and logs nothing.
        if (!CWhiteListDownload::IsRunning())
            return;
        const ULONGLONG start = ::GetTickCount64();
        const bool finished = CWhiteListDownload::WaitWhileRunning(waitMs);
        const auto waited = static_cast<unsigned long long>(::GetTickCount64() - start);
        // The wait is measured rather than taken from waitMs, so the log shows the time actually
        // spent.
        LogInfo(GetRootBatch().get(),
                finished ? FormatText(L"Waited %llu ms for the whitelist download to finish", waited)
                         : FormatText(L"The whitelist download still runs after %llu ms; the data file is read as it is",
                                      waited));
    });
}
