// Kelvane.exe from process start to its first painted window, and its
// working set once it is idle: each run starts the program, waits for its
// main window, then for the page area's picture on the screen, samples the
// memory after the program has settled, and closes the window.
//   bench_windowstart.exe <Kelvane.exe> <runs>
#include "app/InstanceProtocol.h"
#include "base/Unique.h"
#include "dialogs/MainWindowIds.h"
#include <psapi.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// kPatienceMs bounds both the wait for the painted page and the wait for the program to exit.
// kSettleMs is the pause before memory is sampled.
constexpr DWORD kPatienceMs = 60000;
constexpr DWORD kSettleMs = 3000;

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return 1000.0 * double(to.QuadPart - from.QuadPart) / double(f.QuadPart);
}

// Walks the top-level windows of the main class and skips windows owned by other processes or not
// yet visible. It returns null until such a window appears.
HWND MainWindowOf(DWORD processId)
{
    HWND window = nullptr;
    while ((window = ::FindWindowExW(nullptr, window, kMainWindowClass, nullptr)) != nullptr) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner == processId && ::IsWindowVisible(window))
            return window;
    }
    return nullptr;
}

// The page card is near white once the window and its page have been drawn;
// before, the screen shows what lay there (the splash, the desktop).
bool PagePainted(HWND window)
{
    // GetWindowRect gives screen coordinates, so the centre pixel is read from the whole screen.
    // Anything covering the page area is what gets sampled.
    HWND area = ::GetDlgItem(window, IDC_PAGE_AREA);
    RECT r{};
    if (!area || !::GetWindowRect(area, &r))
        return false;
    HDC screen = ::GetDC(nullptr);
    const COLORREF c = ::GetPixel(screen, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ::ReleaseDC(nullptr, screen);
    // Each channel must lie in 0xF1..0xFF. CLR_INVALID, returned for a point outside the screen,
    // counts as not painted.
    return c != CLR_INVALID && GetRValue(c) > 0xF0 && GetGValue(c) > 0xF0 && GetBValue(c) > 0xF0;
}

// -1 marks a stage that was not reached or a sample that could not be taken.
struct Run {
    double windowMs = -1;
    double paintedMs = -1;
    double workingSetMb = -1;
    double privateMb = -1;
};

Run MeasureOnce(const std::wstring& program)
{
    Run run;
    // The working folder is the program's path up to its last backslash. With no backslash, npos
    // keeps the whole string.
    std::wstring folder = program.substr(0, program.find_last_of(L'\\'));
    // CreateProcessW takes a writable command line, hence the quoted string passed through data().
    std::wstring line = L"\"" + program + L"\"";
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION info{};
    LARGE_INTEGER start, now;
    ::QueryPerformanceCounter(&start);
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                          &info)) {
        std::fprintf(stderr, "cannot start the program: %lu\n", ::GetLastError());
        return run;
    }
    // The process handle is kept for the waits and the memory query. The thread handle is not
    // needed and is closed at once.
    UniqueHandle process(info.hProcess);
    ::CloseHandle(info.hThread);
    HWND window = nullptr;
    // Polls every 2 ms and stops on timeout, on the program's exit or once the page is painted.
    for (;;) {
        ::QueryPerformanceCounter(&now);
        if (Milliseconds(start, now) > kPatienceMs || ::WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0)
            break;
        // The window time is taken only once, when the window is first found.
        if (!window && (window = MainWindowOf(info.dwProcessId)) != nullptr)
            run.windowMs = Milliseconds(start, now);
        if (window && PagePainted(window)) {
            run.paintedMs = Milliseconds(start, now);
            break;
        }
        ::Sleep(2);
    }
    // Without a window, there is no memory sample and no close message. The wait below then ends
    // in termination with code 99.
    if (window) {
        ::Sleep(kSettleMs);
        PROCESS_MEMORY_COUNTERS_EX counters{};
        counters.cb = sizeof counters;
        if (::GetProcessMemoryInfo(process.get(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                   sizeof counters)) {
            run.workingSetMb = counters.WorkingSetSize / 1048576.0;
            run.privateMb = (counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage) / 1048576.0;
        }
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    }
    if (::WaitForSingleObject(process.get(), kPatienceMs) != WAIT_OBJECT_0)
        ::TerminateProcess(process.get(), 99);
    return run;
}

// Takes a copy and sorts it. For an even count it picks the upper middle value, so {1, 2, 3, 4}
// gives 3. An empty list gives -1.
double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_windowstart <Kelvane.exe> [runs]\n");
        return 2;
    }
    // Five runs by default, and at least one.
    const int runs = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;
    std::vector<double> window, painted, workingSet, privateBytes;
    for (int i = 0; i < runs; ++i) {
        const Run run = MeasureOnce(argv[1]);
        std::printf("run %d: window %.0f ms, painted %.0f ms, working set %.1f MB, private %.1f MB%s\n", i + 1,
                    run.windowMs, run.paintedMs, run.workingSetMb, run.privateMb, i == 0 ? " (cold)" : "");
        // The cold run is printed but left out of the medians, unless it is the only run.
        if (i == 0 && runs > 1)
            continue; // the first run decodes fonts and fills Wine's caches
        // A run that failed a stage adds its -1 values to the medians as well.
        window.push_back(run.windowMs);
        painted.push_back(run.paintedMs);
        workingSet.push_back(run.workingSetMb);
        privateBytes.push_back(run.privateMb);
    }
    std::printf("median of warm runs: window %.0f ms, first painted %.0f ms, idle working set %.1f MB, private %.1f MB\n",
                Median(window), Median(painted), Median(workingSet), Median(privateBytes));
    return 0;
}
