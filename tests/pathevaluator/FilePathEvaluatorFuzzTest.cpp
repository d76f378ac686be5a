// Random and mutated registry-like strings: every evaluation returns,
// throws nothing and frees everything it made.
#include "base/Text.h"
#include "scanners/FilePathEvaluator.h"
#include <atomic>
#include <gtest/gtest.h>
#include <new>
#include <random>

// Live heap blocks of the whole test program, to see that an evaluation
// leaves none behind.
namespace {
// Counts the blocks handed out by the operator new forms below minus those freed, across the whole
// program and all its threads.
std::atomic<long long> g_liveBlocks{0};
}

// Replaces global new with the process heap. A zero size is taken as 1 so each call gets a
// distinct non-null block, and failure throws bad_alloc.
void* operator new(std::size_t size)
{
    void* block = ::HeapAlloc(::GetProcessHeap(), 0, size ? size : 1);
    if (block == nullptr)
        throw std::bad_alloc();
    ++g_liveBlocks;
    return block;
}
// Array new goes through the plain form, so each block is counted once.
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    void* block = ::HeapAlloc(::GetProcessHeap(), 0, size ? size : 1);
    if (block != nullptr)
        ++g_liveBlocks;
    return block;
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
// Deleting null does nothing and leaves the count alone; every other delete form below forwards
// here.
void operator delete(void* block) noexcept
{
    if (block != nullptr) {
        --g_liveBlocks;
        ::HeapFree(::GetProcessHeap(), 0, block);
    }
}
void operator delete[](void* block) noexcept { ::operator delete(block); }
void operator delete(void* block, std::size_t) noexcept { ::operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { ::operator delete(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { ::operator delete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { ::operator delete(block); }

namespace {

// Each character is upper-cased before it is mixed in, so paths that differ only in case get the
// same answers from the made-up disk.
uint32_t Hash(const wchar_t* text)
{
    uint32_t h = 2166136261u;
    for (; *text; ++text)
        h = (h ^ static_cast<uint32_t>(towupper(*text))) * 16777619u;
    return h;
}

// A made-up disk: whether a path exists, is a folder, has a long form or can
// be listed follows from a hash of its text, so every analyzer gets to
// answer both ways. Find handles are counted to see each one closed.
class SyntheticFileSystem : public IPathFileSystem {
public:
    // A quarter of hashes fail: half of those with not found, the rest with access denied.
    // Otherwise a counted find opens with 0 to 4 further entries and a fake handle that is never
    // INVALID_HANDLE_VALUE.
    HANDLE FindFirst(const wchar_t* pattern, WIN32_FIND_DATAW* data) override
    {
        uint32_t h = Hash(pattern);
        if (h % 4 == 0) {
            ::SetLastError(h % 8 == 0 ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        ++openFinds;
        m_entriesLeft = h % 5;
        Fill(*data, h);
        return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x1000 + h % 16));
    }
    bool FindNext(HANDLE find, WIN32_FIND_DATAW* data) override
    {
        // Post-decrement: with m_entriesLeft at 2, two calls succeed and the third returns false.
        if (m_entriesLeft-- <= 0)
            return false;
        Fill(*data, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(find)) * 2654435761u + m_entriesLeft);
        return true;
    }
    // Each successful FindFirst needs one FindEnd for openFinds to get back to 0, which Fuzz
    // checks after every input.
    void FindEnd(HANDLE) override { --openFinds; }
    bool PathExists(const wchar_t* path) override { return Hash(path) % 3 != 0; }
    DWORD Attributes(const wchar_t* path) override
    {
        uint32_t h = Hash(path);
        // One path in five has no attributes; of the rest, odd hashes are folders and even ones
        // plain files.
        return h % 5 == 0 ? INVALID_FILE_ATTRIBUTES : h % 2 ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    }
    DWORD LongPathName(const wchar_t* path, wchar_t* buffer, DWORD chars) override
    {
        std::wstring longForm(path);
        // Each '~' becomes " Long Name ". The search resumes at the start of the inserted text,
        // which holds no '~', so the loop ends.
        for (size_t at = longForm.find(L'~'); at != std::wstring::npos; at = longForm.find(L'~', at))
            longForm.replace(at, 1, L" Long Name ");
        // Follows the GetLongPathNameW convention: when the buffer is too small it returns the
        // size needed including the terminator and writes nothing, otherwise the copied length
        // without it. A 10-character result with chars 10 returns 11.
        if (longForm.size() >= chars)
            return static_cast<DWORD>(longForm.size() + 1);
        wcscpy(buffer, longForm.c_str());
        return static_cast<DWORD>(longForm.size());
    }
    UINT DriveType(const wchar_t* root) override
    {
        // Roots starting with C are fixed; other roots get a value from 0 to 6, the range of the
        // Win32 drive type codes.
        return root[0] == L'C' ? DRIVE_FIXED : Hash(root) % 7;
    }

    int openFinds = 0;

private:
    int m_entriesLeft = 0;

    static void Fill(WIN32_FIND_DATAW& data, uint32_t h)
    {
        static const wchar_t* const names[] = {L"app.exe", L"APP.EXE.TXT", L"tool.cmd", L"x", L"notepad.exe", L"d"};
        data = WIN32_FIND_DATAW{};
        wcscpy(data.cFileName, names[h % 6]);
        data.dwFileAttributes = h % 5 == 0 ? FILE_ATTRIBUTE_DIRECTORY : h % 7 == 0 ? FILE_ATTRIBUTE_DEVICE : 0;
    }
};

// Drive roots, environment references including the test's own variables, quotes, switches,
// separators, URL schemes, short names, a GUID, and unusual characters including an unpaired
// surrogate.
const wchar_t* const kPieces[] = {
    L"C:\\", L"c:/", L"R:\\", L"N:\\", L"Q:", L"%SystemRoot%", L"%PATH%", L"%KV_FZ_SELF%", L"%KV_FZ_EMPTY%",
    L"%%", L"%", L"%A.B%", L"\"", L"\"\"", L" ", L"  /", L" /s", L" -x", L"\t", L"\\", L"/", L"//", L"\\\\", L":",
    L"file:///", L"res://", L"http://", L",", L";", L"&", L"|", L"*", L"?", L"<", L"=", L"@", L"[", L"Program Files",
    L"PROGRA~1", L"system32", L"sysnative", L"notepad", L".exe", L".dll", L"app", L"x", L"1", L"~", L".", L"..",
    L"{12345678-ABCD-EF01-2345-6789ABCDEF01}", L"\u00e9", L"\u3000", L"\u00a0", L"\x01", L"\xD800", L"rundll32.exe",
};

const wchar_t* const kSeeds[] = {
    L"\"C:\\Program Files\\App\\app.exe\" /s",
    L"C:\\Program Files\\App\\app.exe -x",
    L"%SystemRoot%\\system32\\rundll32.exe shell32.dll,Control_RunDLL \"C:\\x y\\z.cpl\"",
    L"file:///C:/Windows/help/x.htm",
    L"res://C:\\Windows\\system32\\shdoclc.dll/#2/#101",
    L"C:\\PROGRA~1\\COMMON~1\\MICROS~1\\x.dll,2",
    L"\"%ProgramFiles%\\A\" \"%ProgramFiles(x86)%\\B\\b.exe\" %1",
    L"C:\\a\\b.exe;D:\\c\\d.exe,R:\\e.exe",
    L"@%SystemRoot%\\system32\\shell32.dll,-1234",
};

std::wstring RandomPieces(std::mt19937& rng)
{
    std::wstring text;
    // 0 to 14 parts, and one part in four is a raw character from 0 to 0x2FF, which can put a null
    // inside the string.
    int count = std::uniform_int_distribution<int>(0, 14)(rng);
    for (int i = 0; i < count; ++i) {
        if (rng() % 4 == 0)
            text.push_back(static_cast<wchar_t>(std::uniform_int_distribution<int>(0, 0x2FF)(rng)));
        else
            text += kPieces[rng() % std::size(kPieces)];
    }
    return text;
}

std::wstring Mutated(std::mt19937& rng)
{
    std::wstring text = kSeeds[rng() % std::size(kSeeds)];
    // 1 to 6 edits, each at a position from 0 to the length; an erase or replace at the end
    // position does nothing.
    int edits = std::uniform_int_distribution<int>(1, 6)(rng);
    for (int i = 0; i < edits; ++i) {
        size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
        switch (rng() % 3) {
        case 0:
            text.insert(at, kPieces[rng() % std::size(kPieces)]);
            break;
        case 1:
            if (at < text.size())
                text.erase(at, 1 + rng() % 4);
            break;
        default:
            if (at < text.size())
                text[at] = static_cast<wchar_t>(std::uniform_int_distribution<int>(0, 0x7F)(rng));
            break;
        }
    }
    return text;
}

std::wstring Sample(std::mt19937& rng, int i)
{
    // i = 0 is also a multiple of 500, so the first input is already a long one of at least 6000
    // characters.
    if (i % 500 == 0) { // now and then a long one
        std::wstring text;
        while (text.size() < 6000)
            text += Mutated(rng);
        return text;
    }
    return i % 2 ? RandomPieces(rng) : Mutated(rng);
}

// Evaluates (plain and keeping the tree) and reports the first input that
// threw or left heap blocks or find handles behind.
void Fuzz(IPathFileSystem& fs, int count, uint32_t seed, const int* openFinds)
{
    CFilePathEvaluator evaluator(fs);
    // Evaluated before the loop so that allocations kept from this call are not counted against
    // the first input.
    evaluator.Evaluate(L"C:\\warm up %SystemRoot% -x"); // builds the process-wide tables
    std::mt19937 rng(seed);
    for (int i = 0; i < count; ++i) {
        std::wstring input = Sample(rng, i);
        // Taken after the input is built, so only the evaluator's own allocations move the count.
        long long before = g_liveBlocks;
        bool threw = false;
        try {
            evaluator.Evaluate(input);
            TokenTreePtr root;
            evaluator.Evaluate(input, &root);
            // The tree is released before the count is compared; an input passes only if every
            // block comes back.
            root.reset();
        } catch (...) {
            threw = true;
        }
        bool leaked = g_liveBlocks != before || (openFinds != nullptr && *openFinds != 0);
        if (threw || leaked) {
            ADD_FAILURE() << (threw ? "threw" : "leaked") << " on #" << i << ": " << ToUtf8(input);
            // Stops at the first failure; with fixed seeds, the same index reproduces the input
            // shown.
            return;
        }
    }
}

} // namespace

TEST(FilePathEvaluatorFuzz, EvaluationReturnsAndFreesItsTree)
{
    ::SetEnvironmentVariableW(L"KV_FZ_SELF", L"C:\\%KV_FZ_SELF%\\%A.B%");
    ::SetEnvironmentVariableW(L"KV_FZ_EMPTY", L"");
    ::SetEnvironmentVariableW(L"AB", L"%KV_FZ_SELF%;c:/x");
    SyntheticFileSystem synthetic;
    Fuzz(synthetic, 6000, 20240611u, &synthetic.openFinds);
    // The real file system runs fewer inputs and has no find count, so only the heap is checked.
    Fuzz(Win32PathFileSystem(), 400, 7u, nullptr);
    ::SetEnvironmentVariableW(L"KV_FZ_SELF", nullptr);
    ::SetEnvironmentVariableW(L"KV_FZ_EMPTY", nullptr);
    ::SetEnvironmentVariableW(L"AB", nullptr);
}
