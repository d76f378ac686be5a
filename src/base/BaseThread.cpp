/*
 * Runs a worker object on its own operating-system thread. The constructor creates the thread
 * suspended, Start resumes it, and ThreadProc hands control to Execute, which runs InitInstance
 * and Run, marks the run finished, posts the done message and, with kDeleteSelf, deletes the
 * object. The state moves only from Created to Running to Finished, and CreateAgain makes a new
 * suspended thread only from Finished. The destructor lets a never-started thread run to an
 * immediate end by setting the abandoned flag before resuming it.
 */
#include "base/BaseThread.h"
#include "base/StructuredExceptions.h"
#include "base/LoggingExceptions.h"

CBaseThread::CBaseThread(UINT_PTR notifyTarget, DWORD flags) : m_notifyTarget(notifyTarget), m_flags(flags)
{
    CreateSuspended();
}

void CBaseThread::CreateSuspended()
{
    // The thread receives this but stays suspended until ResumeThread, so a derived object is
    // fully constructed before Execute can call its virtual hooks.
    m_thread.reset(::CreateThread(nullptr, 0, &CBaseThread::ThreadProc, this, CREATE_SUSPENDED, &m_threadId));
    if (!m_thread)
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32);
    m_state = StateCreated;
}

void CBaseThread::CreateAgain()
{
    if (m_state != StateFinished)
        throw CMessageException(L"a thread can be created again only after its run");
    // The qualified call reaches the base Wait even when it is overridden, so the previous thread
    // has ended before CreateSuspended replaces and closes its handle.
    CBaseThread::Wait();
    CreateSuspended();
}

CBaseThread::~CBaseThread()
{
    // A thread that was never started must not outlive its object: let it
    // run to an immediate end.
    if (m_state == StateCreated && m_thread) {
        // Set before resuming so that ThreadProc returns 0 without calling Execute; during base
        // destruction the derived Run no longer exists.
        m_abandoned = true;
        ::ResumeThread(m_thread.get());
        ::WaitForSingleObject(m_thread.get(), INFINITE);
    }
}

bool CBaseThread::Start()
{
    LONG expected = StateCreated;
    // Only one caller can move Created to Running; a second Start, or a Start after the run, gets
    // false.
    if (!m_state.compare_exchange_strong(expected, StateRunning))
        return false;
    if (::ResumeThread(m_thread.get()) == static_cast<DWORD>(-1)) {
        // ResumeThread reports failure as (DWORD)-1; the state goes back to Created so Start can
        // be tried again.
        m_state = StateCreated;
        return false;
    }
    return true;
}

void CBaseThread::SetNotifyTarget(UINT_PTR target, DWORD flags)
{
    m_notifyTarget = target;
    // Only the kNotifyThread bit is replaced and kDeleteSelf is kept: m_flags 3 with flags 0 gives
    // 2.
    m_flags = (m_flags.load() & ~kNotifyThread) | (flags & kNotifyThread);
}

void CBaseThread::Wait()
{
    // A thread still in Created is suspended, and waiting on it would never return.
    if (m_thread && m_state != StateCreated)
        ::WaitForSingleObject(m_thread.get(), INFINITE);
}

DWORD WINAPI CBaseThread::ThreadProc(void* param)
{
    auto* self = static_cast<CBaseThread*>(param);
    if (self->m_abandoned)
        return 0;
    return self->Execute();
}

DWORD CBaseThread::Execute()
{
    CStructuredExceptionScope translate;
    DWORD result = 0;
    try {
        if (InitInstance())
            result = Run();
    } catch (...) {
        // An exception escaping the run ends it with result 0.
        result = 0;
    }
    // Finished is stored before the done message goes out, so its receiver already sees
    // StateFinished and may call CreateAgain.
    m_state = StateFinished;
    // The flag is read into a local before PostDone and the delete, because no member may be
    // touched after delete this.
    const bool deleteSelf = (m_flags.load() & kDeleteSelf) != 0;
    PostDone(result);
    if (deleteSelf)
        delete this;
    return result;
}

void CBaseThread::PostDone(DWORD result)
{
    if (m_notifyTarget.load() == 0)
        return;
    Post(UM_THREAD_DONE, DoneWParam(), DoneLParam(result));
}

void CBaseThread::Post(UINT message, WPARAM wParam, LPARAM lParam) const
{
    const UINT_PTR target = m_notifyTarget.load();
    if (target == 0)
        return;
    if (m_flags.load() & kNotifyThread)
        ::PostThreadMessageW(static_cast<DWORD>(target), message, wParam, lParam);
    else
        ::PostMessageW(reinterpret_cast<HWND>(target), message, wParam, lParam);
}
