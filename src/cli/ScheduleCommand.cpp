// schedule list | add WHEN | remove N | remove --all | startup on|off
#include "cli/ScheduleCommand.h"
#include "app/ProgramTasks.h"
#include "config/Settings.h"
#include "app/TriggerText.h"
#include "base/Text.h"
#include "cli/CliCommands.h"
#include "cli/JsonWriter.h"
#include "base/LoggingExceptions.h"
#include <algorithm>
#include <cwctype>
#include <vector>

// The forms CWhenReader accepts, printed after the reason when AddSchedule cannot read a WHEN.
const wchar_t kScheduleGrammar[] =
    L"WHEN is one of:\n"
    L"  once YYYY-MM-DD HH:MM\n"
    L"  daily HH:MM [every N]          every N days\n"
    L"  weekly mon,thu HH:MM [every N] on those days of every N weeks (sun mon tue wed thu fri sat)\n"
    L"  monthly 1,15 HH:MM             on those days (1-31) of every month\n"
    L"  logon                          when you log on\n";

namespace {

// Day names in the order of the trigger's day bits; the grammar's words.
const wchar_t* const kDayWords[7] = {L"sun", L"mon", L"tue", L"wed", L"thu", L"fri", L"sat"};

// Splits on runs of whitespace. Leading, trailing and repeated spaces yield no empty words, and
// all-space text yields none at all.
std::vector<std::wstring> Words(std::wstring_view text)
{
    std::vector<std::wstring> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::iswspace(text[i]))
            ++i;
        size_t start = i;
        while (i < text.size() && !std::iswspace(text[i]))
            ++i;
        if (i > start)
            words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

// Splits at every comma and keeps empty items. For example, "mon,,thu" gives three items with an
// empty middle one, and "" gives one empty item; Days and Dates then reject the empty items.
std::vector<std::wstring> Items(const std::wstring& list)
{
    std::vector<std::wstring> items;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(L',', start);
        // When no comma is left, comma - start wraps to a huge count, so substr takes the rest of
        // the list.
        items.push_back(list.substr(start, comma - start));
        if (comma == std::wstring::npos)
            return items;
        start = comma + 1;
    }
}

// Decimal digits only (1 to maxDigits of them).
bool ReadNumber(std::wstring_view text, size_t maxDigits, unsigned& value)
{
    // Signs, spaces and empty text are rejected. maxDigits bounds the value, e.g. at most 99999
    // for 5 digits, so the loop below cannot overflow an unsigned.
    if (text.empty() || text.size() > maxDigits ||
        !std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return false;
    value = 0;
    for (wchar_t c : text)
        value = value * 10 + static_cast<unsigned>(c - L'0');
    return true;
}

// Reads the WHEN word list into the caller's trigger, leaving a reason on failure. Each form calls
// Start first, which checks the word count and resets the trigger; then its part readers; then End
// or Every, which reject extra words.
class CWhenReader {
public:
    CWhenReader(std::wstring_view when, TASK_TRIGGER& trigger, std::wstring& reason)
        : m_words(Words(when)), m_trigger(trigger), m_reason(reason)
    {
    }

    bool Read()
    {
        // This comes first because every later message reads m_words[0].
        if (m_words.empty())
            return Fail(L"No schedule given.");
        const std::wstring kind = ToLower(m_words[0]);
        if (kind == L"logon")
            return Start(TASK_EVENT_TRIGGER_AT_LOGON, 1) && End(1);
        if (kind == L"once")
            return Start(TASK_TIME_TRIGGER_ONCE, 3) && Date(m_words[1]) && Time(m_words[2]) && End(3);
        if (kind == L"daily") {
            if (!Start(TASK_TIME_TRIGGER_DAILY, 2) || !Time(m_words[1]))
                return false;
            // Set after Start, because MakeTrigger in Start replaces the whole trigger. Every then
            // either keeps this 1 or overwrites it with N.
            m_trigger.Type.Daily.DaysInterval = 1;
            return Every(2, m_trigger.Type.Daily.DaysInterval);
        }
        if (kind == L"weekly") {
            if (!Start(TASK_TIME_TRIGGER_WEEKLY, 3) || !Days(m_words[1]) || !Time(m_words[2]))
                return false;
            m_trigger.Type.Weekly.WeeksInterval = 1;
            return Every(3, m_trigger.Type.Weekly.WeeksInterval);
        }
        if (kind == L"monthly") {
            if (!Start(TASK_TIME_TRIGGER_MONTHLYDATE, 3) || !Dates(m_words[1]) || !Time(m_words[2]))
                return false;
            // 0xFFF sets the twelve month bits, so the chosen days apply in every month.
            m_trigger.Type.MonthlyDate.rgfMonths = 0xFFF;
            return End(3);
        }
        return Fail(L"Unknown kind of schedule: \"" + m_words[0] + L"\".");
    }

private:
    bool Fail(const std::wstring& reason)
    {
        m_reason = reason;
        return false;
    }

    bool Start(TASK_TRIGGER_TYPE type, size_t words)
    {
        // The count includes the kind word. For example, "weekly mon" has 2 of the 3 words it
        // needs.
        if (m_words.size() < words)
            return Fail(L"The schedule \"" + m_words[0] + L"\" needs more: \"" + Join(m_words, L" ") + L"\".");
        // The trigger is replaced as a whole here, so any field read before Start would be lost;
        // part readers must run after it.
        m_trigger = MakeTrigger(type);
        return true;
    }

    bool End(size_t used)
    {
        if (m_words.size() > used)
            return Fail(L"Unexpected \"" + m_words[used] + L"\" in the schedule.");
        return true;
    }

    bool Every(size_t at, WORD& interval)
    {
        // Nothing after the time is allowed and keeps the default interval.
        if (m_words.size() == at)
            return true;
        unsigned n = 0;
        // Exactly "every N" must follow, with N of up to 5 digits and at most 65535: "every 70000"
        // fails. N = 0 is not rejected here.
        if (m_words.size() != at + 2 || ToLower(m_words[at]) != L"every" || !ReadNumber(m_words[at + 1], 5, n) ||
            n > 0xFFFF)
            return Fail(L"After the time only \"every N\" may follow.");
        interval = static_cast<WORD>(n);
        return true;
    }

    bool Time(const std::wstring& text)
    {
        size_t colon = text.find(L':');
        unsigned hour = 0, minute = 0;
        // The hour takes one or two digits, the minute exactly two: "9:05" and "09:05" read, "9:5"
        // does not. Ranges such as hour 25 are not checked here.
        if (colon == std::wstring::npos || !ReadNumber(std::wstring_view(text).substr(0, colon), 2, hour) ||
            text.size() - colon - 1 != 2 || !ReadNumber(std::wstring_view(text).substr(colon + 1), 2, minute))
            return Fail(L"Unreadable time \"" + text + L"\" (write HH:MM).");
        m_trigger.wStartHour = static_cast<WORD>(hour);
        m_trigger.wStartMinute = static_cast<WORD>(minute);
        return true;
    }

    bool Date(const std::wstring& text)
    {
        unsigned year = 0, month = 0, day = 0;
        // The positions are fixed, so "2025-1-05" fails on its length. Month and day ranges are
        // not checked here.
        if (text.size() != 10 || text[4] != L'-' || text[7] != L'-' ||
            !ReadNumber(std::wstring_view(text).substr(0, 4), 4, year) ||
            !ReadNumber(std::wstring_view(text).substr(5, 2), 2, month) ||
            !ReadNumber(std::wstring_view(text).substr(8, 2), 2, day))
            return Fail(L"Unreadable date \"" + text + L"\" (write YYYY-MM-DD).");
        m_trigger.wBeginYear = static_cast<WORD>(year);
        m_trigger.wBeginMonth = static_cast<WORD>(month);
        m_trigger.wBeginDay = static_cast<WORD>(day);
        return true;
    }

    bool Days(const std::wstring& list)
    {
        // Case-insensitive through ToLower. The bit is the day's position in kDayWords: "mon,thu"
        // sets bits 1 and 4, giving 0x12. A repeated day sets the same bit again.
        for (const std::wstring& item : Items(ToLower(list))) {
            auto found = std::find_if(std::begin(kDayWords), std::end(kDayWords),
                                      [&](const wchar_t* word) { return item == word; });
            if (found == std::end(kDayWords))
                return Fail(L"Unknown day \"" + item + L"\" (use sun, mon, tue, wed, thu, fri, sat).");
            m_trigger.Type.Weekly.rgfDaysOfTheWeek |= static_cast<WORD>(1u << (found - std::begin(kDayWords)));
        }
        return true;
    }

    bool Dates(const std::wstring& list)
    {
        for (const std::wstring& item : Items(list)) {
            unsigned day = 0;
            if (!ReadNumber(item, 2, day) || day < 1 || day > 31)
                return Fail(L"Unknown day of the month \"" + item + L"\" (use 1 to 31).");
            // Day d sets bit d - 1. For example, "1,15" gives 0x4001.
            m_trigger.Type.MonthlyDate.rgfDays |= 1ul << (day - 1);
        }
        return true;
    }

    std::vector<std::wstring> m_words;
    // References to the caller's objects, so a reader must not outlive them.
    TASK_TRIGGER& m_trigger;
    std::wstring& m_reason;
};

// Also names trigger types the reader never makes (monthly-weekday, idle, system-start), because
// listed tasks may hold any of them.
const wchar_t* TriggerTypeName(const TASK_TRIGGER& t)
{
    switch (t.TriggerType) {
    case TASK_TIME_TRIGGER_ONCE:
        return L"once";
    case TASK_TIME_TRIGGER_DAILY:
        return L"daily";
    case TASK_TIME_TRIGGER_WEEKLY:
        return L"weekly";
    case TASK_TIME_TRIGGER_MONTHLYDATE:
        return L"monthly";
    case TASK_TIME_TRIGGER_MONTHLYDOW:
        return L"monthly-weekday";
    case TASK_EVENT_TRIGGER_ON_IDLE:
        return L"idle";
    case TASK_EVENT_TRIGGER_AT_SYSTEMSTART:
        return L"system-start";
    case TASK_EVENT_TRIGGER_AT_LOGON:
        return L"logon";
    default:
        return L"unknown";
    }
}

std::wstring IsoDate(WORD year, WORD month, WORD day)
{
    return FormatText(L"%04u-%02u-%02u", year, month, day);
}

// Each set bit i is written as the number i + first. For example, mask 0x4001 with first 1 gives
// [1,15].
void WriteBits(CJsonWriter& json, const char* name, DWORD mask, int count, int first)
{
    json.Key(name).BeginArray();
    for (int bit = 0; bit < count; ++bit)
        if (mask & (1ul << bit))
            json.Number(bit + first);
    json.EndArray();
}

void WriteDays(CJsonWriter& json, WORD mask)
{
    json.Key("daysOfWeek").BeginArray();
    for (int day = 0; day < 7; ++day)
        if (mask & (1u << day))
            json.String(kDayWords[day]);
    json.EndArray();
}

void WriteFields(CJsonWriter& json, const TASK_TRIGGER& t)
{
    json.Key("fields").BeginObject();
    json.Member("begin", IsoDate(t.wBeginYear, t.wBeginMonth, t.wBeginDay));
    // The end date is an empty string unless the trigger's has-end-date flag is set.
    json.Member("end", (t.rgFlags & TASK_TRIGGER_FLAG_HAS_END_DATE) ? IsoDate(t.wEndYear, t.wEndMonth, t.wEndDay)
                                                                     : std::wstring());
    json.Member("start", FormatText(L"%02u:%02u", t.wStartHour, t.wStartMinute));
    json.Member("durationMinutes", static_cast<int64_t>(t.MinutesDuration));
    json.Member("intervalMinutes", static_cast<int64_t>(t.MinutesInterval));
    json.Member("flags", static_cast<int64_t>(t.rgFlags));
    // Only the daily, weekly, monthly-date and monthly-weekday types get members of their own.
    switch (t.TriggerType) {
    case TASK_TIME_TRIGGER_DAILY:
        json.Member("daysInterval", static_cast<int64_t>(t.Type.Daily.DaysInterval));
        break;
    case TASK_TIME_TRIGGER_WEEKLY:
        json.Member("weeksInterval", static_cast<int64_t>(t.Type.Weekly.WeeksInterval));
        WriteDays(json, t.Type.Weekly.rgfDaysOfTheWeek);
        break;
    case TASK_TIME_TRIGGER_MONTHLYDATE:
        WriteBits(json, "daysOfMonth", t.Type.MonthlyDate.rgfDays, 31, 1);
        WriteBits(json, "months", t.Type.MonthlyDate.rgfMonths, 12, 1);
        break;
    case TASK_TIME_TRIGGER_MONTHLYDOW:
        json.Member("week", static_cast<int64_t>(t.Type.MonthlyDOW.wWhichWeek));
        WriteDays(json, t.Type.MonthlyDOW.rgfDaysOfTheWeek);
        WriteBits(json, "months", t.Type.MonthlyDOW.rgfMonths, 12, 1);
        break;
    default:
        break;
    }
    json.EndObject();
}

int ListTasks(const CliRequest& request, const ProgramTaskContext& context, CliIo& io)
{
    const std::vector<ProgramTaskInfo> tasks = ListProgramTasks(context);
    if (request.json) {
        CJsonWriter json;
        json.BeginObject().Key("tasks").BeginArray();
        for (const ProgramTaskInfo& task : tasks) {
            json.BeginObject()
                .Member("name", task.name)
                .Member("kind", ProgramTaskKindName(task.kind))
                .Member("program", task.program)
                .Member("parameters", task.parameters)
                .Member("folder", task.folder)
                .Member("flags", static_cast<int64_t>(task.flags))
                .Key("triggers")
                .BeginArray();
            // Triggers are numbered from 1 within each task.
            for (size_t i = 0; i < task.triggers.size(); ++i) {
                json.BeginObject()
                    .Member("number", static_cast<int64_t>(i + 1))
                    .Member("type", TriggerTypeName(task.triggers[i]))
                    .Member("text", TriggerText(task.triggers[i]));
                WriteFields(json, task.triggers[i]);
                json.EndObject();
            }
            json.EndArray().EndObject();
        }
        json.EndArray().EndObject();
        // Unlike the scan output, the list is built whole and written at once.
        io.out.Write(json.Text() + "\n");
        return kExitSuccess;
    }
    if (tasks.empty())
        io.out.Line(L"The program has no scheduled tasks.");
    for (const ProgramTaskInfo& task : tasks) {
        io.out.Line(task.name + L" (" + ProgramTaskKindName(task.kind) + L")");
        io.out.Line(L"  Program: " + task.program + (task.parameters.empty() ? L"" : L" " + task.parameters));
        io.out.Line(L"  Folder: " + task.folder);
        io.out.Line(L"  Flags: " + Hex32(task.flags));
        for (size_t i = 0; i < task.triggers.size(); ++i)
            io.out.Line(FormatText(L"  %u. ", static_cast<unsigned>(i + 1)) + TriggerText(task.triggers[i]));
    }
    return kExitSuccess;
}

int UsageError(CliIo& io, const std::wstring& message)
{
    io.err.Line(message);
    io.err.Line(L"Run KelvaneCmd --help for the commands and options.");
    return kExitUsage;
}

int AddSchedule(const std::wstring& when, const ProgramTaskContext& context, CliIo& io)
{
    TASK_TRIGGER trigger{};
    std::wstring reason;
    // A failed parse prints the reason and then the full grammar.
    if (!ParseScheduleWhen(when, trigger, reason)) {
        io.err.Line(reason);
        io.err.Write(std::wstring_view(kScheduleGrammar));
        return kExitUsage;
    }
    AddScheduledScanTriggers({&trigger, 1}, context);
    const std::vector<ScheduleLine> lines = ScheduledScanLines(context);
    // The new schedule's number is the count of schedule lines after adding. For example, it is 3
    // when two existed before.
    io.out.Line(FormatText(L"Added schedule %u of %ls: ", static_cast<unsigned>(lines.size()), ScheduledScanTaskName(context).c_str()) +
                TriggerText(trigger));
    return kExitSuccess;
}

int RemoveSchedule(const CliRequest& request, const ProgramTaskContext& context, CliIo& io)
{
    if (request.all) {
        // False is taken to mean there was no scheduled scan, which still exits with success.
        if (!DeleteScheduledScanTask(context)) {
            io.out.Line(L"There is no scheduled scan.");
            return kExitSuccess;
        }
        io.out.Line(L"Removed the scheduled scan " + ScheduledScanTaskName(context) + L" with all its schedules.");
        return kExitSuccess;
    }
    unsigned number = 0;
    // CheckShape has ensured words[1] exists when --all is absent. 0 is refused because numbers
    // start at 1.
    if (!ReadNumber(request.words[1], 5, number) || number == 0)
        return UsageError(io, L"The command schedule remove needs a schedule number (see schedule list) or --all.");
    const std::vector<ScheduleLine> lines = ScheduledScanLines(context);
    if (number > lines.size()) {
        io.err.Line(FormatText(L"There is no schedule %u (see KelvaneCmd schedule list).", number));
        return kExitFailure;
    }
    const ScheduleLine& line = lines[number - 1];
    // Both the index and the listed text go to the deletion. A false result is reported as the
    // schedule having changed, and nothing is removed.
    if (!DeleteScheduledScanTrigger(line.index, line.text, context)) {
        io.err.Line(FormatText(L"Schedule %u changed while it was being removed; nothing was removed.", number));
        return kExitFailure;
    }
    io.out.Line(FormatText(L"Removed schedule %u: ", number) + line.text);
    // The list was read before the removal, so a size of 1 means the last schedule, and with it
    // the task, is gone.
    if (lines.size() == 1)
        io.out.Line(L"It was the last one: the scheduled scan " + ScheduledScanTaskName(context) + L" is gone.");
    return kExitSuccess;
}

int SetStartup(bool on, const ProgramTaskContext& context, CliIo& io)
{
    // The task is changed before the setting is written, so a failed write returns kExitFailure
    // after the task has already been changed.
    SetStartupTask(on, context);
    if (!WriteSetting(Setting::RunOnStartup, on ? 1 : 0)) {
        io.err.Line(L"The setting RunOnStartup could not be written.");
        return kExitFailure;
    }
    io.out.Line(on ? L"The program starts when you log on (" + StartupTaskName(context) + L")."
                   : std::wstring(L"The program no longer starts when you log on."));
    return kExitSuccess;
}

// The sub-command and its argument count; options are checked by the caller's parser.
bool CheckShape(const CliRequest& request, CliIo& io, int& exitCode)
{
    const std::vector<std::wstring>& w = request.words;
    const std::wstring sub = w.empty() ? L"" : ToLower(w[0]);
    std::wstring problem;
    // Each sub-command has its own word count and option rules. For example, "remove --all" must
    // have exactly one word and "remove 3" exactly two, while --json is allowed only with list.
    if (sub == L"list") {
        if (w.size() != 1 || request.all)
            problem = L"The command schedule list takes no arguments but --json.";
    } else if (sub == L"add") {
        if (w.size() != 2 || request.json || request.all)
            problem = L"The command schedule add takes one WHEN, such as: schedule add weekly mon,thu 18:30";
    } else if (sub == L"remove") {
        if (request.json || (request.all ? w.size() != 1 : w.size() != 2))
            problem = L"The command schedule remove needs a schedule number (see schedule list) or --all.";
    } else if (sub == L"startup") {
        if (w.size() != 2 || request.json || request.all || (!EqualsNoCase(w[1], L"on") && !EqualsNoCase(w[1], L"off")))
            problem = L"The command schedule startup needs on or off.";
    } else {
        problem = w.empty() ? L"The command schedule needs list, add, remove or startup."
                            : L"Unknown schedule command: " + w[0] + L" (use list, add, remove or startup).";
    }
    if (problem.empty())
        return true;
    exitCode = UsageError(io, problem);
    return false;
}

} // namespace

// Reads into a local copy, so the caller's trigger is written only when both reading and
// ValidateTrigger succeed. Either step can leave the reason.
bool ParseScheduleWhen(std::wstring_view when, TASK_TRIGGER& trigger, std::wstring& reason)
{
    TASK_TRIGGER read{};
    if (!CWhenReader(when, read, reason).Read())
        return false;
    if (!ValidateTrigger(read, &reason))
        return false;
    trigger = read;
    return true;
}

std::vector<std::wstring> JoinScheduleWhenWords(std::span<const std::wstring> args)
{
    std::vector<std::wstring> joined(args.begin(), args.end());
    // Only "schedule add" followed by at least two more arguments needs joining.
    if (args.size() < 4 || !EqualsNoCase(args[0], L"schedule") || !EqualsNoCase(args[1], L"add"))
        return joined;
    // The WHEN ends at the first argument starting with - or /. For example, "schedule add daily
    // 18:30 every 2 --json" becomes "schedule", "add", "daily 18:30 every 2", "--json".
    auto end = std::find_if(joined.begin() + 2, joined.end(),
                            [](const std::wstring& arg) { return !arg.empty() && (arg[0] == L'-' || arg[0] == L'/'); });
    std::vector<std::wstring> words(joined.begin() + 2, end);
    std::vector<std::wstring> rest(end, joined.end());
    joined.resize(2);
    joined.push_back(Join(words, L" "));
    joined.insert(joined.end(), rest.begin(), rest.end());
    return joined;
}

int RunScheduleCommand(const CliRequest& request, CliIo& io)
{
    // CheckShape sets this itself when the shape is wrong.
    int exitCode = kExitUsage;
    if (!CheckShape(request, io, exitCode))
        return exitCode;
    // CheckShape has ensured words[0] exists and names one of the four sub-commands.
    const std::wstring sub = ToLower(request.words[0]);
    try {
        const ProgramTaskContext context = CurrentProgramTaskContext();
        if (sub == L"list")
            return ListTasks(request, context, io);
        if (sub == L"add")
            return AddSchedule(request.words[1], context, io);
        if (sub == L"remove")
            return RemoveSchedule(request, context, io);
        // After the checks above, only startup is left, with on or off as its argument.
        return SetStartup(EqualsNoCase(request.words[1], L"on"), context, io);
    } catch (const CException& e) {
        io.err.Line(L"The task scheduler failed: " + ExceptionText(e));
        return kExitFailure;
    }
}
