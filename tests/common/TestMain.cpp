// Entry point of every test program.
#include "base/StructuredExceptions.h"
#include <gtest/gtest.h>
#include <objbase.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    InstallStructuredExceptionTranslator();
    CStructuredExceptionScope translate;
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int result = RUN_ALL_TESTS();
    ::CoUninitialize();
    return result;
}
