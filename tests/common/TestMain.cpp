// Entry point of every test program.
#include "base/StructuredExceptions.h"
#include "scanners/BuiltInScanners.h"
#include <gtest/gtest.h>
#include <objbase.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    InstallStructuredExceptionTranslator();
    CStructuredExceptionScope translate;
    // The built-in scanners are registered before any test runs, since tests fetch scanner
    // factories by category.
    RegisterBuiltInScanners();
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // COM stays initialised for the whole run and is released only after all tests end.
    int result = RUN_ALL_TESTS();
    ::CoUninitialize();
    return result;
}
