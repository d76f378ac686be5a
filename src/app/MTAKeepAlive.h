#pragma once
// A thread that stays in the multithreaded apartment for the whole run, so
// that the apartment exists while the user-interface thread is
// single-threaded and suite calls enter and leave it on pool threads.
#include "base/BaseThread.h"

class CMTAKeepAlive : public CBaseThread {
public:
    // Starts the thread. Throws CErrorCodeException when it cannot be made.
    CMTAKeepAlive();
    // Lets the thread leave the apartment and waits for it.
    ~CMTAKeepAlive() override;

    DWORD Run() override;

private:
    UniqueHandle m_release;
};
