/*
 * Splits both version texts at dots and compares them part by part until a pair differs. A text
 * that runs out of parts keeps yielding empty parts, and an empty part counts as the number 0.
 */
#include "app/UpdateVersion.h"
#include "base/Text.h"

namespace {

std::wstring_view NextPart(std::wstring_view& text)
{
    const size_t dot = text.find(L'.');
    std::wstring_view part = text.substr(0, dot);
    // After the last part the rest becomes empty, so 1.2 against 1.2.0 compares 1 with 1, 2 with
    // 2, then an empty part with 0, which is equal.
    text = dot == std::wstring_view::npos ? std::wstring_view() : text.substr(dot + 1);
    return part;
}

bool IsNumber(std::wstring_view part)
{
    for (wchar_t c : part)
        if (c < L'0' || c > L'9')
            return false;
    return true;
}

int ComparePart(std::wstring_view a, std::wstring_view b)
{
    if (IsNumber(a) && IsNumber(b)) {
        // Any length: without leading zeros the longer number is larger.
        while (a.size() > 1 && a.front() == L'0')
            a.remove_prefix(1);
        while (b.size() > 1 && b.front() == L'0')
            b.remove_prefix(1);
        // An empty part becomes "0", which makes missing parts equal to zero.
        if (a.empty())
            a = L"0";
        if (b.empty())
            b = L"0";
        // Comparing lengths first works for digit strings of any size: 125 beats 99 on length
        // alone.
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }
    // Mixed or non-numeric parts compare as lowercase text, so 10 against 9a is decided by the
    // characters, with 1 before 9.
    const std::wstring la = ToLower(a), lb = ToLower(b);
    return la < lb ? -1 : (la == lb ? 0 : 1);
}

} // namespace

int CompareVersions(std::wstring_view a, std::wstring_view b)
{
    while (!a.empty() || !b.empty()) {
        if (int c = ComparePart(NextPart(a), NextPart(b)))
            return c;
    }
    return 0;
}

bool IsNewerVersion(std::wstring_view current, std::wstring_view available)
{
    // An empty available version never counts as newer.
    return !available.empty() && CompareVersions(current, available) < 0;
}
