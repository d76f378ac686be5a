/*
 * Checks that a hardware fault reaches C++ code as a CStructuredExcep, which is also caught as
 * CException, carrying the fault code and a fixed text, and that unwinding from it runs
 * destructors.
 */
#include "base/StructuredExceptions.h"
#include "base/LoggingExceptions.h"
#include <gtest/gtest.h>

namespace {

// noinline and volatile keep the faulting read inside a real call, so it is neither inlined nor
// dropped; reading address 8 faults just as null does.
__attribute__((noinline)) int ReadThrough(volatile int* p)
{
    return *p;
}

} // namespace

TEST(StructuredExceptions, AccessViolationBecomesCStructuredExcep)
{
    DWORD code = 0;
    std::wstring text;
    try {
        ReadThrough(nullptr);
    } catch (const CStructuredExcep& e) {
        code = e.Code();
        text = ExceptionText(e);
    }
    EXPECT_EQ(code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_EQ(text, L"A Win32 Exception occurred (0xc0000005).");
}

TEST(StructuredExceptions, DestructorsRunWhileUnwindingFromAFault)
{
    int destroyed = 0;
    struct Guard {
        int& n;
        ~Guard() { ++n; }
    };
    try {
        Guard g{destroyed};
        ReadThrough(reinterpret_cast<volatile int*>(8));
    } catch (const CException&) {
    }
    EXPECT_EQ(destroyed, 1);
}
