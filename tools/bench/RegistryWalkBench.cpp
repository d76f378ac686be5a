// Walks a large scratch tree (default 100,000 keys, two values each) twice:
// with the iterator chain a scanner would build, and with a bare loop over
// the native calls doing the same work; prints both times and the
// allocations made per key and value. Run through registry-walk.sh, which
// pins the program and the wineserver to one CPU.
#include "registry/NtRegValueIterator.h"
#include "registry/NtRegKey.h"
#include "registry/NtRegPath.h"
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

// Counts every call to the global operator new defined below. It is read before and after the
// iterator walk to get that walk's allocations.
std::atomic<size_t> g_allocations{0};

constexpr wchar_t kBenchKey[] = L"Software\\KelvaneTests\\Bench";

// Returns seconds from the performance counter. The frequency is read only on the first call,
// since it does not change while the system runs.
double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    ::QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(frequency.QuadPart);
}

struct Counts {
    size_t keys = 0;
    size_t values = 0;
};

// groups x perGroup keys below the bench key, each with a string and a number.
void Build(unsigned groups, unsigned perGroup)
{
    // The parent key is created before the bench key. Then each GroupN key gets perGroup KeyN
    // subkeys, each with a Path string (App7\app.exe for k = 7) and a Count DWORD. The defaults,
    // 100 x 1000, give 100,000 keys and 200,000 values.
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

// The chain a scanner builds: a fixed key, every key at every depth, every value.
Counts WalkWithIterators()
{
    auto ctrl = MakeRef<CSimplePatternItCtrl>();
    ctrl->AddLevel(L"*+");
    LogBatchPtr batch = GetNullBatch();
    auto top = new CRegKeyStaticIteratorWithRoot(HKEY_CURRENT_USER, kBenchKey, nullptr, batch);
    auto keys = new CRegKeyIterator(top, true, batch, ctrl);
    // The value link owns the chain above it.
    CNtRegValueIterator values(keys, true, batch);
    Counts counts;
    // Only kStepItem results are counted. Any other result short of kStepDone adds nothing.
    for (int result; (result = values.Advance()) != kStepDone;)
        counts.values += result == kStepItem;
    return counts;
}

// The same work with the native calls and fixed buffers.
void BareWalk(HANDLE key, Counts& counts)
{
    // One 4 KB buffer, aligned to 8 bytes so that it can be read as KEY_BASIC_INFORMATION. Each
    // level of recursion has its own buffer on the stack.
    alignas(8) BYTE record[4096];
    ULONG result = 0;
    // Values are read by index until any status other than success, which at the end is
    // STATUS_NO_MORE_ENTRIES.
    for (ULONG i = 0;; ++i) {
        NTSTATUS status =
            NtRegistry().NtEnumerateValueKey(key, i, KeyValueFullInformation, record, sizeof record, &result);
        if (status != STATUS_SUCCESS)
            break;
        ++counts.values;
    }
    for (ULONG i = 0;; ++i) {
        NTSTATUS status = NtRegistry().NtEnumerateKey(key, i, KeyBasicInformation, record, sizeof record, &result);
        if (status != STATUS_SUCCESS)
            break;
        auto* info = reinterpret_cast<KEY_BASIC_INFORMATION*>(record);
        // NameLength is in bytes and the name has no terminator, so it serves as both the length
        // and the maximum length.
        UNICODE_STRING name{static_cast<USHORT>(info->NameLength), static_cast<USHORT>(info->NameLength),
                            info->Name};
        OBJECT_ATTRIBUTES oa{};
        oa.Length = sizeof oa;
        // The child is opened relative to the parent handle, so the subkey name alone is enough.
        oa.RootDirectory = key;
        oa.ObjectName = &name;
        oa.Attributes = OBJ_CASE_INSENSITIVE;
        HANDLE child = nullptr;
        if (NtRegistry().NtOpenKey(&child, KEY_ALL_ACCESS, &oa) != STATUS_SUCCESS)
            continue;
        ++counts.keys;
        // The walk is depth-first, so a child's values and subkeys are counted before its next
        // sibling. The bench key itself is never counted as a key.
        BareWalk(child, counts);
        NtRegistry().NtClose(child);
    }
}

Counts WalkBare()
{
    CNtRegKey bench;
    CNtRegPath(std::wstring(L"HKEY_CURRENT_USER\\") + kBenchKey).OpenKey(bench);
    Counts counts;
    BareWalk(bench.Handle(), counts);
    return counts;
}

size_t CountKeysWithIterators()
{
    auto ctrl = MakeRef<CSimplePatternItCtrl>();
    ctrl->AddLevel(L"*+");
    LogBatchPtr batch = GetNullBatch();
    CRegKeyIterator keys(new CRegKeyStaticIteratorWithRoot(HKEY_CURRENT_USER, kBenchKey, nullptr, batch), true,
                         batch, ctrl);
    size_t n = 0;
    for (int result; (result = keys.Advance()) != kStepDone;)
        n += result == kStepItem;
    return n;
}

// Deletes the tree with the post-order iterator: every key after its subkeys.
size_t DeleteTree()
{
    LogBatchPtr batch = GetNullBatch();
    // Post-order yields each key after all of its subkeys, so each DeleteKey finds the key already
    // childless, and only successful deletions are counted. Afterwards the bench key is deleted if
    // it still exists.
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

} // namespace

// With the global new and both deletes replaced, every allocation goes through malloc and free and
// is counted. A zero-size request asks malloc for one byte so that a distinct pointer comes back.
void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int wmain(int argc, wchar_t** argv)
{
    // The first argument is the number of groups and the second the keys per group. _wtoi gives 0
    // for text that is not a number.
    unsigned groups = argc > 1 ? unsigned(_wtoi(argv[1])) : 100;
    unsigned perGroup = argc > 2 ? unsigned(_wtoi(argv[2])) : 1000;
    try {
        BindNtRegistry();
        StartDebuggingLog();
        // Removes any tree left by an earlier run before building.
        DeleteTree();
        double t0 = Now();
        Build(groups, perGroup);
        double t1 = Now();
        // The key count is groups x perGroup (100 x 1000 = 100000 with the defaults), plus one key
        // per group.
        std::printf("built %u keys (+%u groups), 2 values each: %.2f s\n", groups * perGroup, groups, t1 - t0);

        // Each walk runs twice; the second run is reported (the first warms caches).
        Counts bare, iter;
        size_t iterKeys = 0;
        double bareTime = 0, iterTime = 0, keyTime = 0;
        size_t allocations = 0;
        for (int run = 0; run < 2; ++run) {
            double a = Now();
            bare = WalkBare();
            double b = Now();
            // The allocation count covers only WalkWithIterators, the span between the two loads.
            size_t before = g_allocations.load();
            iter = WalkWithIterators();
            double c = Now();
            allocations = g_allocations.load() - before;
            iterKeys = CountKeysWithIterators();
            double d = Now();
            bareTime = b - a;
            iterTime = c - b;
            keyTime = d - c;
        }
        std::printf("bare NtEnumerateKey/NtEnumerateValueKey loop: %zu keys, %zu values: %.3f s\n", bare.keys,
                    bare.values, bareTime);
        std::printf("iterator chain (*+ keys, every value):        %zu values: %.3f s (%.2fx the bare loop)\n",
                    iter.values, iterTime, iterTime / bareTime);
        std::printf("iterator chain, keys only (*+):              %zu keys: %.3f s\n", iterKeys, keyTime);
        // Each divisor falls back to 1, so an empty tree prints 0 rather than dividing by zero.
        std::printf("allocations during the iterator walk: %zu (%.4f per key, %.4f per value)\n", allocations,
                    double(allocations) / double(iterKeys ? iterKeys : 1),
                    double(allocations) / double(iter.values ? iter.values : 1));
        double e = Now();
        size_t deleted = DeleteTree();
        std::printf("deleted %zu keys with the post-order iterator: %.2f s\n", deleted, Now() - e);
        return 0;
    } catch (...) {
        std::printf("failed: %ls\n", CurrentExceptionText().c_str());
        return 3;
    }
}
