#pragma once
// Failures inside the library travel as CSuiteError and become the export's
// result code at the boundary.
#include "SanquorLight.h"

struct CSuiteError {
    DWORD code;
};

[[noreturn]] inline void Fail(DWORD code)
{
    throw CSuiteError{code};
}
