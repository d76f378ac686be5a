// Sifting speed of the whitelist: realistic problem subjects against the
// built-in whitelist plus generated items, compared with the naive way (for
// every item, a case-insensitive substring search). Deterministic input.
//   bench_whitelist [subjects=100000] [extra items=5000] [baseline subjects=5000]
#include "exclusions/WhiteList.h"
#include "resource_ids.h"
#include "resources/DataResource.h"
#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <memory>
#include <cwchar>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// category indexes the per-category sifters and is also shifted into a one-bit mask, so it must be
// below kWhiteListCategoryCount.
struct Subject {
    std::wstring key, value, data;
    int category;
};

// Seeded mt19937, so the same seed yields the same vendor names, subjects and extra items in the
// same order.
class Generator {
public:
    explicit Generator(unsigned seed) : m_rng(seed)
    {
        // Twenty syllables, matching Pick(20) below.
        const wchar_t* syllables[] = {L"ar", L"vel", L"on", L"ix", L"tra", L"mo", L"ka", L"sen", L"ro", L"dyn",
                                      L"qu", L"el", L"zor", L"pi", L"lum", L"tek", L"sys", L"net", L"ox", L"ba"};
        std::set<std::wstring> seen;
        // Keeps drawing names until 3000 distinct ones exist. A name that is already in seen is
        // discarded rather than counted.
        while (m_vendors.size() < 3000) {
            std::wstring name;
            // Each name has between two and four syllables.
            int parts = 2 + Pick(3);
            for (int p = 0; p < parts; ++p)
                name += syllables[Pick(20)];
            name[0] = static_cast<wchar_t>(std::towupper(name[0]));
            if (seen.insert(name).second)
                m_vendors.push_back(name);
        }
    }

    // Returns a value in [0, n) by taking the remainder, so n must be positive.
    int Pick(int n) { return static_cast<int>(m_rng() % static_cast<unsigned>(n)); }
    const std::wstring& Vendor() { return m_vendors[Pick(static_cast<int>(m_vendors.size()))]; }
    // Wraps i around the vendor list, so index 3000 gives vendor 0 again.
    const std::wstring& VendorAt(int i) { return m_vendors[i % m_vendors.size()]; }

    // The format produces 38 characters plus the terminator, which fits the 40-character buffer.
    // Each Pick(0x10000) is at most 0xFFFF, so it fills exactly four hex digits.
    std::wstring Guid()
    {
        wchar_t text[40];
        std::swprintf(text, 40, L"{%08X-%04X-%04X-%04X-%04X%08X}", static_cast<unsigned>(m_rng()), Pick(0x10000),
                      Pick(0x10000), Pick(0x10000), Pick(0x10000), static_cast<unsigned>(m_rng()));
        return text;
    }

    // Picks one of eight subject shapes with equal chance. Each shape has its own category and
    // mixes the vendor v into the key, value name or data, where whitelist items can match it.
    Subject Make()
    {
        std::wstring v = Vendor();
        std::wstring prog = L"C:\\Program Files\\" + v + L"\\" + Vendor() + L" " + std::to_wstring(Pick(20));
        switch (Pick(8)) {
        case 0:
            return {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\" + Guid() + L"\\InprocServer32", L"",
                    prog + L"\\" + v + L"Core.dll", 0};
        case 1:
            return {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + Guid(),
                    L"UninstallString", prog + L"\\uninst.exe", 1};
        case 2:
            return {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + v + L".exe", L"",
                    prog + L"\\" + v + L".exe", 4};
        case 3:
            return {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
                    prog + L"\\shared" + std::to_wstring(Pick(100)) + L".dll", L"1", 3};
        case 4:
            return {L"HKEY_CURRENT_USER\\Software\\" + v + L"\\" + Vendor() + L"\\Settings\\Recent", L"File" +
                    std::to_wstring(Pick(10)), L"C:\\users\\me\\Documents\\" + Vendor() + L" report.doc", 7};
        case 5:
            // In one case out of four, Pick(4) is 0 and the key names Microsoft instead of the
            // vendor. The data is empty in either case.
            return {L"HKEY_CURRENT_USER\\Software\\" + (Pick(4) ? v : std::wstring(L"Microsoft")) + L"\\" + Vendor() +
                        L"\\Cache\\" + Guid(),
                    L"", L"", 9};
        case 6:
            return {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", v + L"Tray",
                    L"\"" + prog + L"\\tray.exe\" /background", 6};
        default:
            return {L"HKEY_CLASSES_ROOT\\TypeLib\\" + Guid() + L"\\1.0\\0\\win32", L"", prog + L"\\" + v + L".tlb", 14};
        }
    }

    std::wstring ExtraItem(int i, DWORD& mask)
    {
        // One item in four gets every category. The rest get one or two category bits, and only
        // one when both Pick(15) calls draw the same bit.
        mask = Pick(4) == 0 ? kWhiteListAllCategories : (DWORD{1} << Pick(15)) | (DWORD{1} << Pick(15));
        // Distinct items: a class id, a product name ("Vendor 7"), a key fragment.
        switch (i % 3) {
        case 0: return Guid();
        case 1: return VendorAt(i / 3) + L" " + std::to_wstring(i % 20);
        default: return L"software\\" + VendorAt(i / 3) + L"\\" + Vendor();
        }
    }

private:
    std::mt19937 m_rng;
    std::vector<std::wstring> m_vendors;
};

// Seconds between two counter readings, with the frequency queried on each call.
double Seconds(LARGE_INTEGER a, LARGE_INTEGER b)
{
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
}

// Best of `rounds` passes over the subjects with the category sifters.
double TimeSifter(CWhiteListSifter& master, const std::vector<Subject>& subjects, size_t& matches, int rounds = 3)
{
    // Creates one sifter per category before any timing, so creating them is not part of the
    // measured time.
    std::vector<std::unique_ptr<CWhiteListSifter>> sifters;
    for (int c = 0; c < kWhiteListCategoryCount; ++c)
        sifters.push_back(master.CreateCategorySifter(c));
    // Keeps the fastest round. matches is reset at the start of each round and so holds the count
    // from the last round.
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        matches = 0;
        LARGE_INTEGER a, b;
        ::QueryPerformanceCounter(&a);
        // A non-null result from SiftProblem counts as one match for the subject.
        for (const Subject& s : subjects)
            matches += sifters[s.category]->SiftProblem(s.key, s.value, s.data) != nullptr;
        ::QueryPerformanceCounter(&b);
        best = std::min(best, Seconds(a, b));
    }
    return best;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // Defaults apply only when an argument is absent. A non-numeric argument parses as 0.
    size_t subjectCount = argc > 1 ? std::wcstoul(argv[1], nullptr, 10) : 100000;
    int extraCount = argc > 2 ? static_cast<int>(std::wcstol(argv[2], nullptr, 10)) : 5000;
    size_t baselineCount = argc > 3 ? std::wcstoul(argv[3], nullptr, 10) : 5000;

    // A fixed seed keeps the input identical from run to run.
    Generator gen(20240601);
    std::vector<Subject> subjects;
    size_t bytes = 0;
    for (size_t i = 0; i < subjectCount; ++i) {
        subjects.push_back(gen.Make());
        // The 2 covers the two separators that the naive baseline puts between key, value and
        // data.
        bytes += subjects.back().key.size() + subjects.back().value.size() + subjects.back().data.size() + 2;
    }

    // builtInOnly holds only the resource's items. master loads the same resource and then adds
    // the generated items.
    CWhiteListSifter builtInOnly;
    builtInOnly.LoadXml(OpenDataResource(IDR_WHITELIST).get());
    CWhiteListSifter master;
    master.LoadXml(OpenDataResource(IDR_WHITELIST).get());
    for (int i = 0; i < extraCount; ++i) {
        DWORD mask = 0;
        std::wstring text = gen.ExtraItem(i, mask);
        master.AddItem(text, mask);
    }
    // Running the compile here keeps its cost out of the first timed pass.
    master.Tree();   // compiled by the first query

    size_t builtInMatches = 0, matches = 0;
    double tBuiltIn = TimeSifter(builtInOnly, subjects, builtInMatches);
    double tSifter = TimeSifter(master, subjects, matches);

    // Naive: upper-case UTF-8 subject once, then every item's key searched.
    struct Naive {
        std::string key;
        DWORD mask;
    };
    std::vector<Naive> naive;
    // Copies each compiled item's key and mask out once, so that the timed loop only searches
    // strings.
    for (const CWhiteListItem& item : master.Tree().Items())
        naive.push_back({item.Key(), item.Mask()});
    // The baseline cannot cover more subjects than were generated.
    baselineCount = std::min(baselineCount, subjects.size());
    size_t naiveMatches = 0;
    LARGE_INTEGER a, b;
    ::QueryPerformanceCounter(&a);
    for (size_t i = 0; i < baselineCount; ++i) {
        const Subject& s = subjects[i];
        // Joining the parts lets an item's key be found in the key, the value or the data with a
        // single search.
        std::string subject = WhiteListMatchKey(s.key + L"\\" + s.value + L"|" + s.data);
        // An item applies to the subject when its mask shares this category bit.
        DWORD query = DWORD{1} << s.category;
        for (const Naive& n : naive) {
            if ((n.mask & query) && subject.find(n.key) != std::string::npos) {
                ++naiveMatches;
                // Stopping at the first hit counts subjects rather than hits, which matches the
                // sifter's non-null count.
                break;
            }
        }
    }
    ::QueryPerformanceCounter(&b);
    double tNaive = Seconds(a, b);

    // The sifter's answers on the baseline's subjects, for comparison.
    size_t sifterOnBaseline = 0;
    // Fresh sifters are run over the same first baselineCount subjects, so sifterOnBaseline and
    // naiveMatches count the same subjects.
    std::vector<std::unique_ptr<CWhiteListSifter>> sifters;
    for (int c = 0; c < kWhiteListCategoryCount; ++c)
        sifters.push_back(master.CreateCategorySifter(c));
    for (size_t i = 0; i < baselineCount; ++i)
        sifterOnBaseline += sifters[subjects[i].category]->SiftProblem(subjects[i].key, subjects[i].value,
                                                                          subjects[i].data) != nullptr;

    const CWhiteListKeyTree& tree = master.Tree();
    // For example, 100000 subjects sifted in 0.05 s give 2,000,000 subjects/s.
    double sifterRate = subjects.size() / tSifter;
    double naiveRate = baselineCount / tNaive;
    std::printf("items: %zu (built-in whitelist + %d generated), tree nodes: %zu, longest key: %zu bytes\n",
                tree.ItemCount(), extraCount, tree.NodeCount(), tree.LongestKey());
    std::printf("subjects: %zu, average %.0f characters\n", subjects.size(), double(bytes) / subjects.size());
    std::printf("sifter, built-in whitelist only (%zu items): %.0f subjects/s, %zu matches\n",
                builtInOnly.Tree().ItemCount(), subjects.size() / tBuiltIn, builtInMatches);
    std::printf("sifter, all items: %.0f subjects/s (%.3f s for %zu), %zu matches\n", sifterRate, tSifter,
                subjects.size(), matches);
    std::printf("naive baseline, all items: %.0f subjects/s (%.3f s for the first %zu), %zu matches (sifter: %zu)\n",
                naiveRate, tNaive, baselineCount, naiveMatches, sifterOnBaseline);
    // For example, 2,000,000/s for the sifter against 20,000/s for the naive search prints 100.0.
    std::printf("ratio sifter/naive: %.1f\n", sifterRate / naiveRate);
    return 0;
}
