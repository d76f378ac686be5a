// Walks a large scratch tree (default 100 groups of 1,000 keys, two values
// each) with the iterator chain a scanner would build and with a bare loop
// over the native calls doing the same work, group by group and in turn, so
// that a change in machine load hits both alike. Prints the times, the
// native requests each made, and the allocations of the iterator walk. Run
// through registry-walk.sh, which pins the program and the wineserver to
// one CPU.
#include "common/RegistryRequestCounter.h"
#include "registry/NtRegKey.h"
#include "registry/NtRegPath.h"
#include "registry/NtRegValueIterator.h"
#include "registry/RegKeyIterator.h"
#include "registry/RegKeyReverseIterator.h"
#include "registry/RegKeyStaticIterator.h"
#include "registry/RegRoots.h"
#include "registry/SimplePatternItCtrl.h"
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::atomic<size_t> g_allocations{0};

constexpr wchar_t kBenchKey[] = L"Software\\KelvaneTests\\Bench";

double Now()
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return double(f.QuadPart);
    }();
    LARGE_INTEGER t;
    ::QueryPerformanceCounter(&t);
    return double(t.QuadPart) / frequency;
}

struct Counts {
    size_t keys = 0;
    size_t values = 0;
    size_t requests = 0;
    size_t allocations = 0;
    double seconds = 0;
};

std::wstring GroupPath(unsigned group)
{
    return std::wstring(kBenchKey) + L"\\Group" + std::to_wstring(group);
}

// groups x perGroup keys below the bench key, each with a string and a number.
void Build(unsigned groups, unsigned perGroup)
{
    CNtRegKey root = OpenRootKey(HKEY_CURRENT_USER);
    CNtRegKey bench;
    bench.Create(root.Handle(), L"Software\\KelvaneTests");
    bench.Create(root.Handle(), kBenchKey);
    for (unsigned g = 0; g < groups; ++g) {
        CNtRegKey group;
        group.Create(bench.Handle(), L"Group" + std::to_wstring(g));
        for (unsigned k = 0; k < perGroup; ++k) {
            CNtRegKey key;
            key.Create(group.Handle(), L"Key" + std::to_wstring(k));
            key.SetString(L"Path", L"C:\\Program Files\\Vendor\\App" + std::to_wstring(k) + L"\\app.exe", false);
            key.SetDword(L"Count", k);
        }
    }
}

// The chains a scanner builds below one group: every key at every depth
// ("*+"), and every value of each of those keys.
void WalkWithIterators(unsigned group, Counts& counts)
{
    auto ctrl = MakeRef<CSimplePatternItCtrl>();
    ctrl->AddLevel(L"*+");
    LogBatchPtr batch = GetNullBatch();
    size_t requests = CRegistryRequestCounter::Requests();
    size_t allocations = g_allocations.load();
    double start = Now();
    CRegKeyIterator keys(new CRegKeyStaticIteratorWithRoot(HKEY_CURRENT_USER, GroupPath(group), nullptr, batch),
                         true, batch, ctrl);
    CNtRegValueIterator values(&keys, false, batch);
    // The value link advances the key link: every key is entered once.
    for (int result; (result = values.Advance()) != kStepDone;)
        counts.values += result == kStepItem;
    counts.seconds += Now() - start;
    counts.requests += CRegistryRequestCounter::Requests() - requests;
    counts.allocations += g_allocations.load() - allocations;
    CRegKeyIterator countKeys(new CRegKeyStaticIteratorWithRoot(HKEY_CURRENT_USER, GroupPath(group), nullptr, batch),
                              true, batch, ctrl);
    for (int result; (result = countKeys.Advance()) != kStepDone;)
        counts.keys += result == kStepItem;
}

// The same work with the native calls and one fixed buffer.
void BareWalk(HANDLE key, Counts& counts)
{
    alignas(8) BYTE record[4096];
    ULONG result = 0;
    const NtRegistryEntryPoints& api = NtRegistry();
    for (ULONG i = 0; api.NtEnumerateValueKey(key, i, KeyValueFullInformation, record, sizeof record, &result) ==
                      STATUS_SUCCESS;
         ++i)
        ++counts.values;
    for (ULONG i = 0; api.NtEnumerateKey(key, i, KeyBasicInformation, record, sizeof record, &result) ==
                      STATUS_SUCCESS;
         ++i) {
        auto* info = reinterpret_cast<KEY_BASIC_INFORMATION*>(record);
        UNICODE_STRING name{static_cast<USHORT>(info->NameLength), static_cast<USHORT>(info->NameLength),
                            info->Name};
        OBJECT_ATTRIBUTES oa{};
        oa.Length = sizeof oa;
        oa.RootDirectory = key;
        oa.ObjectName = &name;
        oa.Attributes = OBJ_CASE_INSENSITIVE;
        HANDLE child = nullptr;
        if (api.NtOpenKey(&child, KEY_ALL_ACCESS, &oa) != STATUS_SUCCESS)
            continue;
        ++counts.keys;
        BareWalk(child, counts);
        api.NtClose(child);
    }
}

void WalkBare(unsigned group, Counts& counts)
{
    size_t requests = CRegistryRequestCounter::Requests();
    double start = Now();
    CNtRegKey key;
    CNtRegPath(L"HKEY_CURRENT_USER\\" + GroupPath(group)).OpenKey(key);
    BareWalk(key.Handle(), counts);
    key.Close();
    counts.seconds += Now() - start;
    counts.requests += CRegistryRequestCounter::Requests() - requests;
}

// Deletes the tree with the post-order iterator: every key after its subkeys.
size_t DeleteTree()
{
    LogBatchPtr batch = GetNullBatch();
    CRegKeyReverseIterator keys(new CRegKeyStaticIteratorWithRoot(HKEY_CURRENT_USER, kBenchKey, nullptr, batch),
                                true, batch);
    size_t n = 0;
    for (int result; (result = keys.Advance()) != kStepDone;)
        if (result == kStepItem && keys.GetCurrent().DeleteKey() == STATUS_SUCCESS)
            ++n;
    CNtRegKey bench;
    if (KeyExists(std::wstring(L"HKEY_CURRENT_USER\\") + kBenchKey, &bench))
        bench.DeleteKey();
    return n;
}

void Print(const char* label, const Counts& c)
{
    std::printf("%-28s %7zu keys %7zu values %8zu requests (%.2f per key)  %7.3f s  %6.1f us per request\n",
                label, c.keys, c.values, c.requests, double(c.requests) / double(c.keys ? c.keys : 1), c.seconds,
                1e6 * c.seconds / double(c.requests ? c.requests : 1));
}

} // namespace

void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

int wmain(int argc, wchar_t** argv)
{
    unsigned groups = argc > 1 ? unsigned(_wtoi(argv[1])) : 100;
    unsigned perGroup = argc > 2 ? unsigned(_wtoi(argv[2])) : 1000;
    try {
        BindNtRegistry();
        StartDebuggingLog();
        DeleteTree();
        double t0 = Now();
        Build(groups, perGroup);
        std::printf("built %u keys in %u groups, 2 values each: %.2f s\n", groups * perGroup, groups, Now() - t0);

        CRegistryRequestCounter counter; // both walks
        Counts bare, iterators;
        for (unsigned g = 0; g < groups; ++g) {
            if (g % 2) {
                WalkBare(g, bare);
                WalkWithIterators(g, iterators);
            } else {
                WalkWithIterators(g, iterators);
                WalkBare(g, bare);
            }
        }
        Print("bare native loop:", bare);
        Print("iterator chain:", iterators);
        std::printf("iterator chain / bare loop: %.2f x the time, %.2f x the requests\n",
                    iterators.seconds / bare.seconds, double(iterators.requests) / double(bare.requests));
        std::printf("allocations during the iterator walks: %zu (%.3f per key, %.3f per value)\n",
                    iterators.allocations, double(iterators.allocations) / double(iterators.keys),
                    double(iterators.allocations) / double(iterators.values));

        double t1 = Now();
        size_t deleted = DeleteTree();
        std::printf("deleted %zu keys with the post-order iterator: %.2f s\n", deleted, Now() - t1);
        return 0;
    } catch (...) {
        std::printf("failed: %ls\n", CurrentExceptionText().c_str());
        return 3;
    }
}
