/*
 * Supplies the current local time through a function pointer that tests can replace, and formats
 * SYSTEMTIME values with a small strftime-like interpreter that uses fixed English day and month
 * names.
 */
#include "base/Clock.h"
#include <atomic>
#include <cwchar>

namespace {

// Atomic so a test can swap the clock while other threads call LocalNow; null means GetLocalTime.
std::atomic<SYSTEMTIME (*)()> g_clock{nullptr};

const wchar_t* const kDays[] = {L"Sunday", L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday",
                                L"Saturday"};
const wchar_t* const kMonths[] = {L"January", L"February", L"March",     L"April",   L"May",      L"June",
                                  L"July",    L"August",   L"September", L"October", L"November", L"December"};

void AppendNumber(std::wstring& out, unsigned value, int width)
{
    wchar_t buffer[16];
    // Zero-padded to width: day 5 with width 2 gives "05", and year 987 with width 4 gives "0987".
    std::swprintf(buffer, 16, L"%0*u", width, value);
    out += buffer;
}

} // namespace

SYSTEMTIME LocalNow()
{
    if (auto clock = g_clock.load())
        return clock();
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return now;
}

void SetClockForTesting(SYSTEMTIME (*clock)())
{
    g_clock = clock;
}

std::wstring FormatTime(const SYSTEMTIME& t, const wchar_t* format)
{
    std::wstring out;
    for (const wchar_t* p = format; *p; ++p) {
        // A lone '%' at the very end is copied as it stands: "50%" stays "50%".
        if (*p != L'%' || !p[1]) {
            out += *p;
            continue;
        }
        switch (*++p) {
        case L'A':
            out += kDays[t.wDayOfWeek % 7];
            break;
        case L'B':
            // wMonth counts from 1: 1 gives (12)%12 = 0, January; 12 gives 23%12 = 11, December.
            out += kMonths[(t.wMonth + 11) % 12];
            break;
        case L'd':
            AppendNumber(out, t.wDay, 2);
            break;
        case L'm':
            AppendNumber(out, t.wMonth, 2);
            break;
        case L'Y':
            AppendNumber(out, t.wYear, 4);
            break;
        case L'H':
            AppendNumber(out, t.wHour, 2);
            break;
        case L'M':
            AppendNumber(out, t.wMinute, 2);
            break;
        case L'S':
            AppendNumber(out, t.wSecond, 2);
            break;
        case L'p':
            // Decided by the hour alone: 0 gives AM, 12 gives PM.
            out += t.wHour < 12 ? L"AM" : L"PM";
            break;
        // "%%" arrives here and writes one '%'; an unsupported "%x" writes just "x".
        default:
            out += *p;
            break;
        }
    }
    return out;
}
