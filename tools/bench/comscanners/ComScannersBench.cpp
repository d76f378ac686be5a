// Runs the four COM scanners over the prefix's classes, optionally with a
// synthetic load of sound registrations planted in the current user's
// classes (each ProgId naming its class, the class naming its ProgId and
// type library, an interface naming both), and prints per scanner: the
// registrations tested, the problems reported, the best time of the passes
// and the native registry requests per registration. Run through
// tools/bench/comscanners.sh (fresh prefix, pinned to one CPU).
//   bench_comscanners.exe [--passes N] [--synthetic N]
#include "base/Text.h"
#include "common/RegistryRequestCounter.h"
#include "exclusions/WhiteList.h"
#include "scan/ScannerTable.h"
#include "scanners/BuiltInScanners.h"
#include "scanners/RegStructValidators.h"
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>

namespace {

// Seconds from an arbitrary origin, so only the difference of two readings means anything.
double Now()
{
    LARGE_INTEGER f, t;
    ::QueryPerformanceFrequency(&f);
    ::QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(f.QuadPart);
}

// Kind fills the end of the first group and n fills the last group. Kinds 0, 1 and 2 therefore
// give registration n a class, a library and an interface that never collide, and Unplant can
// rebuild them. For example, kind 1 with n 10 gives {6B5E1A01-0000-4000-8000-00000000000A}.
std::wstring Guid(unsigned kind, unsigned n)
{
    return FormatText(L"{6B5E1A%02X-0000-4000-8000-%012X}", kind, n);
}

// Creates any missing keys under the current user's classes and writes one REG_SZ value; the size
// includes the terminating null, so 10 characters make 22 bytes. If the key cannot be created, the
// value is skipped.
void Set(const std::wstring& path, const wchar_t* name, const std::wstring& value)
{
    HKEY key;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                          nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     DWORD((value.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
}

std::wstring ProgId(unsigned n)
{
    return FormatText(L"KvBench.Class%u", n);
}

// ProgId n names class Guid(0, n); the class names that ProgId and library Guid(1, n); interface
// Guid(2, n) names the class as its proxy stub and the same library. A count of 0 writes nothing.
void Plant(unsigned count)
{
    const std::wstring server = L"C:\\windows\\system32\\ole32.dll";
    for (unsigned n = 0; n < count; ++n) {
        const std::wstring clsid = Guid(0, n), library = Guid(1, n), iface = Guid(2, n);
        Set(ProgId(n), L"", L"Bench class");
        Set(ProgId(n) + L"\\CLSID", L"", clsid);
        Set(ProgId(n) + L"\\shell\\open\\command", L"", L"\"C:\\windows\\notepad.exe\" \"%1\"");
        Set(ProgId(n) + L"\\shellex\\ContextMenuHandlers\\Bench", L"", clsid);
        Set(L"CLSID\\" + clsid, L"", L"Bench class");
        Set(L"CLSID\\" + clsid + L"\\InprocServer32", L"", server);
        Set(L"CLSID\\" + clsid + L"\\ProgID", L"", ProgId(n));
        Set(L"CLSID\\" + clsid + L"\\TypeLib", L"", library);
        Set(L"TypeLib\\" + library + L"\\1.0\\0\\win32", L"", L"C:\\windows\\system32\\stdole2.tlb");
        Set(L"Interface\\" + iface, L"", L"IBench");
        Set(L"Interface\\" + iface + L"\\ProxyStubClsid32", L"", clsid);
        Set(L"Interface\\" + iface + L"\\TypeLib", L"", library);
    }
}

// Removes the four trees of each registration, subkeys included; a count smaller than Plant's
// leaves the remaining registrations behind.
void Unplant(unsigned count)
{
    for (unsigned n = 0; n < count; ++n) {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + ProgId(n)).c_str());
        ::RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Classes\\CLSID\\" + Guid(0, n)).c_str());
        ::RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Classes\\TypeLib\\" + Guid(1, n)).c_str());
        ::RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Classes\\Interface\\" + Guid(2, n)).c_str());
    }
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    unsigned passes = 3, synthetic = 0;
    // Options come in name-value pairs: a trailing name without a value is ignored, and --passes 0
    // becomes 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!wcscmp(argv[i], L"--passes"))
            passes = std::max(1u, unsigned(_wtoi(argv[i + 1])));
        else if (!wcscmp(argv[i], L"--synthetic"))
            synthetic = unsigned(_wtoi(argv[i + 1]));
    }
    BindNtRegistry();
    RegisterBuiltInScanners();
    Plant(synthetic);
    // Held in an optional so that counter.reset() below destroys it before Unplant runs.
    std::optional<CRegistryRequestCounter> counter(std::in_place);
    CWhiteListSifter whitelist;
    whitelist.LoadWhitelist();
    std::printf("synthetic registrations: %u, passes: %u\n", synthetic, passes);
    std::printf("%-4s %8s %8s %10s %14s\n", "cat", "tested", "problems", "best s", "requests/test");
    for (int category : {REGPROBLEM_COM, REGPROBLEM_FILE_ASSOC, REGPROBLEM_INVALID_CLASS_KEY, REGPROBLEM_TYPELIB}) {
        // The first pass always replaces this value, so best ends as the fastest pass.
        double best = 1e30;
        int tested = 0, problems = 0;
        size_t requests = 0;
        for (unsigned pass = 0; pass < passes; ++pass) {
            // Each pass builds fresh validators, context and scanner, so no pass reuses an earlier
            // pass's objects.
            auto validators = CreateRegStructValidators(whitelist);
            ScannerContext context{GetNullBatch(), whitelist, validators.get()};
            auto scanner = GetScannerFactory(category)(context);
            counter->Reset();
            tested = 0;
            double start = Now();
            scanner->OnStartScan();
            while (scanner->NextTest()) {
                ++tested;
                // An exception from one test is dropped so the pass continues; that registration
                // still counts as tested.
                try {
                    scanner->PerformTest();
                } catch (...) {
                }
            }
            scanner->OnEndScan(false);
            best = std::min(best, Now() - start);
            // Only the time is a minimum; tested, requests and problems all come from the last
            // pass.
            requests = counter->Requests();
            problems = scanner->GetProblemCount();
        }
        // For example, 5000 requests over 1000 tests prints 5.0; with nothing tested it prints 0.0
        // instead of dividing by zero.
        std::printf("%-4d %8d %8d %10.2f %14.1f\n", category, tested, problems, best,
                    tested ? double(requests) / tested : 0.0);
    }
    counter.reset();
    Unplant(synthetic);
    return 0;
}
