/*
 * Runs std::regex_search inline for short text. Beyond kRegexInlineChars it runs the search on a
 * new thread with a large reserved stack, waits for that thread, and hands back its result or
 * rethrows its exception.
 */
#include "registry/RegexSearch.h"
#include "base/Unique.h"
#include "base/LoggingExceptions.h"
#include <exception>

namespace {

// Enough for the longest counted string (32767 characters) at several
// kilobytes of stack per character; only the pages used are committed.
constexpr SIZE_T kMatchStack = sizeof(void*) == 8 ? SIZE_T(256) << 20 : SIZE_T(64) << 20;

struct SearchJob {
    const std::wregex* expression;
    std::wstring_view text;
    bool found = false;
    std::exception_ptr error;
};

DWORD WINAPI SearchThread(void* parameter)
{
    auto* job = static_cast<SearchJob*>(parameter);
    try {
        job->found = std::regex_search(job->text.begin(), job->text.end(), *job->expression);
    } catch (...) {
        // The exception is captured here and rethrown on the calling thread by RegexSearch.
        job->error = std::current_exception();
    }
    return 0;
}

} // namespace

bool RegexSearch(const std::wregex& expression, std::wstring_view text)
{
    if (text.size() <= kRegexInlineChars)
        return std::regex_search(text.begin(), text.end(), expression);
    // The job lives on the caller's stack, which stays valid because the caller waits until the
    // thread ends.
    SearchJob job{&expression, text};
    UniqueHandle thread(
        ::CreateThread(nullptr, kMatchStack, SearchThread, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread)
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32);
    ::WaitForSingleObject(thread.get(), INFINITE);
    // The wait has finished, so job holds the helper thread's final result or exception.
    if (job.error)
        std::rethrow_exception(job.error);
    return job.found;
}
