// The follow-up rescan against a full scan, run by tools/bench/followup.sh
// in a prefix filled with the full-scan benchmark's synthetic registry:
//   measure [WINESERVER_PID]   full scan, repair of everything found, then the
//                              follow-up of that repair; wall time, CPU time of
//                              this process and of the wineserver (read from
//                              the host's /proc when its pid is given) and the
//                              native registry requests of each.
// It must run from the installed folder (beside Sanquor.cts).
#include "app/EngineStartup.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "common/RegistryRequestCounter.h"
#include "scan/RepairFollowUp.h"
#include <cstdio>
#include <cstring>
#include <string>

namespace {

double Now()
{
    LARGE_INTEGER f, t;
    ::QueryPerformanceFrequency(&f);
    ::QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(f.QuadPart);
}

double ProcessCpu()
{
    FILETIME created, exited, kernel, user;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

// utime + stime of a host process, in seconds (clock ticks of 1/100 s);
// -1 when it cannot be read.
double HostCpu(unsigned long pid)
{
    if (!pid)
        return -1;
    std::wstring path = FormatText(L"\\\\?\\unix\\proc\\%lu\\stat", pid);
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    if (!file)
        return -1;
    char text[1024] = {};
    DWORD read = 0;
    ::ReadFile(file.get(), text, sizeof text - 1, &read, nullptr);
    const char* fields = std::strrchr(text, ')'); // the name may hold blanks
    if (!fields)
        return -1;
    unsigned long long utime = 0, stime = 0;
    // After ") ": state, ppid, pgrp, session, tty, tpgid, flags, minflt,
    // cminflt, majflt, cmajflt, utime, stime.
    if (std::sscanf(fields + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return -1;
    return double(utime + stime) / 100.0;
}

struct Cost {
    double wall = 0, cpu = 0, server = 0;
    unsigned long requests = 0;
};

class CMeasure {
public:
    explicit CMeasure(unsigned long server)
        : m_server(server), m_wall(Now()), m_cpu(ProcessCpu()), m_serverCpu(HostCpu(server))
    {
        CRegistryRequestCounter::Reset();
    }
    Cost Done() const
    {
        Cost cost;
        cost.wall = Now() - m_wall;
        cost.cpu = ProcessCpu() - m_cpu;
        cost.server = m_serverCpu < 0 ? -1 : HostCpu(m_server) - m_serverCpu;
        cost.requests = CRegistryRequestCounter::Requests();
        return cost;
    }

private:
    unsigned long m_server;
    double m_wall, m_cpu, m_serverCpu;
};

void Drain()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

void Print(const char* label, const Cost& c, int problems)
{
    std::printf("%-30s %8.2f s wall %8.2f s CPU (program) %8.2f s CPU (wineserver) %10lu requests %7d problems\n",
                label, c.wall, c.cpu, c.server, c.requests, problems);
}

int Measure(unsigned long server)
{
    CEngineSession engine;
    engine.StartFoundation();
    engine.StartServices();
    CRegistryRequestCounter counter;
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    const DWORD thread = ::GetCurrentThreadId();

    ScanSelection selection{};
    selection.fill(true);
    selection[REGPROBLEM_FILE_PATH] = false; // as the overview's scan button
    CMeasure fullScan(server);
    CNewRegScan* scan = CreateScan(thread, selection, GetNullBatch(), CBaseThread::kNotifyThread);
    scan->Start();
    scan->Wait();
    const Cost full = fullScan.Done();
    const int found = scan->GetTotalProblemCount();
    Drain();

    for (int c = 0; c < kProblemCategoryCount; ++c) {
        if (!scan->Scanner(c))
            continue;
        ProblemIteratorPtr problems = scan->Scanner(c)->GetProblems();
        while (problems->Next())
            problems->Current()->Set(CNewRegProblem::ProblemSelected);
    }
    CMeasure repairing(server);
    scan->StartRepair(thread, CBaseThread::kNotifyThread);
    scan->Wait();
    const Cost repair = repairing.Done();
    const int fixed = scan->GetTotalFixedCount();
    Drain();

    CMeasure following(server);
    CNewRegScan* followUp = CreateFollowUpScan(thread, GetNullBatch(), CBaseThread::kNotifyThread);
    if (!followUp) {
        std::printf("no follow-up could be made\n");
        return 3;
    }
    followUp->Start();
    followUp->Wait();
    const Cost follow = following.Done();
    Drain();

    Print("full scan (all but 7):", full, found);
    Print("repair of everything found:", repair, fixed);
    Print("follow-up of that repair:", follow, followUp->GetTotalProblemCount());
    std::printf("follow-up / full scan: %.3f wall, %.3f CPU (program)", follow.wall / full.wall,
                follow.cpu / (full.cpu > 0 ? full.cpu : 1));
    if (full.server > 0)
        std::printf(", %.3f CPU (wineserver)", follow.server / full.server);
    std::printf(", %.3f requests\n", double(follow.requests) / double(full.requests ? full.requests : 1));
    ReleaseCurrentScan();
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    try {
        if (mode == L"measure")
            return Measure(argc > 2 ? std::wcstoul(argv[2], nullptr, 10) : 0);
        std::printf("usage: bench_followup measure [WINESERVER_PID]\n");
        return 2;
    } catch (...) {
        std::printf("failed: %ls\n", CurrentExceptionText().c_str());
        return 3;
    }
}
