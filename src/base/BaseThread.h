#pragma once
// A worker object with its own operating-system thread. The thread is created
// suspended when the object is constructed and started by Start(); on it run
// the initialisation hook and Run(). When the run ends the object posts
// UM_THREAD_DONE to its notify target: a window, or with kNotifyThread a
// thread id. With kDeleteSelf the object deletes itself after the run.
#include "base/Unique.h"
#include <atomic>

constexpr UINT UM_THREAD_DONE = 0x804B;

class CBaseThread {
public:
    enum State : LONG { StateNone = 0, StateCreated = 1, StateRunning = 2, StateFinished = 3 };
    enum Flags : DWORD { kNotifyThread = 1, kDeleteSelf = 2 };

    // notifyTarget: an HWND or, with kNotifyThread, a thread id; 0 for none.
    // Throws CErrorCodeException (Win32) when the thread cannot be created.
    explicit CBaseThread(UINT_PTR notifyTarget = 0, DWORD flags = 0);
    CBaseThread(const CBaseThread&) = delete;
    CBaseThread& operator=(const CBaseThread&) = delete;

    // Starts the thread; only from the created state.
    bool Start();
    // Creates the thread again, suspended, for another run of the same
    // object; only after the previous run finished. Throws as the constructor.
    void CreateAgain();
    State GetState() const noexcept { return static_cast<State>(m_state.load()); }
    DWORD ThreadId() const noexcept { return m_threadId; }
    HANDLE ThreadHandle() const noexcept { return m_thread.get(); }
    // flags: only kNotifyThread is taken.
    void SetNotifyTarget(UINT_PTR target, DWORD flags);
    UINT_PTR NotifyTarget() const noexcept { return m_notifyTarget.load(); }
    bool NotifiesThread() const noexcept { return (m_flags.load() & kNotifyThread) != 0; }

    // Owners Wait() before destroying an object whose thread runs.
    virtual bool InitInstance() { return true; }
    virtual ~CBaseThread();
    virtual DWORD Run() = 0;
    virtual WPARAM DoneWParam() { return reinterpret_cast<WPARAM>(this); }
    virtual LPARAM DoneLParam(DWORD result) { return static_cast<LPARAM>(result); }
    // Waits for the thread without time-out.
    virtual void Wait();

protected:
    DWORD Flags() const noexcept { return m_flags.load(); }
    // Posts a message to the notify target (a window or a thread); nothing
    // while there is none.
    void Post(UINT message, WPARAM wParam, LPARAM lParam) const;

private:
    void CreateSuspended();
    static DWORD WINAPI ThreadProc(void* self);
    DWORD Execute();
    void PostDone(DWORD result);

    UniqueHandle m_thread;
    DWORD m_threadId = 0;
    std::atomic<LONG> m_state{StateNone};
    std::atomic<bool> m_abandoned{false};
    std::atomic<UINT_PTR> m_notifyTarget;
    std::atomic<DWORD> m_flags;
};
