// Trigger texts in English (the built-in table, US formats) and in a test
// language with German formats, where a missing text would show as |id| and
// an English word or format would not match; and the trigger check.
#include "app/TriggerText.h"
#include "base/Text.h"
#include <gtest/gtest.h>

namespace {

// Fixed locales keep the expected date and time formats from depending on the machine's settings.
constexpr LCID kUnitedStates = 0x0409;
constexpr LCID kGermany = 0x0407;

// 15 November 2013, 14:07: day and month of two digits, which every short
// date format writes the same way.
TASK_TRIGGER Base(TASK_TRIGGER_TYPE type)
{
    // Every helper builds on this trigger, which starts at 14:07.
    TASK_TRIGGER t = MakeTrigger(type, 14, 7);
    t.wBeginYear = 2013;
    t.wBeginMonth = 11;
    t.wBeginDay = 15;
    return t;
}

TASK_TRIGGER Daily(WORD every)
{
    TASK_TRIGGER t = Base(TASK_TIME_TRIGGER_DAILY);
    t.Type.Daily.DaysInterval = every;
    return t;
}

TASK_TRIGGER Weekly(WORD every, WORD days)
{
    TASK_TRIGGER t = Base(TASK_TIME_TRIGGER_WEEKLY);
    t.Type.Weekly.WeeksInterval = every;
    t.Type.Weekly.rgfDaysOfTheWeek = days;
    return t;
}

TASK_TRIGGER MonthlyDate(DWORD days, WORD months)
{
    TASK_TRIGGER t = Base(TASK_TIME_TRIGGER_MONTHLYDATE);
    t.Type.MonthlyDate.rgfDays = days;
    t.Type.MonthlyDate.rgfMonths = months;
    return t;
}

TASK_TRIGGER MonthlyDow(WORD week, WORD days, WORD months)
{
    TASK_TRIGGER t = Base(TASK_TIME_TRIGGER_MONTHLYDOW);
    t.Type.MonthlyDOW.wWhichWeek = week;
    t.Type.MonthlyDOW.rgfDaysOfTheWeek = days;
    t.Type.MonthlyDOW.rgfMonths = months;
    return t;
}

// The flags are ORed in, so flags already set on `t`, such as an end date, are kept.
TASK_TRIGGER Repeated(TASK_TRIGGER t, DWORD interval, DWORD duration, DWORD flags = 0)
{
    t.MinutesInterval = interval;
    t.MinutesDuration = duration;
    t.rgFlags |= flags;
    return t;
}

// Setting the end date alone is not enough; without TASK_TRIGGER_FLAG_HAS_END_DATE the end fields
// are not used.
TASK_TRIGGER Ending(TASK_TRIGGER t, WORD year, WORD month, WORD day)
{
    t.rgFlags |= TASK_TRIGGER_FLAG_HAS_END_DATE;
    t.wEndYear = year;
    t.wEndMonth = month;
    t.wEndDay = day;
    return t;
}

TASK_TRIGGER Disabled(TASK_TRIGGER t)
{
    t.rgFlags |= TASK_TRIGGER_FLAG_DISABLED;
    return t;
}

// Takes an int so that a value outside the enum, such as 9, can be built.
TASK_TRIGGER OfType(int type)
{
    return Base(static_cast<TASK_TRIGGER_TYPE>(type));
}

// A localization map of trigger texts whose |NAME| markers take their values at lookup. Any id
// left out would show as |id| in the output and fail the comparison.
class CTestLanguage {
public:
    CTestLanguage()
    {
        // WEEKDAYS starts with Sunday and MONTHS with January. TT_WEEKS has five entries for weeks
        // 1 to 4 and the last week.
        const std::pair<const wchar_t*, const wchar_t*> texts[] = {
            {L"WEEKDAYS", L"So,Mo,Di,Mi,Do,Fr,Sa"},
            {L"MONTHS", L"Jän,Feb,Mär,Apr,Mai,Jun,Jul,Aug,Sep,Okt,Nov,Dez"},
            {L"TT_WEEKS", L"ersten,zweiten,dritten,vierten,letzten"},
            {L"TT_ONCE", L"Um |TIME| am |DATE|"},
            {L"TT_DAILY", L"Täglich um |TIME|"},
            {L"TT_DAILY_N", L"Alle |COUNT| Tage um |TIME|"},
            {L"TT_WEEKLY", L"Jede Woche am |DAYS| um |TIME|"},
            {L"TT_WEEKLY_N", L"Alle |COUNT| Wochen am |DAYS| um |TIME|"},
            {L"TT_MONTHLYDATE", L"Am |DATES|. im |MONTHS| um |TIME|"},
            {L"TT_MONTHLYDOW", L"Am |WEEK| |DAYS| im |MONTHS| um |TIME|"},
            {L"TT_EVERY_MONTH", L"jeden Monat"},
            {L"TT_IDLE", L"Im Leerlauf"},
            {L"TT_SYSTEMSTART", L"Beim Systemstart"},
            {L"TT_LOGON", L"Bei der Anmeldung"},
            {L"TT_UNKNOWN", L"Unbekannter Zeitplan"},
            {L"TT_STARTING", L"|TEXT|, ab |DATE|"},
            {L"TT_REPEAT", L"|TEXT|, alle |INTERVAL| Minuten für |DURATION| Minuten"},
            {L"TT_REPEAT_STOP", L"|TEXT|, danach beendet"},
            {L"TT_UNTIL", L"|TEXT|, bis |DATE|"},
            {L"TT_DISABLED", L"|TEXT| (deaktiviert)"},
        };
        for (const auto& [id, text] : texts)
            m_map.Set(id, text);
    }

    TriggerTextSource Source() const
    {
        TriggerTextSource source;
        // The lambda captures `this`, so a source must not outlive the CTestLanguage that made it.
        source.text = [this](std::wstring_view id, const FormatValues& values) {
            std::wstring out;
            m_map.Lookup(id, out, &values);
            return out;
        };
        // With the German locale, times are written as 14:07 and dates as 15.11.2013.
        source.locale = kGermany;
        return source;
    }

private:
    CLocalizationMap m_map;
};

struct TextCase {
    const char* name;
    TASK_TRIGGER trigger;
    const wchar_t* english;
    const wchar_t* test;
};

} // namespace

TEST(TriggerText, EveryTypeAndFieldInEnglishAndInATestLanguage)
{
    // A trigger with all twelve month bits is written with TT_EVERY_MONTH instead of a month list,
    // and day bit 30 is day 31. "Starting" is added only to recurring time triggers; the repeat,
    // stop, end and disabled texts then wrap it in that order.
    const TextCase cases[] = {
        {"once", Base(TASK_TIME_TRIGGER_ONCE), L"At 2:07 PM on 11/15/2013", L"Um 14:07 am 15.11.2013"},
        {"daily", Daily(1), L"At 2:07 PM every day, starting 11/15/2013", L"Täglich um 14:07, ab 15.11.2013"},
        {"every 3 days", Daily(3), L"At 2:07 PM every 3 days, starting 11/15/2013",
         L"Alle 3 Tage um 14:07, ab 15.11.2013"},
        {"weekly", Weekly(1, TASK_MONDAY | TASK_FRIDAY),
         L"At 2:07 PM every Mon, Fri of every week, starting 11/15/2013", L"Jede Woche am Mo, Fr um 14:07, ab 15.11.2013"},
        {"every 2 weeks", Weekly(2, TASK_SUNDAY | TASK_SATURDAY),
         L"At 2:07 PM every Sun, Sat of every 2 weeks, starting 11/15/2013",
         L"Alle 2 Wochen am So, Sa um 14:07, ab 15.11.2013"},
        {"monthly, every month", MonthlyDate(1u | (1u << 14), 0xFFF),
         L"At 2:07 PM on day 1, 15 of every month, starting 11/15/2013",
         L"Am 1, 15. im jeden Monat um 14:07, ab 15.11.2013"},
        {"monthly, some months", MonthlyDate(1u << 30, TASK_JANUARY | TASK_MARCH),
         L"At 2:07 PM on day 31 of Jan, Mar, starting 11/15/2013", L"Am 31. im Jän, Mär um 14:07, ab 15.11.2013"},
        {"monthly by weekday", MonthlyDow(TASK_LAST_WEEK, TASK_SATURDAY, TASK_DECEMBER),
         L"At 2:07 PM on the last Sat of Dec, starting 11/15/2013", L"Am letzten Sa im Dez um 14:07, ab 15.11.2013"},
        {"idle", OfType(TASK_EVENT_TRIGGER_ON_IDLE), L"When the computer is idle", L"Im Leerlauf"},
        {"system start", OfType(TASK_EVENT_TRIGGER_AT_SYSTEMSTART), L"When the computer starts", L"Beim Systemstart"},
        {"logon", OfType(TASK_EVENT_TRIGGER_AT_LOGON), L"When you log on", L"Bei der Anmeldung"},
        {"unknown type", OfType(9), L"A schedule of an unknown kind", L"Unbekannter Zeitplan"},
        {"repeated", Repeated(Daily(1), 720, 725),
         L"At 2:07 PM every day, starting 11/15/2013, repeated every 720 minutes for 725 minutes",
         L"Täglich um 14:07, ab 15.11.2013, alle 720 Minuten für 725 Minuten"},
        {"repeated and stopped", Repeated(OfType(TASK_EVENT_TRIGGER_AT_LOGON), 10, 60,
                                          TASK_TRIGGER_FLAG_KILL_AT_DURATION_END),
         L"When you log on, repeated every 10 minutes for 60 minutes, stopped when the repetition ends",
         L"Bei der Anmeldung, alle 10 Minuten für 60 Minuten, danach beendet"},
        {"end date", Ending(Daily(1), 2013, 12, 31), L"At 2:07 PM every day, starting 11/15/2013, until 12/31/2013",
         L"Täglich um 14:07, ab 15.11.2013, bis 31.12.2013"},
        {"disabled", Disabled(Base(TASK_TIME_TRIGGER_ONCE)), L"At 2:07 PM on 11/15/2013 (disabled)",
         L"Um 14:07 am 15.11.2013 (deaktiviert)"},
    };
    // The built-in English table is used with the US locale, which gives 2:07 PM and 11/15/2013.
    TriggerTextSource english = ApplicationTriggerTextSource();
    english.locale = kUnitedStates;
    CTestLanguage language;
    const TriggerTextSource test = language.Source();
    for (const TextCase& c : cases) {
        EXPECT_EQ(TriggerText(c.trigger, english), c.english) << c.name;
        EXPECT_EQ(TriggerText(c.trigger, test), c.test) << c.name;
    }
}

// A valid trigger must leave the reason empty, and an invalid one must fill it in.
TEST(ValidateTrigger, RefusesImpossibleFields)
{
    struct Case {
        const char* name;
        TASK_TRIGGER trigger;
        bool valid;
    };
    TASK_TRIGGER hour24 = Daily(1);
    hour24.wStartHour = 24;
    TASK_TRIGGER minute60 = Daily(1);
    minute60.wStartMinute = 60;
    TASK_TRIGGER february31 = Base(TASK_TIME_TRIGGER_ONCE);
    february31.wBeginMonth = 2;
    february31.wBeginDay = 31;
    TASK_TRIGGER leapDay = Base(TASK_TIME_TRIGGER_ONCE);
    leapDay.wBeginYear = 2012;
    leapDay.wBeginMonth = 2;
    leapDay.wBeginDay = 29;
    TASK_TRIGGER noLeapDay = leapDay;
    noLeapDay.wBeginYear = 2013;
    TASK_TRIGGER month13 = Base(TASK_TIME_TRIGGER_ONCE);
    month13.wBeginMonth = 13;
    TASK_TRIGGER yearZero = Daily(1);
    yearZero.wBeginYear = 0;
    // Day 31 with February alone never occurs, but day 30 is valid when April is included, and day
    // 29 fits February in leap years. Weeks run from 1 to 5, bit 31 would be a 32nd day, and a
    // repetition must last longer than its interval: 720 over 725 minutes is valid, 60 over 60 is
    // not. An end date may fall on the start day.
    const Case cases[] = {
        {"daily", Daily(1), true},
        {"hour 24", hour24, false},
        {"minute 60", minute60, false},
        {"31 February", february31, false},
        {"29 February of a leap year", leapDay, true},
        {"29 February of another year", noLeapDay, false},
        {"month 13", month13, false},
        {"year 0", yearZero, false},
        {"every 0 days", Daily(0), false},
        {"every 0 weeks", Weekly(0, TASK_MONDAY), false},
        {"no day of the week", Weekly(1, 0), false},
        {"a day beyond Saturday", Weekly(1, 0x80), false},
        {"no day of the month", MonthlyDate(0, 0xFFF), false},
        {"no month", MonthlyDate(1, 0), false},
        {"31 in February only", MonthlyDate(1u << 30, TASK_FEBRUARY), false},
        {"30 in February and April", MonthlyDate(1u << 29, TASK_FEBRUARY | TASK_APRIL), true},
        {"29 in February", MonthlyDate(1u << 28, TASK_FEBRUARY), true},
        {"a 32nd day", MonthlyDate(1u << 31, 0xFFF), false},
        {"week 0", MonthlyDow(0, TASK_MONDAY, 0xFFF), false},
        {"week 6", MonthlyDow(6, TASK_MONDAY, 0xFFF), false},
        {"last Monday", MonthlyDow(TASK_LAST_WEEK, TASK_MONDAY, 0xFFF), true},
        {"no weekday of the month", MonthlyDow(1, 0, 0xFFF), false},
        {"logon", OfType(TASK_EVENT_TRIGGER_AT_LOGON), true},
        {"unknown type", OfType(9), false},
        {"repeated", Repeated(Daily(1), 720, 725), true},
        {"interval 0", Repeated(Daily(1), 0, 60), false},
        {"repetition no longer than its interval", Repeated(Daily(1), 60, 60), false},
        {"end after start", Ending(Daily(1), 2013, 11, 16), true},
        {"end on the start day", Ending(Daily(1), 2013, 11, 15), true},
        {"end before start", Ending(Daily(1), 2013, 11, 14), false},
        {"end 30 February", Ending(Daily(1), 2014, 2, 30), false},
    };
    for (const Case& c : cases) {
        std::wstring reason;
        EXPECT_EQ(ValidateTrigger(c.trigger, &reason), c.valid) << c.name;
        // The reason must be filled in exactly when the trigger is refused.
        EXPECT_EQ(reason.empty(), c.valid) << c.name << ": " << ToUtf8(reason);
    }
}
