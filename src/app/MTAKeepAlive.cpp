/*
 * Holds a thread in the multithreaded apartment until destruction. The constructor makes an
 * unsignalled manual-reset event and starts the thread, which enters the apartment and waits; the
 * destructor sets the event and waits for the thread.
 */
#include "app/MTAKeepAlive.h"
#include "base/LoggingExceptions.h"
#include <objbase.h>

CMTAKeepAlive::CMTAKeepAlive() : m_release(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    if (!m_release)
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32);
    Start();
}

CMTAKeepAlive::~CMTAKeepAlive()
{
    ::SetEvent(m_release.get());
    Wait();
}

DWORD CMTAKeepAlive::Run()
{
    const HRESULT hr = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ::WaitForSingleObject(m_release.get(), INFINITE);
    // CoUninitialize is paired only with a successful CoInitializeEx.
    if (SUCCEEDED(hr))
        ::CoUninitialize();
    return 0;
}
