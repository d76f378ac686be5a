#pragma once
// A call made in the multithreaded apartment for a single-threaded caller:
// a pool work item enters the apartment, makes the call, records how it
// ended and sets an event the caller waits on without time limit. Only for
// calls that return promptly (opening a page); long requests run on
// workers that post their results.
#include <functional>

// Runs call on a pool thread in the multithreaded apartment and waits for
// it; an exception thrown by call is thrown again here. Throws
// CErrorCodeException when no work item can be queued.
void CallInMultithreadedApartment(const std::function<void()>& call);
