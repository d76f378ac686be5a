// Benchmark of the file path evaluator: evaluations per second over a
// repeatable corpus of registry-like strings, and the file-system calls each
// string costs, checked against the evaluator's budget (per analyzer step at
// most one prefix listing, one existence test, one attribute read and one
// long-name lookup, plus one executable listing where the path may end).
//
//   bench_pathevaluator.exe [--strings N] [--seed S] [--passes P] [--root C:\Folder]
//
// Run it through tools/bench/pathevaluator.sh, which pins the program and the
// wineserver to one CPU.
#include "BenchCorpus.h"
#include "base/Text.h"
#include "scanners/FilePathEvaluator.h"
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <map>
#include <shellapi.h>

namespace {

// Defaults used when a flag is not given: 10,000 strings, seed 1, five timed passes, and the
// scratch root that is deleted at the end.
struct Options {
    size_t strings = 10000;
    uint32_t seed = 1;
    int passes = 5;
    std::wstring root = L"C:\\KelvaneBench";
};

bool ParseOptions(int argc, wchar_t** argv, Options& options)
{
    // Arguments are read as name/value pairs, and the loop only runs while a name still has a
    // value after it. For "--strings 500", argc is 3, so i=1 reads one pair and stops. A trailing
    // name with no value is left unread here and is rejected by the argc check below.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::wstring name = argv[i];
        const wchar_t* value = argv[i + 1];
        // Any name that is not one of the four flags fails the whole parse at once.
        if (name == L"--strings")
            options.strings = wcstoul(value, nullptr, 10);
        else if (name == L"--seed")
            options.seed = wcstoul(value, nullptr, 10);
        else if (name == L"--passes")
            options.passes = _wtoi(value);
        else if (name == L"--root")
            options.root = value;
        else
            return false;
    }
    // wcstoul and _wtoi give 0 for text that is not a number, so "--strings abc" or "--passes 0"
    // fails here, as does a negative pass count. An even argc means a name was left without its
    // value.
    return argc % 2 == 1 && options.strings > 0 && options.passes > 0;
}

// Turns a span of performance-counter ticks into seconds, asking for the frequency on each call.
// Example: 3,000,000 ticks at a 10 MHz frequency give 0.3 s.
double Seconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Time spent in each kind of call, to see what judging paths costs under Wine.
class CTimingPathFileSystem : public IPathFileSystem {
public:
    // kKinds is the number of kinds, and it sizes the seconds array. The order of the kinds must
    // match the names table in TimeCalls.
    enum Kind { kFindFirst, kFindNext, kPathExists, kAttributes, kLongPathName, kDriveType, kKinds };
    explicit CTimingPathFileSystem(IPathFileSystem& inner) : m_inner(inner) {}

    // These totals are public so TimeCalls can read them after its pass. They add up over every
    // call since construction and are never reset.
    double seconds[kKinds] = {};

private:
    // Reads the counter on both sides of the forwarded call and adds the difference to that kind's
    // slot. The inner result is returned unchanged, so the evaluator sees the same answers as
    // without the wrapper.
    template <class F>
    auto Timed(Kind kind, F call)
    {
        LARGE_INTEGER start, end;
        ::QueryPerformanceCounter(&start);
        auto result = call();
        ::QueryPerformanceCounter(&end);
        seconds[kind] += Seconds(start, end);
        return result;
    }

public:

    HANDLE FindFirst(const wchar_t* pattern, WIN32_FIND_DATAW* data) override
    {
        return Timed(kFindFirst, [&] { return m_inner.FindFirst(pattern, data); });
    }
    bool FindNext(HANDLE find, WIN32_FIND_DATAW* data) override
    {
        return Timed(kFindNext, [&] { return m_inner.FindNext(find, data); });
    }
    // Closing a search is forwarded untimed, so it shows in no slot.
    void FindEnd(HANDLE find) override { m_inner.FindEnd(find); }
    bool PathExists(const wchar_t* path) override
    {
        return Timed(kPathExists, [&] { return m_inner.PathExists(path); });
    }
    DWORD Attributes(const wchar_t* path) override
    {
        return Timed(kAttributes, [&] { return m_inner.Attributes(path); });
    }
    DWORD LongPathName(const wchar_t* path, wchar_t* buffer, DWORD chars) override
    {
        return Timed(kLongPathName, [&] { return m_inner.LongPathName(path, buffer, chars); });
    }
    UINT DriveType(const wchar_t* root) override
    {
        return Timed(kDriveType, [&] { return m_inner.DriveType(root); });
    }

private:
    IPathFileSystem& m_inner;
};

void TimeCalls(const BenchCorpus& corpus)
{
    // Indexed by Kind, so this order must follow the enum.
    static const char* const names[] = {"FindFirstFileW", "FindNextFileW", "PathFileExistsW",
                                        "GetFileAttributesW", "GetLongPathNameW", "GetDriveTypeW"};
    CTimingPathFileSystem fs(Win32PathFileSystem());
    CFilePathEvaluator evaluator(fs);
    LARGE_INTEGER start, end;
    ::QueryPerformanceCounter(&start);
    for (const BenchSample& sample : corpus.Samples())
        evaluator.Evaluate(sample.text);
    ::QueryPerformanceCounter(&end);
    // The pass time includes the wrapper's own counter reads, so the percentage printed below is
    // the calls' share of the timed pass, overhead included.
    double total = Seconds(start, end);
    double calls = 0;
    std::printf("time in file-system calls (one pass, %.3f s):\n", total);
    for (int kind = 0; kind < CTimingPathFileSystem::kKinds; ++kind) {
        std::printf("  %-20s %6.3f s\n", names[kind], fs.seconds[kind]);
        calls += fs.seconds[kind];
    }
    std::printf("  %-20s %6.3f s (%.0f%% of the pass)\n", "all", calls, 100.0 * calls / total);
}

// Verdicts against what the corpus says each string should get.
int CheckVerdicts(const BenchCorpus& corpus)
{
    int missing = 0;
    int differ = 0;
    for (const BenchSample& sample : corpus.Samples()) {
        // Goes through IsValidFilePath and not a local evaluator; a string counts as missing when
        // it is judged not valid.
        bool answer = !IsValidFilePath(sample.text);
        missing += answer ? 1 : 0;
        // The && means differ only grows on a mismatch. Only the first five mismatches are
        // printed, but all of them are counted.
        if (answer != sample.missing && ++differ <= 5)
            std::printf("  differs (expected %s): %s\n", sample.missing ? "missing" : "valid",
                        ToUtf8(sample.text).c_str());
    }
    std::printf("verdicts: %d missing, %zu valid; %d differ from the corpus's expectation\n", missing,
                corpus.Samples().size() - missing, differ);
    // A nonzero count makes wmain exit with 1.
    return differ;
}

// Pairs a printed call name with a pointer to the matching counter in Counts, so one loop can sum
// and take the maximum of any counter.
struct CallTally {
    const char* name;
    unsigned CCountingPathFileSystem::Counts::*field;
    unsigned long long total = 0;
    unsigned max = 0;
};

// Calls per string, and strings whose calls exceed their budget.
int CountCalls(const BenchCorpus& corpus)
{
    CCountingPathFileSystem fs(Win32PathFileSystem());
    CFilePathEvaluator evaluator(fs);
    CallTally tallies[] = {
        {"FindFirstFileW", &CCountingPathFileSystem::Counts::findFirst},
        {"FindNextFileW", &CCountingPathFileSystem::Counts::findNext},
        {"PathFileExistsW", &CCountingPathFileSystem::Counts::pathExists},
        {"GetFileAttributesW", &CCountingPathFileSystem::Counts::attributes},
        {"GetLongPathNameW", &CCountingPathFileSystem::Counts::longPathName},
        {"GetDriveTypeW", &CCountingPathFileSystem::Counts::driveType},
    };
    unsigned long long steps = 0;
    unsigned maxSteps = 0;
    int overBudget = 0;
    for (const BenchSample& sample : corpus.Samples()) {
        // Clears the counters so each string's tally holds only its own calls.
        fs.Reset();
        TokenTreePtr root;
        // Passing &root asks for the token tree, whose Steps() gives the analyzer step counts the
        // budget is measured against.
        evaluator.Evaluate(sample.text, &root);
        const CPathEvaluationSteps& s = root->Steps();
        const auto& calls = fs.Calls();
        steps += s.steps;
        maxSteps = std::max(maxSteps, s.steps);
        for (CallTally& t : tallies) {
            t.total += calls.*t.field;
            t.max = std::max(t.max, calls.*t.field);
        }
        // Budget: FindFirst may run once per step plus once per end step (the executable listing);
        // the other four calls at most once per step. FindNext is not budgeted. Example: 3 steps
        // and 1 end step allow 4 FindFirst calls and 3 of each other kind.
        bool within = calls.findFirst <= s.steps + s.endSteps && calls.pathExists <= s.steps &&
                      calls.attributes <= s.steps && calls.longPathName <= s.steps && calls.driveType <= s.steps;
        // Like the verdict check, this prints only the first five strings over budget and counts
        // the rest.
        if (!within && ++overBudget <= 5)
            std::printf("  over budget: %s\n", ToUtf8(sample.text).c_str());
    }
    double n = static_cast<double>(corpus.Samples().size());
    std::printf("file-system calls per string (mean / max):\n");
    unsigned long long all = 0;
    for (const CallTally& t : tallies) {
        std::printf("  %-20s %6.2f / %u\n", t.name, static_cast<double>(t.total) / n, t.max);
        all += t.total;
    }
    std::printf("  %-20s %6.2f\n", "all", static_cast<double>(all) / n);
    std::printf("analyzer steps per string: %.2f mean, %u max; strings over budget: %d\n",
                static_cast<double>(steps) / n, maxSteps, overBudget);
    return overBudget;
}

// Answers every question the way the real disk answered it before, at once:
// the same evaluations without the cost of Wine's file system.
class CReplayDisk : public IPathFileSystem {
public:
    // Each question goes to the inner file system only the first time its exact text is asked; the
    // answer is stored and every later repeat is served from the maps.
    explicit CReplayDisk(IPathFileSystem& inner) : m_inner(inner) {}

    HANDLE FindFirst(const wchar_t* pattern, WIN32_FIND_DATAW* data) override
    {
        // A new pattern is listed in full at once, so later FindNext calls are served from memory.
        auto [it, added] = m_finds.try_emplace(pattern);
        if (added)
            Record(pattern, it->second);
        // There is one cursor for the whole object, so a single search can be walked at a time; a
        // new FindFirst restarts it.
        m_listing = &it->second;
        m_next = 1;
        // An empty listing means the recorded FindFirst failed. Its saved error is restored so the
        // caller sees the same failure the real call gave.
        if (m_listing->entries.empty()) {
            ::SetLastError(m_listing->error);
            return INVALID_HANDLE_VALUE;
        }
        *data = m_listing->entries[0];
        // A fixed non-null handle; FindNext and FindEnd here ignore it.
        return reinterpret_cast<HANDLE>(1);
    }
    bool FindNext(HANDLE, WIN32_FIND_DATAW* data) override
    {
        if (m_next >= m_listing->entries.size())
            return false;
        *data = m_listing->entries[m_next++];
        return true;
    }
    void FindEnd(HANDLE) override {}
    bool PathExists(const wchar_t* path) override
    {
        // The yes/no answer is stored as 1 or 0 so it can share the DWORD map helper.
        return Remember(m_exists, path, [&] { return m_inner.PathExists(path) ? 1u : 0u; }) != 0;
    }
    DWORD Attributes(const wchar_t* path) override
    {
        return Remember(m_attributes, path, [&] { return m_inner.Attributes(path); });
    }
    DWORD LongPathName(const wchar_t* path, wchar_t* buffer, DWORD chars) override
    {
        auto [it, added] = m_longNames.try_emplace(path);
        if (added) {
            wchar_t longName[MAX_PATH] = {};
            // The real name is fetched once into a MAX_PATH buffer, and the call's return count is
            // stored along with the text.
            it->second.first = m_inner.LongPathName(path, longName, MAX_PATH);
            it->second.second = longName;
        }
        // A count of 0 means the call failed; a count of chars or more means the caller's buffer
        // is too small. In both cases the count is returned and nothing is copied. Example: a
        // stored length of 40 with chars 40 copies nothing, because the terminator needs a 41st
        // slot.
        if (it->second.first == 0 || it->second.first >= chars)
            return it->second.first;
        wcscpy(buffer, it->second.second.c_str());
        return it->second.first;
    }
    UINT DriveType(const wchar_t* root) override
    {
        return Remember(m_driveTypes, root, [&] { return static_cast<DWORD>(m_inner.DriveType(root)); });
    }

private:
    struct Listing {
        std::vector<WIN32_FIND_DATAW> entries;
        DWORD error = 0;
    };
    void Record(const wchar_t* pattern, Listing& listing)
    {
        // The error is read right after the failing FindFirst, before any other call can change
        // it.
        WIN32_FIND_DATAW data;
        HANDLE find = m_inner.FindFirst(pattern, &data);
        if (find == INVALID_HANDLE_VALUE) {
            listing.error = ::GetLastError();
            return;
        }
        // A do-while loop, because FindFirst has already filled data with the first entry.
        do
            listing.entries.push_back(data);
        while (m_inner.FindNext(find, &data));
        m_inner.FindEnd(find);
    }
    template <class F>
    DWORD Remember(std::map<std::wstring, DWORD>& answers, const wchar_t* key, F ask)
    {
        // Calls ask only on a miss, so the inner file system is asked once per distinct key.
        auto it = answers.find(key);
        if (it == answers.end())
            it = answers.emplace(key, ask()).first;
        return it->second;
    }

    IPathFileSystem& m_inner;
    std::map<std::wstring, Listing> m_finds;
    std::map<std::wstring, DWORD> m_exists, m_attributes, m_driveTypes;
    std::map<std::wstring, std::pair<DWORD, std::wstring>> m_longNames;
    Listing* m_listing = nullptr;
    size_t m_next = 0;
};

// The first pass runs untimed and fills the replay maps. The second, timed pass repeats the same
// questions, so they are answered from memory and the rate reflects the evaluator's own work.
void TimeWithoutDisk(const BenchCorpus& corpus)
{
    CReplayDisk disk(Win32PathFileSystem());
    CFilePathEvaluator evaluator(disk);
    for (const BenchSample& sample : corpus.Samples()) // records the answers
        evaluator.Evaluate(sample.text);
    LARGE_INTEGER start, end;
    ::QueryPerformanceCounter(&start);
    for (const BenchSample& sample : corpus.Samples())
        evaluator.Evaluate(sample.text);
    ::QueryPerformanceCounter(&end);
    std::printf("the evaluator alone (recorded disk answers replayed at once): %.0f evaluations/s\n",
                static_cast<double>(corpus.Samples().size()) / Seconds(start, end));
}

// Each pass evaluates the whole corpus against the real disk and records evaluations per second.
void TimePasses(const BenchCorpus& corpus, int passes)
{
    std::vector<double> rates;
    for (int pass = 0; pass < passes; ++pass) {
        LARGE_INTEGER start, end;
        ::QueryPerformanceCounter(&start);
        size_t missing = 0;
        for (const BenchSample& sample : corpus.Samples())
            missing += IsValidFilePath(sample.text) ? 0 : 1;
        ::QueryPerformanceCounter(&end);
        double seconds = Seconds(start, end);
        rates.push_back(static_cast<double>(corpus.Samples().size()) / seconds);
        std::printf("pass %d: %.3f s, %.0f evaluations/s (%zu missing)\n", pass + 1, seconds, rates.back(), missing);
    }
    // Sorted in ascending order, so back() is the best rate and front() the worst. rates[size/2]
    // is the middle one for an odd count; with 4 passes it is index 2, the higher of the two
    // middle values.
    std::sort(rates.begin(), rates.end());
    std::printf("evaluations per second: median %.0f, best %.0f, worst %.0f\n", rates[rates.size() / 2],
                rates.back(), rates.front());
}

void RemoveFolder(const std::wstring& path)
{
    // SHFileOperationW wants pFrom ended by two nulls. The explicit L'\0' plus the terminator from
    // c_str() supply them.
    std::wstring from = path + L'\0';
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // The flags suppress confirmation, error dialogs and progress, so the run never waits on a
    // prompt. The result is not checked.
    op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    ::SHFileOperationW(&op);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    Options options;
    // Exit code 2 means bad usage; later, 1 means a verdict differed or a string went over budget,
    // and 0 means neither.
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: bench_pathevaluator [--strings N] [--seed S] [--passes P] [--root DIR]\n");
        return 2;
    }
    LARGE_INTEGER start, built;
    ::QueryPerformanceCounter(&start);
    // The corpus sets this environment variable to the root for its "%variable%\..." strings.
    BenchCorpus corpus(options.root, L"KV_BENCH_DATA", options.seed);
    corpus.Build(options.strings);
    ::QueryPerformanceCounter(&built);
    size_t withPath = std::count_if(corpus.Samples().begin(), corpus.Samples().end(),
                                    [](const BenchSample& s) { return s.hasPath; });
    std::printf("corpus: %zu strings (seed %u), %zu with a drive-rooted path, %zu path references, "
                "%zu existing files in %zu folders (built in %.1f s)\n",
                corpus.Samples().size(), options.seed, withPath, corpus.PathReferences(), corpus.ExistingFiles(),
                corpus.Folders(), Seconds(start, built));
    // This runs before any timing, so the disk caches are warm when the timed passes start.
    int differ = CheckVerdicts(corpus); // also the warm-up pass
    int overBudget = CountCalls(corpus);
    TimeCalls(corpus);
    TimeWithoutDisk(corpus);
    TimePasses(corpus, options.passes);
    // Deletes the scratch tree that Build created, after every measurement is done.
    RemoveFolder(options.root);
    return differ == 0 && overBudget == 0 ? 0 : 1;
}
