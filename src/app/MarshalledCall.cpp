/*
 * Runs a function in the multithreaded apartment on a pool thread while the caller blocks, and
 * carries any exception back to the caller.
 */
#include "app/MarshalledCall.h"
#include "base/LoggingExceptions.h"
#include "base/Unique.h"
#include <exception>
#include <objbase.h>

namespace {

struct CMarshalledCall {
    const std::function<void()>* call;
    UniqueHandle done;
    std::exception_ptr failure;
};

DWORD WINAPI RunMarshalledCall(void* parameter)
{
    auto* item = static_cast<CMarshalledCall*>(parameter);
    const HRESULT hr = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    try {
        (*item->call)();
    } catch (...) {
        item->failure = std::current_exception();
    }
    if (SUCCEEDED(hr))
        ::CoUninitialize();
    ::SetEvent(item->done.get());
    return 0;
}

} // namespace

void CallInMultithreadedApartment(const std::function<void()>& call)
{
    // item lives on the caller's stack. The work item may point at it because the caller waits
    // without limit for done before returning.
    CMarshalledCall item{&call, UniqueHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr)), nullptr};
    if (!item.done)
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32);
    if (!::QueueUserWorkItem(RunMarshalledCall, &item, WT_EXECUTEDEFAULT))
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32);
    ::WaitForSingleObject(item.done.get(), INFINITE);
    if (item.failure)
        std::rethrow_exception(item.failure);
}
