/*
 * Runs a self-deleting worker thread whose message loop hands each message to OnThreadMessage
 * until WM_QUIT. Post first waits for the ready event, which Run sets once the queue exists. Call
 * posts a CallRecord from its own stack plus a completion event, then blocks until Run sets that
 * event. Quit and Wait post WM_QUIT and wait on a duplicated thread handle.
 */
#include "base/SimpleThreadMessageMap.h"
#include "base/LoggingExceptions.h"

CSimpleThreadMessageMap::CSimpleThreadMessageMap(UINT_PTR notifyTarget, DWORD flags)
    : CBaseThread(notifyTarget, flags | kDeleteSelf)
{
    // Manual-reset and unsignalled: InitInstance clears it, Run sets it once the queue exists, and
    // it then stays set so every later Post passes its wait at once.
    m_ready.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!m_ready)
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32);
}

CSimpleThreadMessageMap::~CSimpleThreadMessageMap() = default;

bool CSimpleThreadMessageMap::InitInstance()
{
    ::ResetEvent(m_ready.get());
    return true;
}

DWORD CSimpleThreadMessageMap::Run()
{
    MSG msg;
    ::PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE); // creates the queue
    ::SetEvent(m_ready.get());
    for (;;) {
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1)
            break;
        if (msg.message == UM_THREAD_CALL) {
            // The record lives on the stack of the thread blocked in Call, and it stays valid
            // until the completion event is set.
            auto* call = reinterpret_cast<const CallRecord*>(msg.wParam);
            try {
                OnThreadMessage(call->message, call->wParam, call->lParam);
            } catch (...) {
                ::SetEvent(reinterpret_cast<HANDLE>(msg.lParam));
                throw;
            }
            ::SetEvent(reinterpret_cast<HANDLE>(msg.lParam));
            continue;
        }
        OnThreadMessage(msg.message, msg.wParam, msg.lParam);
    }
    // After WM_QUIT, GetMessageW returns 0 and msg.wParam holds the code given with the quit
    // message.
    return static_cast<DWORD>(msg.wParam);
}

void CSimpleThreadMessageMap::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (::WaitForSingleObject(m_ready.get(), 5000) != WAIT_OBJECT_0)
        throw CMessageException(L"message map thread never reached ready state");
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (::PostThreadMessageW(ThreadId(), message, wParam, lParam))
            return;
        ::Sleep(250);
    }
    throw CMessageException(L"PostThreadMessage failed repeatedly");
}

void CSimpleThreadMessageMap::Call(UINT message, WPARAM wParam, LPARAM lParam)
{
    UniqueHandle done(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done)
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32);
    CallRecord call{message, wParam, lParam};
    // Keep our own handle to the thread: if it ends while we wait, the call
    // never completes and we must not wait forever.
    HANDLE thread = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), ThreadHandle(), ::GetCurrentProcess(), &thread, SYNCHRONIZE, FALSE, 0);
    UniqueHandle threadCopy(thread);
    Post(UM_THREAD_CALL, reinterpret_cast<WPARAM>(&call), reinterpret_cast<LPARAM>(done.get()));
    HANDLE handles[2] = {done.get(), threadCopy.get()};
    ::WaitForMultipleObjects(threadCopy ? 2 : 1, handles, FALSE, INFINITE);
}

void CSimpleThreadMessageMap::Wait()
{
    Quit(INFINITE);
}

bool CSimpleThreadMessageMap::Quit(DWORD timeoutMs)
{
    // A thread that never ran or has already ended gets no WM_QUIT; the result is true only when
    // it has finished.
    if (GetState() != StateRunning)
        return GetState() == StateFinished;
    HANDLE thread = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), ThreadHandle(), ::GetCurrentProcess(), &thread, SYNCHRONIZE,
                           FALSE, 0))
        return false;
    // The duplicate outlives this object, which may delete itself while the wait is in progress.
    UniqueHandle threadCopy(thread);
    ::PostThreadMessageW(ThreadId(), WM_QUIT, 0, 0);
    return ::WaitForSingleObject(threadCopy.get(), timeoutMs) == WAIT_OBJECT_0;
}
