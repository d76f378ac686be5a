// A large download over loopback: SQ_syncFile (streamed to a temporary file,
// hashed, checked, moved into place) against a bare WinHTTP read loop that
// only counts the bytes, with the process's private memory sampled during
// the library's transfer.
//   bench_update.exe <base url> <library folder> <file name> <product> <runs>
#include "app/SuiteBinding.h"
#include "base/Text.h"
#include <psapi.h>
#include <winhttp.h>
#include <cstdio>
#include <vector>

namespace {

// Reads the current process's private bytes. The extended counters are passed through the base
// pointer type, and cb carries their full size so that PrivateUsage is filled in too.
SIZE_T PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof counters);
    // Wine may leave PrivateUsage at 0: the commit charge is the fallback.
    return counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
}

// Converts two performance-counter readings, a then b, into seconds. The frequency is queried on
// each call.
double Seconds(LARGE_INTEGER a, LARGE_INTEGER b)
{
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

// GET url, reading into one buffer, counting bytes.
unsigned long long BareRead(const std::wstring& url)
{
    // The braces set dwStructSize. Setting both lengths to -1, a nonzero value with null pointers,
    // makes WinHttpCrackUrl point host and path into url itself instead of copying them.
    URL_COMPONENTS parts{sizeof parts};
    parts.dwHostNameLength = parts.dwUrlPathLength = static_cast<DWORD>(-1);
    ::WinHttpCrackUrl(url.c_str(), 0, 0, &parts);
    // The cracked pointers are not terminated at the component's end, so host and path are copied
    // using the returned lengths.
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    const std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    // With no proxy, a loopback address is reached directly. Flags of 0 make every later call
    // synchronous.
    HINTERNET session = ::WinHttpOpen(L"bench", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
    HINTERNET connect = ::WinHttpConnect(session, host.c_str(), parts.nPort, 0);
    // Request flags are 0 and carry no secure flag, so the GET goes over plain HTTP.
    HINTERNET request = ::WinHttpOpenRequest(connect, L"GET", path.c_str(), nullptr, nullptr, nullptr, 0);
    unsigned long long total = 0;
    // If sending or receiving fails, nothing is read and the function returns 0. The three handles
    // are closed in every case.
    if (::WinHttpSendRequest(request, nullptr, 0, nullptr, 0, 0, 0) && ::WinHttpReceiveResponse(request, nullptr)) {
        // A single 256 KiB buffer is reused for every read. Its contents are thrown away, and only
        // the counts are added up.
        std::vector<unsigned char> buffer(256 * 1024);
        DWORD got = 0;
        // The loop stops when a read fails or returns 0 bytes, which happens at the end of the
        // response body.
        while (::WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), &got) && got)
            total += got;
    }
    ::WinHttpCloseHandle(request);
    ::WinHttpCloseHandle(connect);
    ::WinHttpCloseHandle(session);
    return total;
}

// Holds the private bytes before the transfer (base), the highest sample taken so far (peak) and
// the number of callback calls (pieces).
struct MemoryWatch {
    SIZE_T base;
    SIZE_T peak;
    unsigned long long pieces = 0;
};

// Sampled every 64 pieces, so that the sampling costs little of the time.
int WINAPI SampleMemory(void* context, ULONGLONG, ULONGLONG, ULONGLONG)
{
    auto* watch = static_cast<MemoryWatch*>(context);
    // The post-increment samples on calls 0, 64, 128 and so on. For example, 200 calls give four
    // samples, and pieces ends at 200.
    if (watch->pieces++ % 64 == 0)
        watch->peak = std::max(watch->peak, PrivateBytes());
    // Returns 0 on every call.
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // Five arguments after the program name are required.
    if (argc < 6) {
        std::fwprintf(stderr, L"usage: bench_update BASEURL LIBRARYFOLDER FILE PRODUCT RUNS\n");
        return 2;
    }
    const std::wstring base = argv[1], folder = argv[2], file = argv[3], product = argv[4];
    // _wtoi gives 0 for text that is not a number, and max raises that to one run.
    const int runs = std::max(1, _wtoi(argv[5]));
    CSuiteLibrary library(folder + L"\\SanquorLight.dll");
    const CSuiteBinding& sq = library.Binding();
    // This is the path syncFile writes to. It is deleted before each run so that no run starts
    // with the file already in place.
    const std::wstring target = folder + L"\\" + file;

    for (int run = 1; run <= runs; ++run) {
        LARGE_INTEGER t0, t1, t2, t3;
        ::QueryPerformanceCounter(&t0);
        const unsigned long long bytes = BareRead(base + L"/files/" + file);
        ::QueryPerformanceCounter(&t1);

        ::DeleteFileW(target.c_str());
        // The base is sampled after the delete and before the instance is built, so the instance's
        // own memory counts toward the peak.
        MemoryWatch watch{PrivateBytes(), 0};
        // Starting peak at base keeps peak - base from going below zero.
        watch.peak = watch.base;
        DWORD result;
        {
            // The instance is scoped to this one transfer. t2 and t3 are read inside that scope,
            // so neither its construction nor its destruction is timed.
            CSuiteInstance instance(sq);
            ::QueryPerformanceCounter(&t2);
            result = sq.syncFile(instance.Handle(), target.c_str(), product.c_str(), file.c_str(), L"", SampleMemory,
                                 &watch);
            ::QueryPerformanceCounter(&t3);
        }
        // Both rates divide the byte count from the bare read. The library's rate therefore
        // assumes it moved the same number of bytes.
        const double mb = double(bytes) / (1024.0 * 1024.0);
        const double bare = mb / Seconds(t0, t1);
        const double lib = mb / Seconds(t2, t3);
        // The percentage compares the two rates. For example, a bare rate of 400 MB/s and a
        // library rate of 300 MB/s print 75%.
        std::wprintf(L"run %d: %.1f MB; bare read loop %.1f MB/s; SQ_syncFile %.1f MB/s (%.0f%%), result %lu; "
                     L"private memory +%.1f MB at most during the transfer; %llu pieces\n",
                     run, mb, bare, lib, 100.0 * lib / bare, static_cast<unsigned long>(result),
                     double(watch.peak - watch.base) / (1024.0 * 1024.0), watch.pieces);
        // Flushing makes each run's line appear at once, even when the output is piped.
        std::fflush(stdout);
        // A nonzero result ends the remaining runs with exit code 3, and the target file is not
        // deleted.
        if (result != 0)
            return 3;
    }
    ::DeleteFileW(target.c_str());
    return 0;
}
