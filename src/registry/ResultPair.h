#pragma once
// The outcome of a registry, file or backup operation: a code and what kind
// of code it is (NT status, Win32 error, HRESULT).
#include "logs/LoggingExceptions.h"

struct ResultPair {
    DWORD code = 0xFFFFFFFF;
    ERRKIND kind = ERRKIND_NONE;
};
