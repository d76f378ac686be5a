// Speed of the hive-file check: a hive file is mapped and checked whole
// (base block, every bin and cell, the key tree) several times; the first
// run reads the file from disk, the later ones from the cache.
//   bench_hivefile FILE [runs=5]
#include "base/Windows.h"
#include "defrag/HiveFile.h"
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

double Seconds(const LARGE_INTEGER& a, const LARGE_INTEGER& b)
{
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fwprintf(stderr, L"usage: bench_hivefile FILE [runs]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;
    std::vector<double> seconds;
    HiveCheckResult result;
    for (int i = 0; i < runs; ++i) {
        LARGE_INTEGER start, end;
        ::QueryPerformanceCounter(&start);
        result = CheckHiveFile(argv[1]);
        ::QueryPerformanceCounter(&end);
        seconds.push_back(Seconds(start, end));
    }
    if (!result.Valid()) {
        std::fwprintf(stderr, L"refused: %ls\n", result.reason.c_str());
        return 1;
    }
    const double mb = double(result.facts.fileSize) / (1024.0 * 1024.0);
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    std::wprintf(L"file %.1f MB: %llu keys, %llu values, %.1f MB allocated, %.1f MB free\n", mb,
                 result.facts.keys, result.facts.values, double(result.facts.allocatedBytes) / 1048576.0,
                 double(result.facts.freeBytes) / 1048576.0);
    std::wprintf(L"first run %.3f s (%.0f MB/s); best of %d %.3f s (%.0f MB/s); median %.3f s (%.0f MB/s)\n",
                 seconds.front(), mb / seconds.front(), runs, sorted.front(), mb / sorted.front(),
                 sorted[sorted.size() / 2], mb / sorted[sorted.size() / 2]);
    return 0;
}
