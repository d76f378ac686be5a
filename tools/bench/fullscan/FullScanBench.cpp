// The full-scan benchmark's Windows side, run by tools/bench/fullscan.sh:
//   generate [SEED [SCALE]]   writes the synthetic registry and its files
//   floor                     bare walk of HKLM and HKCU, without and with file checks
//   run OUTFILE PROGRAM ARGS  runs a program (its standard output to OUTFILE),
//                             prints its wall time and peak memory
//   profile                   scans each category alone with every request counted
// It must run from the installed folder (beside Sanquor.cts) for "profile".
#include "Floor.h"
#include "Generator.h"
#include "Profile.h"
#include "app/EngineStartup.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "base/LoggingExceptions.h"
#include "registry/NtRegistryApi.h"
#include <psapi.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

double Now()
{
    LARGE_INTEGER f, t;
    ::QueryPerformanceFrequency(&f);
    ::QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(f.QuadPart);
}

int Generate(int argc, wchar_t** argv)
{
    const uint64_t seed = argc > 2 ? _wcstoui64(argv[2], nullptr, 10) : 20240607;
    const double scale = argc > 3 ? _wtof(argv[3]) : 1.0;
    const double start = Now();
    GeneratorSummary s = GenerateRegistry(seed, scale);
    std::printf("generated (seed %llu, scale %.2f): %u keys, %u values, %u files; %u file references, %u missing "
                "(%.1f %%) in %.1f s\n",
                static_cast<unsigned long long>(seed), scale, s.keys, s.values, s.files, s.references,
                s.missingReferences, 100.0 * s.missingReferences / (s.references ? s.references : 1), Now() - start);
    return 0;
}

void PrintFloor(const char* label, const FloorCounts& c)
{
    std::printf("%-34s %8llu keys %8llu values %8llu strings %7llu path-like %7llu file checks (%llu missing) "
                "%7.2f s\n",
                label, static_cast<unsigned long long>(c.keys), static_cast<unsigned long long>(c.values),
                static_cast<unsigned long long>(c.stringValues), static_cast<unsigned long long>(c.pathLike),
                static_cast<unsigned long long>(c.fileChecks), static_cast<unsigned long long>(c.missing), c.seconds);
}

int Floor()
{
    BindNtRegistry();
    WalkFloor(false); // warms the wineserver's and the host's caches alike for both walks
    PrintFloor("floor walk:", WalkFloor(false));
    PrintFloor("floor walk with file checks:", WalkFloor(true));
    return 0;
}

std::wstring Quote(const std::wstring& arg)
{
    return arg.find_first_of(L" \t\"") == std::wstring::npos ? arg : L"\"" + arg + L"\"";
}

// Wine reads another process's counters from the host while it lives, so
// the peak is sampled until the end.
int Run(int argc, wchar_t** argv)
{
    if (argc < 4)
        return 2;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    UniqueHandle out(::CreateFileW(argv[2], GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
    std::wstring commandLine = Quote(argv[3]);
    for (int i = 4; i < argc; ++i)
        commandLine += L" " + Quote(argv[i]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out.get();
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    const double start = Now();
    if (!::CreateProcessW(argv[3], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
        std::printf("cannot start %ls: %lu\n", argv[3], ::GetLastError());
        return 3;
    }
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    SIZE_T peakWorkingSet = 0, peakPrivate = 0;
    while (::WaitForSingleObject(process.get(), 100) == WAIT_TIMEOUT) {
        PROCESS_MEMORY_COUNTERS counters{};
        if (::GetProcessMemoryInfo(process.get(), &counters, sizeof counters)) {
            peakWorkingSet = std::max(peakWorkingSet, counters.PeakWorkingSetSize);
            peakPrivate = std::max(peakPrivate, counters.PeakPagefileUsage);
        }
    }
    const double seconds = Now() - start;
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.get(), &exitCode);
    std::printf("run: exit code %lu, %.2f s, peak working set %.1f MB, peak private bytes %.1f MB (sampled)\n",
                exitCode, seconds, peakWorkingSet / 1048576.0, peakPrivate / 1048576.0);
    return 0;
}

int Profile()
{
    CEngineSession engine;
    engine.StartFoundation();
    engine.StartServices();
    ProfileCategories();
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    try {
        if (mode == L"generate")
            return Generate(argc, argv);
        if (mode == L"floor")
            return Floor();
        if (mode == L"run")
            return Run(argc, argv);
        if (mode == L"profile")
            return Profile();
        std::printf("usage: bench_fullscan generate [SEED [SCALE]] | floor | run OUTFILE PROGRAM ARGS | profile\n");
        return 2;
    } catch (...) {
        std::printf("failed: %ls\n", CurrentExceptionText().c_str());
        return 3;
    }
}
