/*
 * Checks the CBaseThread life cycle: created suspended, run once after Start, waited on, then
 * UM_THREAD_DONE is posted with the object in wParam and Run's result in lParam, to a thread id
 * (kNotifyThread) or to a window. It also covers kDeleteSelf, an object never started, and
 * CSimpleThreadMessageMap handling posted and called messages in order on its own thread, then
 * deleting itself on Quit.
 */
#include "base/BaseThread.h"
#include "base/SimpleThreadMessageMap.h"
#include "base/LoggingExceptions.h"
#include <gtest/gtest.h>
#include <atomic>

namespace {

// Waits for one UM_THREAD_DONE on this thread's queue.
bool WaitForDone(MSG& msg, DWORD timeoutMs = 5000)
{
    // Polls the queue for UM_THREAD_DONE only, sleeping in 50 ms waits for a posted message;
    // unsigned tick subtraction still works when the tick count wraps.
    DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < timeoutMs) {
        if (::PeekMessageW(&msg, nullptr, UM_THREAD_DONE, UM_THREAD_DONE, PM_REMOVE))
            return true;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE);
    }
    return false;
}

// target is a thread id or a window handle cast to UINT_PTR, chosen by the flags; m_destroyed,
// when set, counts destructor runs, and m_fail makes Run throw.
class CountingThread : public CBaseThread {
public:
    CountingThread(UINT_PTR target, DWORD flags, std::atomic<int>* destroyed = nullptr, bool fail = false)
        : CBaseThread(target, flags), m_destroyed(destroyed), m_fail(fail) {}
    ~CountingThread() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }
    DWORD Run() override
    {
        if (m_fail)
            throw CMessageException(L"run failed");
        // Expected back as the notification's lParam.
        return 42;
    }

private:
    std::atomic<int>* m_destroyed;
    bool m_fail;
};

} // namespace

TEST(BaseThread, RunsOnlyAfterStartAndNotifiesTheThread)
{
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); // our queue
    CountingThread thread(::GetCurrentThreadId(), CBaseThread::kNotifyThread);
    EXPECT_EQ(thread.GetState(), CBaseThread::StateCreated);
    ::Sleep(50);
    EXPECT_EQ(thread.GetState(), CBaseThread::StateCreated); // suspended until started
    ASSERT_TRUE(thread.Start());
    EXPECT_FALSE(thread.Start()); // only from the created state
    thread.Wait();
    EXPECT_EQ(thread.GetState(), CBaseThread::StateFinished);
    ASSERT_TRUE(WaitForDone(msg));
    EXPECT_EQ(msg.wParam, reinterpret_cast<WPARAM>(&thread));
    EXPECT_EQ(msg.lParam, 42);
}

TEST(BaseThread, ExceptionEndsRunWithResultZeroAndNotifiesAWindow)
{
    // A message-only window of this thread, so its notification is fetched through this thread's
    // queue with msg.hwnd set to it.
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    CountingThread thread(reinterpret_cast<UINT_PTR>(window), 0, nullptr, true);
    ASSERT_TRUE(thread.Start());
    thread.Wait();
    MSG msg;
    ASSERT_TRUE(WaitForDone(msg));
    EXPECT_EQ(msg.hwnd, window);
    // The exception ends Run, and the notification still goes out, carrying 0 instead of a result.
    EXPECT_EQ(msg.lParam, 0);
    ::DestroyWindow(window);
}

TEST(BaseThread, SelfDeletingObjectIsGoneAfterItsRun)
{
    std::atomic<int> destroyed{0};
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    auto* thread = new CountingThread(::GetCurrentThreadId(), CBaseThread::kNotifyThread | CBaseThread::kDeleteSelf,
                                      &destroyed);
    ASSERT_TRUE(thread->Start());
    ASSERT_TRUE(WaitForDone(msg));
    // The destructor may run only after the notification is posted, so the test polls for up to
    // 100 * 10 ms.
    for (int i = 0; i < 100 && destroyed == 0; ++i)
        ::Sleep(10);
    EXPECT_EQ(destroyed, 1);
}

TEST(BaseThread, NeverStartedThreadIsCleanedUp)
{
    std::atomic<int> destroyed{0};
    {
        CountingThread thread(0, 0, &destroyed);
    }
    EXPECT_EQ(destroyed, 1);
}

namespace {

class Recorder : public CSimpleThreadMessageMap {
public:
    Recorder(std::atomic<int>* sum, std::atomic<int>* alive) : m_sum(sum), m_alive(alive) { ++*m_alive; }
    ~Recorder() override { --*m_alive; }

protected:
    void OnThreadMessage(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == WM_APP)
            *m_sum += static_cast<int>(wParam);
    }

private:
    std::atomic<int>* m_sum;
    std::atomic<int>* m_alive;
};

} // namespace

TEST(SimpleThreadMessageMap, HandlesPostsInOrderAndCallsSynchronously)
{
    std::atomic<int> sum{0}, alive{0};
    auto* worker = new Recorder(&sum, &alive);
    ASSERT_TRUE(worker->Start());
    // 1 + ... + 100 = 5050. Call returns only once its message is handled, and it is queued behind
    // the posts, so the sum is then 6050.
    for (int i = 1; i <= 100; ++i)
        worker->Post(WM_APP, static_cast<WPARAM>(i), 0);
    worker->Call(WM_APP, 1000, 0); // queued behind the posts
    EXPECT_EQ(sum, 5050 + 1000);
    EXPECT_TRUE(worker->Quit(5000));
    EXPECT_EQ(alive, 0); // deleted itself
}

TEST(SimpleThreadMessageMap, PostingToAThreadThatNeverStartedFails)
{
    std::atomic<int> sum{0}, alive{0};
    // Start is never called, so Post waits about five seconds for the ready state and then throws;
    // 4900 ms leaves room for tick granularity.
    auto* worker = new Recorder(&sum, &alive);
    std::wstring text;
    DWORD start = ::GetTickCount();
    try {
        worker->Post(WM_APP, 1, 0);
    } catch (const CMessageException& e) {
        text = e.Message();
    }
    EXPECT_EQ(text, L"message map thread never reached ready state");
    EXPECT_GE(::GetTickCount() - start, 4900u);
    // Never started, so the object cannot delete itself and the test does it.
    delete worker;
    EXPECT_EQ(alive, 0);
}
