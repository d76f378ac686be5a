// KelvaneCmd.exe: the engine without a user interface, for administrators,
// scripts and tests.
#include "cli/CliCommands.h"
#include "base/LoggingExceptions.h"
#include <vector>

int wmain(int argc, wchar_t** argv)
{
    CHandleOutput out(STD_OUTPUT_HANDLE);
    CHandleOutput err(STD_ERROR_HANDLE);
    CliIo io{out, err};
    try {
        std::vector<std::wstring> args(argv + 1, argv + argc);
        return RunKelvaneCmd(args, io);
    } catch (...) {
        err.Line(L"Unexpected failure: " + CurrentExceptionText());
        return kExitFailure;
    }
}
