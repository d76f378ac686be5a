/*
 * Turns a Task Scheduler trigger into readable text and checks a trigger's fields before use.
 * CTextBuilder builds a core sentence for the trigger type and wraps it in layers for start date,
 * repetition, end date and disabled state. Each layer is a localized text looked up by id through
 * TriggerTextSource, with the inner text passed as TEXT. Week days and months are named from
 * comma-separated list texts. ValidateTrigger checks time, dates and repetition, then the type
 * data; MakeTrigger gives a starting trigger for today.
 */
#include "app/TriggerText.h"
#include "config/LocalizationKelvane.h"
#include "base/Clock.h"
#include "base/Text.h"
#include <algorithm>
#include <tuple>

namespace {

// Masks with one bit per day of the week (7) and per month (12); validation refuses any bits above
// them.
constexpr WORD kAllDaysOfWeek = 0x7F;
constexpr WORD kAllMonths = 0xFFF;
constexpr DWORD kAllDaysOfMonth = 0x7FFFFFFF; // bit 0 is day 1, bit 30 day 31

std::vector<std::wstring> SplitList(const std::wstring& text)
{
    std::vector<std::wstring> items;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(L',', start);
        // A missing comma leaves npos, so the substring runs to the end; an empty text gives one
        // empty item, and "a, b" gives "a" and "b".
        items.push_back(Trim(text.substr(start, comma - start)));
        if (comma == std::wstring::npos)
            return items;
        start = comma + 1;
    }
}

class CTextBuilder {
public:
    // Holds references, so the trigger and source must outlive the builder; TriggerText uses it at
    // once.
    CTextBuilder(const TASK_TRIGGER& trigger, const TriggerTextSource& source) : m_t(trigger), m_source(source) {}

    std::wstring Build() const
    {
        std::wstring text = Core();
        // Layers wrap from the inside out: core, start date, repetition, stop at duration end, end
        // date, disabled. A once trigger skips the start date because its core already shows it.
        if (IsTimeTrigger() && m_t.TriggerType != TASK_TIME_TRIGGER_ONCE)
            text = Text(L"TT_STARTING", {{L"TEXT", text}, {L"DATE", Date(m_t.wBeginYear, m_t.wBeginMonth, m_t.wBeginDay)}});
        // Either repetition field being nonzero shows the repetition, and the stop flag is
        // described only inside it.
        if (m_t.MinutesInterval != 0 || m_t.MinutesDuration != 0) {
            text = Text(L"TT_REPEAT", {{L"TEXT", text},
                                       {L"INTERVAL", static_cast<long long>(m_t.MinutesInterval)},
                                       {L"DURATION", static_cast<long long>(m_t.MinutesDuration)}});
            if (m_t.rgFlags & TASK_TRIGGER_FLAG_KILL_AT_DURATION_END)
                text = Text(L"TT_REPEAT_STOP", {{L"TEXT", text}});
        }
        if (m_t.rgFlags & TASK_TRIGGER_FLAG_HAS_END_DATE)
            text = Text(L"TT_UNTIL", {{L"TEXT", text}, {L"DATE", Date(m_t.wEndYear, m_t.wEndMonth, m_t.wEndDay)}});
        if (m_t.rgFlags & TASK_TRIGGER_FLAG_DISABLED)
            text = Text(L"TT_DISABLED", {{L"TEXT", text}});
        return text;
    }

private:
    // Relies on the enum order: the five time types come before the event types.
    bool IsTimeTrigger() const { return m_t.TriggerType <= TASK_TIME_TRIGGER_MONTHLYDOW; }

    std::wstring Core() const
    {
        switch (m_t.TriggerType) {
        case TASK_TIME_TRIGGER_ONCE:
            return Text(L"TT_ONCE", {{L"TIME", Time()}, {L"DATE", Date(m_t.wBeginYear, m_t.wBeginMonth, m_t.wBeginDay)}});
        case TASK_TIME_TRIGGER_DAILY:
            if (m_t.Type.Daily.DaysInterval == 1)
                return Text(L"TT_DAILY", {{L"TIME", Time()}});
            // An interval of 1 uses the plain text; any other count, such as 3, fills COUNT in the
            // _N text.
            return Text(L"TT_DAILY_N", {{L"TIME", Time()}, {L"COUNT", m_t.Type.Daily.DaysInterval}});
        case TASK_TIME_TRIGGER_WEEKLY: {
            FormatValues values{{L"TIME", Time()}, {L"DAYS", DaysOfWeek(m_t.Type.Weekly.rgfDaysOfTheWeek)}};
            if (m_t.Type.Weekly.WeeksInterval == 1)
                return Text(L"TT_WEEKLY", values);
            values.emplace_back(L"COUNT", m_t.Type.Weekly.WeeksInterval);
            return Text(L"TT_WEEKLY_N", values);
        }
        case TASK_TIME_TRIGGER_MONTHLYDATE:
            return Text(L"TT_MONTHLYDATE", {{L"TIME", Time()},
                                            {L"DATES", DaysOfMonth(m_t.Type.MonthlyDate.rgfDays)},
                                            {L"MONTHS", Months(m_t.Type.MonthlyDate.rgfMonths)}});
        case TASK_TIME_TRIGGER_MONTHLYDOW:
            return Text(L"TT_MONTHLYDOW", {{L"TIME", Time()},
                                           {L"WEEK", ListItem(L"TT_WEEKS", m_t.Type.MonthlyDOW.wWhichWeek - 1)},
                                           {L"DAYS", DaysOfWeek(m_t.Type.MonthlyDOW.rgfDaysOfTheWeek)},
                                           {L"MONTHS", Months(m_t.Type.MonthlyDOW.rgfMonths)}});
        case TASK_EVENT_TRIGGER_ON_IDLE:
            return Text(L"TT_IDLE", {});
        case TASK_EVENT_TRIGGER_AT_SYSTEMSTART:
            return Text(L"TT_SYSTEMSTART", {});
        case TASK_EVENT_TRIGGER_AT_LOGON:
            return Text(L"TT_LOGON", {});
        // Any other type value gets a fixed unknown text instead of a throw.
        default:
            return Text(L"TT_UNKNOWN", {});
        }
    }

    std::wstring Text(const wchar_t* id, const FormatValues& values) const { return m_source.text(id, values); }

    // Item index of a comma-separated list text; the number itself when the
    // list is short (a language file missing an item).
    std::wstring ListItem(const wchar_t* id, int index) const
    {
        std::vector<std::wstring> items = SplitList(Text(id, {}));
        // For instance, index 5 of a three-item list yields "6".
        if (index >= 0 && static_cast<size_t>(index) < items.size())
            return items[index];
        return std::to_wstring(index + 1);
    }

    std::wstring DaysOfWeek(WORD mask) const
    {
        std::vector<std::wstring> names;
        for (int day = 0; day < 7; ++day)
            if (mask & (1u << day))
                names.push_back(ListItem(L"WEEKDAYS", day));
        return Join(names, L", ");
    }

    std::wstring DaysOfMonth(DWORD mask) const
    {
        std::vector<std::wstring> days;
        for (int day = 0; day < 31; ++day)
            if (mask & (1u << day))
                days.push_back(std::to_wstring(day + 1));
        return Join(days, L", ");
    }

    std::wstring Months(WORD mask) const
    {
        // All twelve bits give one every-month text instead of a list of twelve names.
        if ((mask & kAllMonths) == kAllMonths)
            return Text(L"TT_EVERY_MONTH", {});
        std::vector<std::wstring> names;
        for (int month = 0; month < 12; ++month)
            if (mask & (1u << month))
                names.push_back(ListItem(L"MONTHS", month));
        return Join(names, L", ");
    }

    std::wstring Time() const
    {
        // Only the hour and minute reach the time format; the date fields are filled with a fixed
        // valid day.
        SYSTEMTIME t{};
        t.wYear = 2000;
        t.wMonth = 1;
        t.wDay = 1;
        t.wHour = m_t.wStartHour;
        t.wMinute = m_t.wStartMinute;
        wchar_t buffer[64] = L"";
        if (::GetTimeFormatW(m_source.locale, TIME_NOSECONDS, &t, nullptr, buffer, 64) == 0)
            return FormatText(L"%02u:%02u", t.wHour, t.wMinute);
        return buffer;
    }

    std::wstring Date(WORD year, WORD month, WORD day) const
    {
        SYSTEMTIME t{};
        t.wYear = year;
        t.wMonth = month;
        t.wDay = day;
        wchar_t buffer[64] = L"";
        if (::GetDateFormatW(m_source.locale, DATE_SHORTDATE, &t, nullptr, buffer, 64) == 0)
            return FormatText(L"%04u-%02u-%02u", year, month, day);
        return buffer;
    }

    const TASK_TRIGGER& m_t;
    const TriggerTextSource& m_source;
};

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool ValidDate(WORD year, WORD month, WORD day)
{
    // An out-of-range month makes DaysInMonth return 0, so any day fails: month 13, day 1 is
    // refused.
    return year >= 1601 && year <= 9999 && day >= 1 && day <= DaysInMonth(year, month);
}

bool Fail(std::wstring* reason, const wchar_t* text)
{
    // A null reason pointer is allowed; then only the result is given.
    if (reason)
        *reason = text;
    return false;
}

// Every chosen day of the month falls in at least one chosen month.
bool DaysFitMonths(DWORD days, WORD months)
{
    // For example, day 31 (bit 30) with only February and April chosen gives a longest month of 30
    // days, so the check fails; adding January makes it pass.
    int longest = 0;
    for (int month = 1; month <= 12; ++month)
        if (months & (1u << (month - 1)))
            longest = std::max(longest, DaysInMonth(2000, month)); // a leap year: 29 February exists
    for (int day = 1; day <= 31; ++day)
        if ((days & (1u << (day - 1))) && day > longest)
            return false;
    return true;
}

bool ValidateTypeData(const TASK_TRIGGER& t, std::wstring* reason)
{
    switch (t.TriggerType) {
    case TASK_TIME_TRIGGER_ONCE:
    case TASK_EVENT_TRIGGER_ON_IDLE:
    case TASK_EVENT_TRIGGER_AT_SYSTEMSTART:
    case TASK_EVENT_TRIGGER_AT_LOGON:
        return true;
    case TASK_TIME_TRIGGER_DAILY:
        return t.Type.Daily.DaysInterval != 0 || Fail(reason, L"The number of days between runs must be at least 1.");
    case TASK_TIME_TRIGGER_WEEKLY:
        if (t.Type.Weekly.WeeksInterval == 0)
            return Fail(reason, L"The number of weeks between runs must be at least 1.");
        // A zero mask and bits beyond the seven days are both refused.
        if (t.Type.Weekly.rgfDaysOfTheWeek == 0 || (t.Type.Weekly.rgfDaysOfTheWeek & ~kAllDaysOfWeek))
            return Fail(reason, L"Choose at least one day of the week.");
        return true;
    case TASK_TIME_TRIGGER_MONTHLYDATE:
        if (t.Type.MonthlyDate.rgfDays == 0 || (t.Type.MonthlyDate.rgfDays & ~kAllDaysOfMonth))
            return Fail(reason, L"Choose at least one day of the month (1 to 31).");
        if (t.Type.MonthlyDate.rgfMonths == 0 || (t.Type.MonthlyDate.rgfMonths & ~kAllMonths))
            return Fail(reason, L"Choose at least one month.");
        // Checked after the masks, so the longest month is never taken from an empty month mask.
        if (!DaysFitMonths(t.Type.MonthlyDate.rgfDays, t.Type.MonthlyDate.rgfMonths))
            return Fail(reason, L"A chosen day does not occur in any chosen month.");
        return true;
    case TASK_TIME_TRIGGER_MONTHLYDOW:
        // Valid weeks run from TASK_FIRST_WEEK to TASK_LAST_WEEK, and the fifth value stands for
        // the last week.
        if (t.Type.MonthlyDOW.wWhichWeek < TASK_FIRST_WEEK || t.Type.MonthlyDOW.wWhichWeek > TASK_LAST_WEEK)
            return Fail(reason, L"The week of the month must be the first to fourth or the last.");
        if (t.Type.MonthlyDOW.rgfDaysOfTheWeek == 0 || (t.Type.MonthlyDOW.rgfDaysOfTheWeek & ~kAllDaysOfWeek))
            return Fail(reason, L"Choose at least one day of the week.");
        if (t.Type.MonthlyDOW.rgfMonths == 0 || (t.Type.MonthlyDOW.rgfMonths & ~kAllMonths))
            return Fail(reason, L"Choose at least one month.");
        return true;
    default:
        return Fail(reason, L"Unknown kind of schedule.");
    }
}

} // namespace

int DaysInMonth(int year, int month)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    // February gets 29 days only in a leap year; every other month reads the table.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

TriggerTextSource ApplicationTriggerTextSource()
{
    TriggerTextSource source;
    // Only the text lookup is set; the locale stays as TriggerTextSource initializes it.
    source.text = [](std::wstring_view id, const FormatValues& values) { return GetText(id, values); };
    return source;
}

std::wstring TriggerText(const TASK_TRIGGER& trigger, const TriggerTextSource& source)
{
    return CTextBuilder(trigger, source).Build();
}

std::wstring TriggerText(const TASK_TRIGGER& trigger)
{
    return TriggerText(trigger, ApplicationTriggerTextSource());
}

bool ValidateTrigger(const TASK_TRIGGER& t, std::wstring* reason)
{
    // The time is checked first; only the first failing check is reported.
    if (t.wStartHour > 23 || t.wStartMinute > 59)
        return Fail(reason, L"The start time must lie between 00:00 and 23:59.");
    if (!ValidDate(t.wBeginYear, t.wBeginMonth, t.wBeginDay))
        return Fail(reason, L"The start date does not exist.");
    if (t.rgFlags & TASK_TRIGGER_FLAG_HAS_END_DATE) {
        if (!ValidDate(t.wEndYear, t.wEndMonth, t.wEndDay))
            return Fail(reason, L"The end date does not exist.");
        auto begin = std::make_tuple(t.wBeginYear, t.wBeginMonth, t.wBeginDay);
        // Tuples compare year, then month, then day, so an end on the start day passes.
        if (std::make_tuple(t.wEndYear, t.wEndMonth, t.wEndDay) < begin)
            return Fail(reason, L"The end date lies before the start date.");
    }
    // Repetition is checked when either field is set: interval 10 with duration 10 fails, and
    // interval 10 with duration 60 passes.
    if (t.MinutesDuration != 0 || t.MinutesInterval != 0) {
        if (t.MinutesInterval == 0)
            return Fail(reason, L"The repetition interval must be at least one minute.");
        if (t.MinutesDuration <= t.MinutesInterval)
            return Fail(reason, L"The repetition must last longer than its interval.");
    }
    return ValidateTypeData(t, reason);
}

TASK_TRIGGER MakeTrigger(TASK_TRIGGER_TYPE type, WORD hour, WORD minute)
{
    const SYSTEMTIME today = LocalNow();
    TASK_TRIGGER t{};
    t.cbTriggerSize = sizeof t;
    t.wBeginYear = today.wYear;
    t.wBeginMonth = today.wMonth;
    t.wBeginDay = today.wDay;
    t.wStartHour = hour;
    t.wStartMinute = minute;
    // The type data stays zero, so daily, weekly and monthly triggers fail ValidateTrigger until
    // their interval or masks are filled in. No end date, repetition or flags are set.
    t.TriggerType = type;
    return t;
}
