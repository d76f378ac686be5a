#pragma once
// A self-deleting worker thread with its own message queue: every thread
// message is handed to OnThreadMessage until WM_QUIT, whose wParam becomes the
// thread's result.
#include "base/BaseThread.h"

constexpr UINT UM_THREAD_CALL = 0x804C;

class CSimpleThreadMessageMap : public CBaseThread {
public:
    explicit CSimpleThreadMessageMap(UINT_PTR notifyTarget = 0, DWORD flags = 0);
    ~CSimpleThreadMessageMap() override;

    // Posts a message to the thread. Waits at most 5000 ms for its queue, then
    // tries PostThreadMessageW up to 20 times, 250 ms apart. Throws
    // CMessageException when either fails.
    void Post(UINT message, WPARAM wParam, LPARAM lParam);
    // Dispatches a message on the thread and waits until it was handled.
    void Call(UINT message, WPARAM wParam, LPARAM lParam);
    // Posts WM_QUIT when the thread runs and waits for the thread to end.
    void Wait() override;
    // As Wait, but for at most timeoutMs; safe although the object deletes
    // itself when the thread ends. Returns whether the thread ended.
    bool Quit(DWORD timeoutMs);

protected:
    bool InitInstance() override;
    DWORD Run() override;
    virtual void OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

private:
    struct CallRecord {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    UniqueHandle m_ready;
};
