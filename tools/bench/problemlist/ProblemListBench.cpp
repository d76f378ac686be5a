// The results page's problem list at the size of a large scan: 30,000
// problems in 15 groups, 20,000 of them in one. Prints what each step costs:
// building the texts, filling the list, opening the big group, scroll steps
// with their repaint, an Ignore click, the working set, and what one scroll
// range update per inserted row would cost.
#include "base/Text.h"
#include "scan/NewRegProblem.h"
#include "ui/HTMLListCtrl.h"
#include "ui/ProblemItemText.h"
#include <psapi.h>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

// Gives milliseconds. The frequency is read once, in a static initializer, on the first call.
double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

double WorkingSetMb()
{
    // The size member is set to the struct size through the brace initializer, as
    // GetProcessMemoryInfo expects.
    PROCESS_MEMORY_COUNTERS counters{sizeof(counters)};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    return static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
}

// Handles every queued message without waiting, so work the list posts is done before a timing
// stops.
void Pump()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

struct Stats {
    double median, p99;
};

// Takes a copy, sorts it and picks the upper middle as the median. p99 is taken at index
// size*99/100, capped at the last element. Example: 1000 samples give index 990; 10 samples give
// index 9, the maximum.
Stats Summarize(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[std::min(samples.size() - 1, samples.size() * 99 / 100)]};
}

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

HWND MakeParent()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &ParentProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KvProblemListBench";
    ::RegisterClassExW(&wc);
    // A visible popup, so the list inside it really paints.
    return ::CreateWindowExW(0, wc.lpszClassName, L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 640, 540, nullptr, nullptr,
                             wc.hInstance, nullptr);
}

// Problems as the scanners make them: keys of varying depth, values, data
// paths, some with a structured code.
std::vector<std::unique_ptr<CNewRegProblem>> MakeProblems(std::vector<int>& groupOf)
{
    // A fixed seed, so every run builds the same problems.
    std::mt19937 random(30000);
    std::vector<std::unique_ptr<CNewRegProblem>> problems;
    problems.reserve(30000);
    for (int i = 0; i < 30000; ++i) {
        // The first 20,000 go to group 7. The other 10,000 cycle through 0..13, and values of 7
        // and up move up by one, so they land on 0–6 and 8–14 and never on 7. Example: i=20006
        // gives 6 and i=20007 gives 8, making 15 groups in all.
        const int group = i < 20000 ? 7 : (i - 20000) % 14 + (((i - 20000) % 14) >= 7 ? 1 : 0);
        groupOf.push_back(group);
        std::wstring key = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{" + Hex32(random()) + L"-" +
                           std::to_wstring(i) + L"}";
        for (int depth = random() % 4; depth > 0; --depth)
            key += L"\\Sub" + std::to_wstring(random() % 1000);
        // About one in three problems gets an empty value name.
        std::wstring value = random() % 3 == 0 ? L"" : L"Value" + std::to_wstring(random() % 100);
        std::wstring data = L"C:\\Program Files\\Vendor " + std::to_wstring(random() % 500) + L"\\bin\\file" +
                            std::to_wstring(i) + L".dll";
        const REGPROBLEM_TYPE_NEW code = random() % 2 ? 0x05000200 + 0x10 : 0;
        problems.push_back(std::make_unique<CNewRegProblem>(nullptr, nullptr, std::move(key), std::move(value),
                                                            std::move(data), static_cast<REGPROBLEM_TYPE>(group), code));
        // Every problem starts ticked, which matches the Ticked count raised for each row in
        // wmain.
        problems.back()->Set(CNewRegProblem::ProblemSelected);
    }
    return problems;
}

// One scroll step is the message and the repaint it causes.
template <class Step>
Stats TimeSteps(CHTMLListCtrl& list, int count, Step step)
{
    std::vector<double> samples;
    samples.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double start = Now();
        // Each sample covers the step and the synchronous repaint that UpdateWindow forces after
        // it.
        step(i);
        ::UpdateWindow(list.Hwnd());
        samples.push_back(Now() - start);
    }
    return Summarize(samples);
}

} // namespace

int wmain()
{
    const double workingSetStart = WorkingSetMb();
    HWND parent = MakeParent();
    CHTMLListCtrl list;
    if (!parent || !list.Create(parent, RECT{10, 10, 630, 530})) {
        std::fprintf(stderr, "no window (is DISPLAY set?)\n");
        return 3;
    }
    // Handles the creation and first-show messages before anything is timed.
    Pump();

    std::vector<int> groupOf;
    auto problems = MakeProblems(groupOf);
    double start = Now();
    std::vector<std::wstring> texts;
    texts.reserve(problems.size());
    for (const auto& problem : problems)
        texts.push_back(ProblemItemText(*problem));
    std::printf("texts (30,000 from the builder): %.0f ms\n", Now() - start);

    // Each group row keeps a pointer to its counts entry, so the array must live as long as the
    // list does.
    HTMLListGroupCounts counts[15];
    start = Now();
    // Every group scans all 30,000 problems, so rows are inserted group by group in group order.
    for (int group = 0; group < 15; ++group) {
        list.InsertItem(L"Category " + std::to_wstring(group), HTMLLIST_ITEM::Group, &counts[group]);
        for (size_t i = 0; i < problems.size(); ++i) {
            if (groupOf[i] != group)
                continue;
            ++counts[group].Listed;
            ++counts[group].Ticked;
            // The text moves into the list, leaving texts[i] empty; this is why the vector can be
            // released below.
            list.InsertItem(std::move(texts[i]), HTMLLIST_ITEM::Problem, problems[i].get());
        }
    }
    // The scroll range is updated once after all inserts, to compare with the per-insert cost
    // measured at the end.
    list.UpdateScrollRange();
    ::UpdateWindow(list.Hwnd());
    std::vector<std::wstring>().swap(texts); // the list holds them now, as on the results page
    std::printf("fill (15 groups, 30,000 rows, one range update, first paint): %.0f ms\n", Now() - start);

    int big = -1;
    // Finds the big group's row by its group data pointer. big stays -1 if no row matches.
    for (int i = 0; i < list.Rows().Count(); ++i)
        if (list.Rows().Item(i).GroupData() == &counts[7])
            big = i;
    // Clicks the centre of the group's expand box with a button down/up pair, then pumps and
    // repaints so the toggle's work falls inside the timing.
    auto toggle = [&] {
        const RECT row = list.RowRect(big);
        const RECT box = list.ExpandBox(row);
        const LPARAM at = MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2);
        ::SendMessageW(list.Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageW(list.Hwnd(), WM_LBUTTONUP, 0, at);
        Pump();
        ::UpdateWindow(list.Hwnd());
    };
    // Scrolls the big group's row into view first, so its expand box lies inside the client area.
    list.SetScrollPos(list.Rows().TopOf(big));
    start = Now();
    toggle();
    std::printf("first opening of the 20,000 group (measures every row): %.0f ms\n", Now() - start);
    std::vector<double> reopen;
    // Each round closes the group untimed and then times only the reopening.
    for (int i = 0; i < 10; ++i) {
        toggle(); // close
        start = Now();
        toggle();
        reopen.push_back(Now() - start);
    }
    std::printf("later openings: median %.1f ms\n", Summarize(reopen).median);
    std::printf("total height %d px, range %d\n", list.Rows().TotalHeight(), list.Rows().TotalHeight());

    list.SetScrollPos(0);
    Pump();
    const Stats line = TimeSteps(list, 1000, [&](int) { ::SendMessageW(list.Hwnd(), WM_VSCROLL, SB_LINEDOWN, 0); });
    const Stats page = TimeSteps(list, 1000, [&](int) { ::SendMessageW(list.Hwnd(), WM_VSCROLL, SB_PAGEDOWN, 0); });
    // Alternates one notch down and one notch up, so the position goes back and forth.
    const Stats wheel = TimeSteps(list, 1000, [&](int i) {
        ::SendMessageW(list.Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(i % 2 ? WHEEL_DELTA : -WHEEL_DELTA)), 0);
    });
    std::mt19937 random(7);
    // Jumps to random offsets within the total height, with its own fixed seed, as a thumb drag
    // would.
    const Stats thumb = TimeSteps(list, 1000, [&](int) { list.SetScrollPos(static_cast<int>(random() % list.Rows().TotalHeight())); });
    std::printf("scroll step with repaint, median / 99th percentile (ms):\n");
    std::printf("  line   %.2f / %.2f\n  page   %.2f / %.2f\n  wheel  %.2f / %.2f\n  thumb  %.2f / %.2f\n", line.median,
                line.p99, page.median, page.p99, wheel.median, wheel.p99, thumb.median, thumb.p99);

    // Ignore clicks on shown problems of the big group.
    std::vector<double> ignores;
    for (int i = 0; i < 20; ++i) {
        // Scrolls further into the big group each round, 500 px apart and starting 2000 px below
        // its header.
        list.SetScrollPos(list.Rows().TopOf(big) + 2000 + i * 500);
        ::UpdateWindow(list.Hwnd());
        // Takes the row 100 px below the top and skips the round unless it is a problem row.
        const int row = list.Rows().ItemAt(list.ScrollPos() + 100);
        if (row == -1 || list.Rows().Item(row).Type != HTMLLIST_ITEM::Problem)
            continue;
        const RECT link = list.LinkArea(list.RowRect(row));
        const LPARAM at = MAKELPARAM((link.left + link.right) / 2, (link.top + link.bottom) / 2);
        start = Now();
        ::SendMessageW(list.Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageW(list.Hwnd(), WM_LBUTTONUP, 0, at);
        Pump();
        ::UpdateWindow(list.Hwnd());
        ignores.push_back(Now() - start);
    }
    if (!ignores.empty())
        std::printf("Ignore click (row removed, repaint): median %.2f ms of %zu\n", Summarize(ignores).median,
                    ignores.size());
    std::printf("working set: %.1f MB at start, %.1f MB now (growth %.1f MB)\n", workingSetStart, WorkingSetMb(),
                WorkingSetMb() - workingSetStart);

    // What one range update per insert would cost on a shown list.
    CHTMLListCtrl second;
    // A second, empty list in the same parent, so inserts happen on a shown window.
    second.Create(parent, RECT{10, 10, 630, 530});
    Pump();
    start = Now();
    // 500 group rows with a scroll range update after each one, to compare with the single update
    // used for the 30,000-row fill.
    for (int i = 0; i < 500; ++i) {
        second.InsertItem(L"Group row", HTMLLIST_ITEM::Group, &counts[0], 0);
        second.UpdateScrollRange();
    }
    const double perInsert = Now() - start;
    std::printf("500 rows with a range update per insert: %.0f ms (%.2f ms a row)\n", perInsert, perInsert / 500);
    return 0;
}
