// The results page loading every problem of a full scan: the scan runs in
// this process with the built-in scanners (as the program's window runs it),
// then the page is shown for it and loads its list. Prints the scan's
// problem count, the load time and the memory the page added to what the
// scan holds.
#include "app/EngineStartup.h"
#include "base/GdiplusSession.h"
#include "base/LoggingExceptions.h"
#include "scan/NewRegScan.h"
#include "ui/RegScanResultsPage.h"
#include "ui/ScanProgressSource.h"
#include "ui/TabPageHolder.h"
#include "dialogs/MessageDlgIds.h"
#include <psapi.h>
#include <cstdio>

namespace {

double Now()
{
    LARGE_INTEGER count, frequency;
    ::QueryPerformanceCounter(&count);
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Wine leaves a process's PrivateUsage of itself at 0: the pagefile usage
// (committed private memory) and the working set stand in for it.
struct Memory {
    double committed = 0;
    double workingSet = 0;
};

Memory MemoryNow()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return {counters.PagefileUsage / 1048576.0, counters.WorkingSetSize / 1048576.0};
}

class Progress : public IScanProgressSource {
public:
    std::wstring ScanStatusText() const override { return L"Scan completed"; }
    unsigned ScanSerial() const noexcept override { return 1; }
};

// A top-level window to hold the page (the popup's template, made larger).
class Host : public CBaseDlg {
public:
    Host() : CBaseDlg(IDD_MESSAGE_POPUP, nullptr, L"dlgBench") {}
};

void Pump()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

int Measure()
{
    CEngineSession engine;
    engine.StartFoundation();
    engine.StartServices();
    UniqueGdiplus gdiplus = StartGdiplus();

    ScanSelection selection;
    selection.fill(true);
    CNewRegScan* scan = CreateScan(0, selection, CreateLogBatch(nullptr, L"Registry Scan"));
    const double scanStart = Now();
    scan->Start();
    scan->Wait();
    const Memory scanned = MemoryNow();
    std::printf("scan: %d problems, %.1f s, committed %.1f MB, working set %.1f MB\n", scan->GetTotalProblemCount(),
                Now() - scanStart, scanned.committed, scanned.workingSet);

    Host host;
    if (!host.Create())
        return 3;
    ::SetWindowPos(host.Handle(), nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER);
    ::ShowWindow(host.Handle(), SW_SHOW);
    Progress progress;
    CTabPageHolder holder(host);
    CRegScanResultsPage page(progress);
    RECT area{0, 0, 760, 540};
    holder.AddPage(page, area);
    Pump();
    const Memory before = MemoryNow();
    const double start = Now();
    holder.ShowPage(page);
    while (page.Categories().size() != kProblemCategoryCount) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
    const double loaded = Now() - start;
    ::UpdateWindow(page.Handle());
    const double painted = Now() - start;
    const Memory after = MemoryNow();
    std::printf("page: %d problems listed in %.2f s (%.2f s with the first paint); committed +%.1f MB over %.1f MB, "
                "working set +%.1f MB over %.1f MB\n",
                page.ListedCount(), loaded, painted, after.committed - before.committed, before.committed,
                after.workingSet - before.workingSet, before.workingSet);
    page.ClearResults();
    ReleaseCurrentScan();
    return 0;
}

} // namespace

int wmain(int, wchar_t**)
{
    try {
        return Measure();
    } catch (...) {
        std::printf("failed: %ls\n", CurrentExceptionText().c_str());
        return 3;
    }
}
