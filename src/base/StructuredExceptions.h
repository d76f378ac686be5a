#pragma once
// Turns processor exceptions (access violations and the like) raised in
// program code into thrown CStructuredExcep.
//
// mingw has no _set_se_translator, so a vectored exception handler does the
// translation: for a fault inside this program's own image, on a thread that
// has opted in (CStructuredExceptionScope), it rewrites the faulting context
// to look as if the faulting instruction had called a function that throws.
// The engine is compiled with -fnon-call-exceptions so that a trapping
// instruction lies in a region the C++ unwinder knows. Faults in system DLLs
// are left to Windows: their own handlers may expect them (IsBadReadPtr and
// friends), and a stack overflow is never translated.
#include "base/Windows.h"

// Installs the handler once per process; later calls do nothing.
void InstallStructuredExceptionTranslator();

// Marks the current thread as running program code for its lifetime.
class CStructuredExceptionScope {
public:
    CStructuredExceptionScope();
    ~CStructuredExceptionScope();
    CStructuredExceptionScope(const CStructuredExceptionScope&) = delete;
    CStructuredExceptionScope& operator=(const CStructuredExceptionScope&) = delete;

private:
    bool m_previous;
};
