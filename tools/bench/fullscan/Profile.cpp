// Where a full scan's time goes: each category scanned alone, in this
// process, with every native registry request and every file-system call of
// the engine counted. File-system calls are counted by redirecting this
// program's own imports, so the engine runs unchanged.
#include "Profile.h"
#include "base/Text.h"
#include "scan/NewRegScan.h"
#include "scan/ScanCategoryTable.h"
#include "scan/ScannerTable.h"
#include <shlwapi.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace {

// Seconds from the performance counter, read once per call; RunScan uses it for the wall time of a
// whole scan.
double Now()
{
    LARGE_INTEGER f, t;
    ::QueryPerformanceFrequency(&f);
    ::QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(f.QuadPart);
}

// One set per category run: ProfileCategories makes it on the stack and points g_counters at it
// for the length of RunScan, so every hook adds into the category being scanned. The counts and
// time sums are atomics, so hooks on any engine thread can add to them.
struct Counters {
    // One counter per hooked registry entry point; NtCreateKey is counted under other.
    std::atomic<uint64_t> openKey{0}, enumKey{0}, enumValue{0}, queryValue{0}, queryKey{0}, close{0}, other{0};
    std::atomic<uint64_t> stringData{0}; // value records returned with string data
    // findFirst counts both FindFirstFileW and FindFirstFileExW.
    std::atomic<uint64_t> attributes{0}, findFirst{0}, pathExists{0}, longPath{0}, driveType{0}, createFile{0};
    // Only the GetFileAttributesW, FindFirstFileW and PathFileExistsW hooks judge their result, so
    // only their failures reach fileMisses and missTicks.
    std::atomic<uint64_t> fileMisses{0};
    std::atomic<int64_t> registryTicks{0}, fileTicks{0}; // time spent inside the calls
    std::atomic<int64_t> missTicks{0};                   // of fileTicks, in calls that found nothing
    // Distinct full names of keys that NtOpenKey opened successfully. Its size is the "keys
    // opened" column and the divisor of both per-key ratios.
    std::unordered_set<std::wstring> keysOpened; // written by the scan thread only

    // Each atomic is read separately, so the sum is exact only once the scan has finished, which
    // is when ProfileCategories reads it.
    uint64_t Registry() const
    {
        return openKey + enumKey + enumValue + queryValue + queryKey + close + other;
    }
    uint64_t FileSystem() const { return attributes + findFirst + pathExists + longPath + driveType + createFile; }
};

// Must point at a live Counters whenever a hooked call can happen, because the hooks dereference
// it unchecked. ProfileCategories sets it before each RunScan and clears it right after.
Counters* g_counters = nullptr;

int64_t Ticks()
{
    LARGE_INTEGER t;
    ::QueryPerformanceCounter(&t);
    return t.QuadPart;
}

// Converts a tick sum with the current frequency; for example, 30,000,000 ticks at 10,000,000 per
// second give 3.0 s.
double Seconds(int64_t ticks)
{
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return double(ticks) / double(f.QuadPart);
}

// Adds the time of a call to a counter when it returns.
class CTimed {
public:
    // Timing starts at construction and ends at destruction. Where it lives until the lambda
    // returns, work done after the real call, such as IsStringRecord, is included in the sum.
    explicit CTimed(std::atomic<int64_t>& sum) : m_sum(sum), m_start(Ticks()) {}
    ~CTimed() { m_sum += Ticks() - m_start; }

private:
    std::atomic<int64_t>& m_sum;
    int64_t m_start;
};
// The entry points as they were before replacement. Hooks forward to these, and RememberKey calls
// them directly, so its name query is neither counted nor timed as a registry request and its cost
// shows up as "elsewhere".
NtRegistryEntryPoints g_real;

// Type is the second ULONG, after TitleIndex, in both the full and the partial value record.
// memcpy reads it without assuming alignment. Records of any other information class return false
// even when they hold a string.
bool IsStringRecord(KEY_VALUE_INFORMATION_CLASS kind, const void* record)
{
    if (kind != KeyValueFullInformation && kind != KeyValuePartialInformation)
        return false;
    ULONG type;
    std::memcpy(&type, static_cast<const BYTE*>(record) + sizeof(ULONG), sizeof type);
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

void RememberKey(HANDLE key)
{
    // KEY_NAME_INFORMATION holds a ULONG byte length followed by the unterminated name. The
    // 2048-byte buffer fits names up to 1022 characters; if the query fails, the key goes
    // unrecorded.
    alignas(8) BYTE buffer[2048];
    ULONG length = 0;
    if (g_real.NtQueryKey(key, KeyNameInformation, buffer, sizeof buffer, &length) != STATUS_SUCCESS)
        return;
    ULONG bytes;
    std::memcpy(&bytes, buffer, sizeof bytes);
    // The byte length is halved to get characters. Because the set keeps distinct names, reopening
    // a key raises openKey but not keysOpened, and that difference is what opens/key shows.
    g_counters->keysOpened.emplace(reinterpret_cast<const wchar_t*>(buffer + sizeof(ULONG)), bytes / sizeof(wchar_t));
}

// Copies the current table and replaces seven entries with captureless lambdas. These convert to
// plain function pointers, so they can reach state only through g_counters and g_real.
void InstallRegistryCounters()
{
    g_real = NtRegistry();
    NtRegistryEntryPoints t = g_real;
    t.NtOpenKey = [](PHANDLE h, ACCESS_MASK a, POBJECT_ATTRIBUTES o) {
        // Counted before the call, so failed opens count as well; only successful ones are
        // remembered.
        ++g_counters->openKey;
        NTSTATUS status;
        {
            CTimed timed(g_counters->registryTicks);
            status = g_real.NtOpenKey(h, a, o);
        }
        if (status == STATUS_SUCCESS)
            RememberKey(*h);
        return status;
    };
    t.NtCreateKey = [](PHANDLE h, ACCESS_MASK a, POBJECT_ATTRIBUTES o, ULONG i, PUNICODE_STRING c, ULONG opt,
                       PULONG d) {
        ++g_counters->other;
        CTimed timed(g_counters->registryTicks);
        return g_real.NtCreateKey(h, a, o, i, c, opt, d);
    };
    t.NtEnumerateKey = [](HANDLE k, ULONG i, KEY_INFORMATION_CLASS c, PVOID b, ULONG l, PULONG r) {
        ++g_counters->enumKey;
        CTimed timed(g_counters->registryTicks);
        return g_real.NtEnumerateKey(k, i, c, b, l, r);
    };
    t.NtEnumerateValueKey = [](HANDLE k, ULONG i, KEY_VALUE_INFORMATION_CLASS c, PVOID b, ULONG l, PULONG r) {
        ++g_counters->enumValue;
        CTimed timed(g_counters->registryTicks);
        NTSTATUS status = g_real.NtEnumerateValueKey(k, i, c, b, l, r);
        // Only a successful call fills the buffer, so a failed one is never inspected for string
        // data.
        if (status == STATUS_SUCCESS && IsStringRecord(c, b))
            ++g_counters->stringData;
        return status;
    };
    t.NtQueryValueKey = [](HANDLE k, PUNICODE_STRING n, KEY_VALUE_INFORMATION_CLASS c, PVOID b, ULONG l, PULONG r) {
        ++g_counters->queryValue;
        CTimed timed(g_counters->registryTicks);
        NTSTATUS status = g_real.NtQueryValueKey(k, n, c, b, l, r);
        if (status == STATUS_SUCCESS && IsStringRecord(c, b))
            ++g_counters->stringData;
        return status;
    };
    t.NtQueryKey = [](HANDLE k, KEY_INFORMATION_CLASS c, PVOID b, ULONG l, PULONG r) {
        ++g_counters->queryKey;
        CTimed timed(g_counters->registryTicks);
        return g_real.NtQueryKey(k, c, b, l, r);
    };
    t.NtClose = [](HANDLE h) {
        ++g_counters->close;
        CTimed timed(g_counters->registryTicks);
        return g_real.NtClose(h);
    };
    // From here on, every request the engine makes through this table passes through the hooks.
    ReplaceNtRegistryEntryPoints(t);
}

// ---- file-system calls, through this program's import table ----

template <class F>
void RedirectImport(const char* dll, const char* function, F replacement, F& original)
{
    // The base of this executable, so only its own import table is changed. Calls made from inside
    // DLLs, or through addresses looked up at run time, are not counted. If the function is not
    // imported, original is left as it was.
    auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // The descriptor array ends at an entry whose Name is zero; DLL names are compared without
    // regard to case.
    for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name; ++imp) {
        if (_stricmp(reinterpret_cast<const char*>(base + imp->Name), dll) != 0)
            continue;
        // OriginalFirstThunk keeps the import names, and FirstThunk is the parallel table of bound
        // addresses. The two are stepped together, so an entry's name and its slot share an index.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // Imports by ordinal have no name to compare and are skipped.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0)
                continue;
            // The slot is made writable for the swap, and its old protection is restored
            // afterwards.
            DWORD old = 0;
            ::VirtualProtect(&slots->u1.Function, sizeof(void*), PAGE_READWRITE, &old);
            // The real address is saved before the slot is overwritten, so the hook can forward to
            // it.
            original = reinterpret_cast<F>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            ::VirtualProtect(&slots->u1.Function, sizeof(void*), old, &old);
        }
    }
}

// A miss adds its time to missTicks as well as fileTicks, so missTicks is always a part of
// fileTicks.
void CountFileCall(int64_t start, bool missed)
{
    const int64_t ticks = Ticks() - start;
    g_counters->fileTicks += ticks;
    if (missed) {
        ++g_counters->fileMisses;
        g_counters->missTicks += ticks;
    }
}

// Real functions captured by RedirectImport; each stays null if its import was not found.
decltype(&::GetFileAttributesW) g_getAttributes = nullptr;
decltype(&::FindFirstFileW) g_findFirst = nullptr;
decltype(&::FindFirstFileExW) g_findFirstEx = nullptr;
decltype(&::PathFileExistsW) g_pathExists = nullptr;
decltype(&::GetLongPathNameW) g_longPath = nullptr;
decltype(&::GetDriveTypeW) g_driveType = nullptr;
decltype(&::CreateFileW) g_createFile = nullptr;

void InstallFileSystemCounters()
{
    RedirectImport<decltype(g_getAttributes)>(
        "kernel32.dll", "GetFileAttributesW",
        [](LPCWSTR p) {
            ++g_counters->attributes;
            const int64_t start = Ticks();
            DWORD a = g_getAttributes(p);
            // A miss here is INVALID_FILE_ATTRIBUTES, which includes a path that exists but cannot
            // be read.
            CountFileCall(start, a == INVALID_FILE_ATTRIBUTES);
            return a;
        },
        g_getAttributes);
    RedirectImport<decltype(g_findFirst)>(
        "kernel32.dll", "FindFirstFileW",
        [](LPCWSTR p, LPWIN32_FIND_DATAW d) {
            ++g_counters->findFirst;
            const int64_t start = Ticks();
            HANDLE h = g_findFirst(p, d);
            CountFileCall(start, h == INVALID_HANDLE_VALUE);
            return h;
        },
        g_findFirst);
    // This hook, and those for GetLongPathNameW, GetDriveTypeW and CreateFileW, time the call but
    // do not judge its result, so their failures are not in the miss count.
    RedirectImport<decltype(g_findFirstEx)>(
        "kernel32.dll", "FindFirstFileExW",
        [](LPCWSTR p, FINDEX_INFO_LEVELS l, LPVOID d, FINDEX_SEARCH_OPS o, LPVOID f, DWORD fl) {
            ++g_counters->findFirst;
            CTimed timed(g_counters->fileTicks);
            return g_findFirstEx(p, l, d, o, f, fl);
        },
        g_findFirstEx);
    // Redirected only if the executable imports it under the name shlwapi.dll; a FALSE result
    // counts as a miss.
    RedirectImport<decltype(g_pathExists)>(
        "shlwapi.dll", "PathFileExistsW",
        [](LPCWSTR p) {
            ++g_counters->pathExists;
            const int64_t start = Ticks();
            BOOL found = g_pathExists(p);
            CountFileCall(start, !found);
            return found;
        },
        g_pathExists);
    RedirectImport<decltype(g_longPath)>(
        "kernel32.dll", "GetLongPathNameW",
        [](LPCWSTR p, LPWSTR b, DWORD n) {
            ++g_counters->longPath;
            CTimed timed(g_counters->fileTicks);
            return g_longPath(p, b, n);
        },
        g_longPath);
    RedirectImport<decltype(g_driveType)>(
        "kernel32.dll", "GetDriveTypeW",
        [](LPCWSTR p) {
            ++g_counters->driveType;
            CTimed timed(g_counters->fileTicks);
            return g_driveType(p);
        },
        g_driveType);
    RedirectImport<decltype(g_createFile)>(
        "kernel32.dll", "CreateFileW",
        [](LPCWSTR p, DWORD a, DWORD s, LPSECURITY_ATTRIBUTES sa, DWORD c, DWORD f, HANDLE t) {
            ++g_counters->createFile;
            CTimed timed(g_counters->fileTicks);
            return g_createFile(p, a, s, sa, c, f, t);
        },
        g_createFile);
}

struct CategoryRun {
    double seconds = 0;
    int problems = 0;
};

// One scan of the selection on its worker thread, as the console program runs it.
CategoryRun RunScan(const ScanSelection& selection)
{
    // PM_NOREMOVE makes sure this thread has a message queue before the engine is given its id
    // with kNotifyThread.
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    CategoryRun run;
    // Timing starts before CreateScan, so the creation of the scan is part of its seconds.
    const double start = Now();
    CNewRegScan* scan = CreateScan(::GetCurrentThreadId(), selection, GetNullBatch(), CBaseThread::kNotifyThread);
    scan->Start();
    scan->Wait();
    run.seconds = Now() - start;
    // The problem count is read before ReleaseCurrentScan; scan is not touched after the release.
    run.problems = scan->GetTotalProblemCount();
    ReleaseCurrentScan();
    // Drains what the scan posted, so it does not carry over into the next category's run.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    return run;
}

} // namespace

void ProfileCategories()
{
    // Both sets of hooks are installed once and stay in place after this returns, with g_counters
    // left null.
    InstallRegistryCounters();
    InstallFileSystemCounters();
    std::printf("\nPer category, each scanned alone in one process (requests and calls counted and timed; "
                "\"elsewhere\" includes the counting itself, one name query per key opened):\n");
    std::printf("%-3s %-32s %8s %8s %10s %8s %8s %7s %9s %8s %8s %7s\n", "id", "category", "seconds", "problems",
                "registry", "keys", "opens/", "req/", "string", "file", "misses", "file/");
    std::printf("%-3s %-32s %8s %8s %10s %8s %8s %7s %9s %8s %8s %7s\n", "", "", "", "", "requests", "opened",
                "key", "key", "values", "calls", "", "string");
    double total = 0;
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        // Categories with no scanner factory produce no row.
        if (!GetScannerFactory(c))
            continue;
        // A fresh Counters for each category makes every row independent of the ones before it.
        Counters counters;
        g_counters = &counters;
        // Value-initialised, so only category c is selected.
        ScanSelection selection{};
        selection[c] = true;
        CategoryRun run = RunScan(selection);
        g_counters = nullptr;
        total += run.seconds;
        // Both divisors are clamped to 1. For example, a category that opens no keys but makes 12
        // NtOpenKey calls shows 12.00 opens/key, not a division by zero.
        const double keys = double(counters.keysOpened.size() ? counters.keysOpened.size() : 1);
        const double strings = double(counters.stringData ? counters.stringData.load() : 1);
        std::printf("%-3d %-32ls %8.2f %8d %10llu %8zu %8.2f %7.2f %9llu %8llu %8llu %7.2f\n", c,
                    ScanCategoryTable()[c].DefaultName.c_str(), run.seconds, run.problems,
                    static_cast<unsigned long long>(counters.Registry()), counters.keysOpened.size(),
                    double(counters.openKey) / keys, double(counters.Registry()) / keys,
                    static_cast<unsigned long long>(counters.stringData.load()),
                    static_cast<unsigned long long>(counters.FileSystem()),
                    static_cast<unsigned long long>(counters.fileMisses.load()),
                    double(counters.FileSystem()) / strings);
        // "Elsewhere" is the wall time minus both timed sums. It covers the engine's own work, the
        // RememberKey name queries and any hook work outside a timer.
        const double inRegistry = Seconds(counters.registryTicks), inFiles = Seconds(counters.fileTicks);
        std::printf("    time: %.2f s in registry requests, %.2f s in file-system calls (%.2f s of them in %llu "
                    "that found nothing), %.2f s elsewhere\n",
                    inRegistry, inFiles, Seconds(counters.missTicks),
                    static_cast<unsigned long long>(counters.fileMisses.load()), run.seconds - inRegistry - inFiles);
        std::printf("    registry: NtOpenKey %llu, NtEnumerateKey %llu, NtEnumerateValueKey %llu, NtQueryValueKey %llu, "
                    "NtQueryKey %llu, NtClose %llu, other %llu\n",
                    static_cast<unsigned long long>(counters.openKey.load()),
                    static_cast<unsigned long long>(counters.enumKey.load()),
                    static_cast<unsigned long long>(counters.enumValue.load()),
                    static_cast<unsigned long long>(counters.queryValue.load()),
                    static_cast<unsigned long long>(counters.queryKey.load()),
                    static_cast<unsigned long long>(counters.close.load()),
                    static_cast<unsigned long long>(counters.other.load()));
        std::printf("    file calls: GetFileAttributesW %llu, FindFirstFile %llu, PathFileExistsW %llu, "
                    "GetLongPathNameW %llu, GetDriveTypeW %llu, CreateFileW %llu\n",
                    static_cast<unsigned long long>(counters.attributes.load()),
                    static_cast<unsigned long long>(counters.findFirst.load()),
                    static_cast<unsigned long long>(counters.pathExists.load()),
                    static_cast<unsigned long long>(counters.longPath.load()),
                    static_cast<unsigned long long>(counters.driveType.load()),
                    static_cast<unsigned long long>(counters.createFile.load()));
    }
    // Each category's time includes its own counting and scan setup, so this sum is not the time
    // of one scan with every category selected.
    std::printf("sum of the categories scanned alone (with counting): %.2f s\n", total);
}
