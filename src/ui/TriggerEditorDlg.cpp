/*
 * Edits one trigger of a CTask at a time in a dialog. OnInit copies the task's triggers into
 * m_triggers and fills the schedule combo; ChooseSchedule loads one into m_base and Show spreads
 * its fields over the controls; ShowKindControls shows only the controls of the chosen kind;
 * Collect rebuilds a trigger from m_base plus the controls. Accept validates that trigger, writes
 * it into the task and calls the save callback before ending with IDOK.
 */
#include "ui/TriggerEditorDlg.h"
#include "app/TriggerText.h"
#include "config/LocalizationKelvane.h"
#include "base/LoggingExceptions.h"
#include "base/Text.h"
#include "logs/DebuggingLog.h"
#include "ui/SettingsMessageBox.h"
#include "dialogs/TriggerEditorDlgIds.h"
#include <cstring>

namespace {

// Ties each editor kind to its Task Scheduler trigger type and its text id.
struct KindEntry {
    ScheduleKind kind;
    TASK_TRIGGER_TYPE type;
    const wchar_t* textId;
};

// Listed in ScheduleKind order: EntryOf and the kind combo's item positions rely on it.
constexpr KindEntry kKinds[] = {
    {ScheduleKind::Once, TASK_TIME_TRIGGER_ONCE, L"TE_ONCE"},
    {ScheduleKind::Daily, TASK_TIME_TRIGGER_DAILY, L"TE_DAILY"},
    {ScheduleKind::Weekly, TASK_TIME_TRIGGER_WEEKLY, L"TE_WEEKLY"},
    {ScheduleKind::Monthly, TASK_TIME_TRIGGER_MONTHLYDATE, L"TE_MONTHLY"},
    {ScheduleKind::Logon, TASK_EVENT_TRIGGER_AT_LOGON, L"TE_LOGON"},
};
constexpr int kDaysInWeek = 7;
constexpr int kMonths = 12;
constexpr int kDatesInMonth = 31;
// Largest day or week interval; the edit box is limited to three digits to match.
constexpr WORD kMaxEvery = 999;

const KindEntry& EntryOf(ScheduleKind kind)
{
    // The enum value is the array index.
    return kKinds[static_cast<int>(kind)];
}

// Items of a comma-separated list text (WEEKDAYS, MONTHS); the number when
// the language file has too few.
std::wstring ListItem(const std::wstring& list, size_t index)
{
    // Example: in "a, b, c" index 1 skips one comma to start at " b" and takes up to the next
    // comma, trimmed to "b"; the last item runs to the end because npos minus start reaches past
    // it.
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        start = list.find(L',', start);
        // Too few commas: index 3 of "a,b" gives "4".
        if (start == std::wstring::npos)
            return std::to_wstring(index + 1);
        ++start;
    }
    return Trim(list.substr(start, list.find(L',', start) - start));
}

// Shows or hides the listed ids plus the run of count ids starting at first.
void ShowItems(HWND dialog, std::initializer_list<int> ids, int first, int count, bool show)
{
    for (int id : ids)
        ::ShowWindow(::GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE);
    for (int i = 0; i < count; ++i)
        ::ShowWindow(::GetDlgItem(dialog, first + i), show ? SW_SHOW : SW_HIDE);
}

} // namespace

// Matched on TriggerType alone; types not listed in kKinds give none.
std::optional<ScheduleKind> ScheduleKindOf(const TASK_TRIGGER& trigger)
{
    for (const KindEntry& entry : kKinds)
        if (entry.type == trigger.TriggerType)
            return entry.kind;
    return std::nullopt;
}

CTriggerEditorDlg::CTriggerEditorDlg(HWND owner, CTask& task, int selected, std::function<void()> save)
    : CBaseDlg(IDD_TRIGGER_EDITOR, owner, L"dlgTriggerEditor"), m_task(task), m_save(std::move(save)),
      m_selected(selected)
{
}

bool CTriggerEditorDlg::OnInit()
{
    SetTexts();
    // The editor works on copies; the task changes only in Accept.
    for (WORD i = 0, count = m_task.TriggerCount(); i < count; ++i)
        m_triggers.push_back(m_task.GetTrigger(i).Fields());
    FillSchedules();
    ::SendDlgItemMessageW(m_hwnd, IDC_TE_EVERY_SPIN, UDM_SETRANGE32, 1, kMaxEvery);
    ::SendDlgItemMessageW(m_hwnd, IDC_TE_EVERY, EM_SETLIMITTEXT, 3, 0);
    CComboBoxControl schedules(m_hwnd, IDC_TE_SCHEDULE);
    // An index outside the copied triggers picks the last combo item, the new-schedule entry.
    const bool known = m_selected >= 0 && m_selected < static_cast<int>(m_triggers.size());
    ChooseSchedule(known ? m_selected : schedules.Count() - 1);
    return true;
}

void CTriggerEditorDlg::SetTexts()
{
    ::SetWindowTextW(m_hwnd, GetText(L"TE_TITLE").c_str());
    const std::pair<int, const wchar_t*> texts[] = {
        {IDC_TE_LBL_SCHEDULE, L"TE_SCHEDULE"}, {IDC_TE_LBL_TYPE, L"TE_KIND"}, {IDC_TE_LBL_START, L"TE_START"},
        {IDC_TE_LBL_AT, L"TE_AT"},             {IDC_TE_LBL_EVERY, L"TE_EVERY"}, {IDC_TE_LBL_MONTHS, L"TE_MONTHS"},
        {IDOK, L"OK"},                          {IDCANCEL, L"CANCEL"},
    };
    for (const auto& [id, textId] : texts)
        ::SetDlgItemTextW(m_hwnd, id, GetText(textId).c_str());
    // Day boxes take the WEEKDAYS items in order, so box 0 pairs with bit 0 of the weekday mask
    // used by Show and Collect.
    const std::wstring weekdays = GetText(L"WEEKDAYS");
    for (int day = 0; day < kDaysInWeek; ++day)
        ::SetDlgItemTextW(m_hwnd, IDC_TE_WEEKDAY_FIRST + day, ListItem(weekdays, day).c_str());
    const std::wstring months = GetText(L"MONTHS");
    for (int month = 0; month < kMonths; ++month)
        ::SetDlgItemTextW(m_hwnd, IDC_TE_MONTH_FIRST + month, ListItem(months, month).c_str());
    CListBoxControl dates(m_hwnd, IDC_TE_DATES);
    // Dates 1 to 31 go into the list at indexes 0 to 30, matching bits 0 to 30 of the date mask.
    for (int date = 1; date <= kDatesInMonth; ++date)
        dates.Add(std::to_wstring(date));
    CComboBoxControl kinds(m_hwnd, IDC_TE_TYPE);
    // Each kind item stores its ScheduleKind as item data, read back by ChosenKind.
    for (const KindEntry& entry : kKinds)
        kinds.SetItemData(kinds.Add(GetText(entry.textId)), static_cast<LPARAM>(entry.kind));
}

void CTriggerEditorDlg::FillSchedules()
{
    CComboBoxControl schedules(m_hwnd, IDC_TE_SCHEDULE);
    schedules.Clear();
    // Items are numbered from 1 and carry the trigger index; the final TE_NEW item carries -1.
    for (size_t i = 0; i < m_triggers.size(); ++i)
        schedules.SetItemData(schedules.Add(FormatText(L"%u. %ls", static_cast<unsigned>(i + 1),
                                                       TriggerText(m_triggers[i]).c_str())),
                              static_cast<LPARAM>(i));
    schedules.SetItemData(schedules.Add(GetText(L"TE_NEW")), -1);
}

void CTriggerEditorDlg::ChooseSchedule(int item)
{
    CComboBoxControl schedules(m_hwnd, IDC_TE_SCHEDULE);
    schedules.Select(item);
    // The item data decides: a trigger index, or -1 for a new schedule.
    m_current = static_cast<int>(schedules.ItemData(item));
    if (m_current >= 0) {
        m_base = m_triggers[static_cast<size_t>(m_current)];
    } else {
        // A new schedule starts as daily with an interval of one day, from MakeTrigger's fields.
        m_base = MakeTrigger(TASK_TIME_TRIGGER_DAILY, 12, 0);
        m_base.Type.Daily.DaysInterval = 1;
    }
    Show(m_base);
}

void CTriggerEditorDlg::Show(const TASK_TRIGGER& t)
{
    const std::optional<ScheduleKind> kind = ScheduleKindOf(t);
    // A type the editor does not make leaves the kind combo empty and disables the type, date and
    // time controls.
    m_foreign = !kind;
    CComboBoxControl(m_hwnd, IDC_TE_TYPE).Select(kind ? static_cast<int>(*kind) : -1);

    // One SYSTEMTIME feeds both pickers: the date picker uses its date, the time picker its time.
    SYSTEMTIME when{};
    when.wYear = t.wBeginYear;
    when.wMonth = t.wBeginMonth;
    when.wDay = t.wBeginDay;
    when.wHour = t.wStartHour;
    when.wMinute = t.wStartMinute;
    ::SendDlgItemMessageW(m_hwnd, IDC_TE_DATE, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&when));
    ::SendDlgItemMessageW(m_hwnd, IDC_TE_TIME, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&when));

    // Defaults for kinds without these fields: interval 1, no weekdays, all twelve months (0xFFF),
    // no dates.
    WORD every = 1, weekdays = 0, months = 0xFFF;
    DWORD dates = 0;
    if (t.TriggerType == TASK_TIME_TRIGGER_DAILY) {
        every = t.Type.Daily.DaysInterval;
    } else if (t.TriggerType == TASK_TIME_TRIGGER_WEEKLY) {
        every = t.Type.Weekly.WeeksInterval;
        weekdays = t.Type.Weekly.rgfDaysOfTheWeek;
    } else if (t.TriggerType == TASK_TIME_TRIGGER_MONTHLYDATE) {
        dates = t.Type.MonthlyDate.rgfDays;
        months = t.Type.MonthlyDate.rgfMonths;
    }
    ::SetDlgItemInt(m_hwnd, IDC_TE_EVERY, every, FALSE);
    for (int day = 0; day < kDaysInWeek; ++day)
        CButtonControl(m_hwnd, IDC_TE_WEEKDAY_FIRST + day).SetCheck((weekdays & (1u << day)) != 0);
    for (int month = 0; month < kMonths; ++month)
        CButtonControl(m_hwnd, IDC_TE_MONTH_FIRST + month).SetCheck((months & (1u << month)) != 0);
    // LB_SETSEL takes the select flag in wParam and the item index in lParam; bit n stands for
    // date n + 1.
    for (int date = 0; date < kDatesInMonth; ++date)
        ::SendDlgItemMessageW(m_hwnd, IDC_TE_DATES, LB_SETSEL, (dates & (1u << date)) != 0, date);
    ShowKindControls();
    SetProblem(m_foreign ? GetText(L"TE_FOREIGN") : std::wstring());
}

std::optional<ScheduleKind> CTriggerEditorDlg::ChosenKind() const
{
    CComboBoxControl kinds(m_hwnd, IDC_TE_TYPE);
    const int item = kinds.Selection();
    if (item < 0)
        return std::nullopt;
    return static_cast<ScheduleKind>(kinds.ItemData(item));
}

void CTriggerEditorDlg::ShowKindControls()
{
    const std::optional<ScheduleKind> kind = ChosenKind();
    const bool daily = kind == ScheduleKind::Daily, weekly = kind == ScheduleKind::Weekly;
    const bool monthly = kind == ScheduleKind::Monthly;
    // The interval row shows for daily and weekly, its unit text switched between weeks and days.
    ShowItems(m_hwnd, {IDC_TE_LBL_EVERY, IDC_TE_EVERY, IDC_TE_EVERY_SPIN, IDC_TE_LBL_UNIT}, 0, 0, daily || weekly);
    ::SetDlgItemTextW(m_hwnd, IDC_TE_LBL_UNIT, GetText(weekly ? L"TE_UNIT_WEEKS" : L"TE_UNIT_DAYS").c_str());
    // Weekly and monthly share the days label, retitled for dates when monthly.
    ShowItems(m_hwnd, {IDC_TE_LBL_DAYS}, IDC_TE_WEEKDAY_FIRST, kDaysInWeek, weekly || monthly);
    if (monthly) // the label stays, the weekday boxes go
        ShowItems(m_hwnd, {}, IDC_TE_WEEKDAY_FIRST, kDaysInWeek, false);
    ::SetDlgItemTextW(m_hwnd, IDC_TE_LBL_DAYS, GetText(monthly ? L"TE_DATES" : L"TE_DAYS").c_str());
    ShowItems(m_hwnd, {IDC_TE_DATES, IDC_TE_LBL_MONTHS}, IDC_TE_MONTH_FIRST, kMonths, monthly);
    // A log-on schedule has a first day but no time of day.
    ::EnableWindow(::GetDlgItem(m_hwnd, IDC_TE_TIME), kind != ScheduleKind::Logon && !m_foreign);
    // A foreign schedule cannot be changed in kind or start date either.
    for (int id : {IDC_TE_TYPE, IDC_TE_DATE})
        ::EnableWindow(::GetDlgItem(m_hwnd, id), !m_foreign);
}

TASK_TRIGGER CTriggerEditorDlg::Collect() const
{
    // Starting from m_base keeps every field the controls do not set.
    TASK_TRIGGER t = m_base;
    const std::optional<ScheduleKind> kind = ChosenKind();
    // With no kind chosen (a foreign schedule) the shown trigger comes back unchanged.
    if (!kind)
        return t;
    const TASK_TRIGGER_TYPE type = EntryOf(*kind).type;
    // A change of type zeroes the type union so no bits of the old kind's fields remain.
    if (t.TriggerType != type) {
        std::memset(&t.Type, 0, sizeof t.Type);
        t.TriggerType = type;
    }
    t.cbTriggerSize = sizeof t;
    SYSTEMTIME date{}, time{};
    ::SendDlgItemMessageW(m_hwnd, IDC_TE_DATE, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
    ::SendDlgItemMessageW(m_hwnd, IDC_TE_TIME, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
    t.wBeginYear = date.wYear;
    t.wBeginMonth = date.wMonth;
    t.wBeginDay = date.wDay;
    // Log-on schedules keep a start date but store 00:00 as their time.
    t.wStartHour = *kind == ScheduleKind::Logon ? 0 : time.wHour;
    t.wStartMinute = *kind == ScheduleKind::Logon ? 0 : time.wMinute;
    // An empty or unreadable box reads as 0; the three-digit limit keeps the value within a WORD.
    const WORD every = static_cast<WORD>(::GetDlgItemInt(m_hwnd, IDC_TE_EVERY, nullptr, FALSE));
    switch (*kind) {
    case ScheduleKind::Daily:
        t.Type.Daily.DaysInterval = every;
        break;
    case ScheduleKind::Weekly: {
        t.Type.Weekly.WeeksInterval = every;
        WORD days = 0;
        for (int day = 0; day < kDaysInWeek; ++day)
            if (CButtonControl(m_hwnd, IDC_TE_WEEKDAY_FIRST + day).IsChecked())
                days |= static_cast<WORD>(1u << day);
        t.Type.Weekly.rgfDaysOfTheWeek = days;
        break;
    }
    case ScheduleKind::Monthly: {
        DWORD dates = 0;
        // LB_GETSEL returns a positive value only for a selected item.
        for (int date = 0; date < kDatesInMonth; ++date)
            if (::SendDlgItemMessageW(m_hwnd, IDC_TE_DATES, LB_GETSEL, date, 0) > 0)
                dates |= 1u << date;
        WORD months = 0;
        for (int month = 0; month < kMonths; ++month)
            if (CButtonControl(m_hwnd, IDC_TE_MONTH_FIRST + month).IsChecked())
                months |= static_cast<WORD>(1u << month);
        t.Type.MonthlyDate.rgfDays = dates;
        t.Type.MonthlyDate.rgfMonths = months;
        break;
    }
    // Once and log-on have no type fields to set.
    default:
        break;
    }
    return t;
}

void CTriggerEditorDlg::SetProblem(const std::wstring& text)
{
    ::SetDlgItemTextW(m_hwnd, IDC_TE_PROBLEM, text.c_str());
}

std::wstring CTriggerEditorDlg::ProblemText() const
{
    return WindowText(Item(IDC_TE_PROBLEM));
}

void CTriggerEditorDlg::Accept()
{
    // A foreign schedule is never written: the dialog ends as cancelled and StoredIndex stays -1.
    if (m_foreign) {
        End(IDCANCEL); // kept as it is
        return;
    }
    const TASK_TRIGGER fields = Collect();
    std::wstring reason;
    // A refused trigger keeps the dialog open with the reason shown.
    if (!ValidateTrigger(fields, &reason)) {
        SetProblem(GetText(L"TE_PROBLEM", {{L"REASON", reason}}));
        return;
    }
    try {
        if (m_current >= 0) {
            m_task.GetTrigger(static_cast<WORD>(m_current)).Set(fields);
        } else {
            m_task.NewTrigger().Set(fields);
            // The new trigger is taken to be the last one, so its index is the count minus one;
            // the local copy grows to match.
            m_current = m_task.TriggerCount() - 1;
            m_triggers.push_back(fields);
        }
        m_save();
    } catch (...) {
        const std::wstring text = CurrentExceptionText();
        LogFailure(GetRootBatch().get(), L"A schedule could not be stored: " + text);
        SettingsMessageBox(m_hwnd, GetText(L"MS_ERROR", {{L"REASON", text}}), MB_OK | MB_ICONERROR);
        return;
    }
    // Only a stored schedule sets m_stored before the dialog ends with IDOK.
    m_stored = m_current;
    End(IDOK);
}

bool CTriggerEditorDlg::OnCommand(int id, int code, HWND control)
{
    switch (id) {
    case IDOK:
        Accept();
        return true;
    case IDCANCEL:
        End(IDCANCEL);
        return true;
    // Choosing another combo item loads that schedule, dropping any unsaved edits.
    case IDC_TE_SCHEDULE:
        if (code == CBN_SELCHANGE)
            ChooseSchedule(CComboBoxControl(m_hwnd, IDC_TE_SCHEDULE).Selection());
        return true;
    case IDC_TE_TYPE:
        // A kind change only regroups the controls and clears an old problem; the fields are read
        // when Accept collects them.
        if (code == CBN_SELCHANGE) {
            ShowKindControls();
            SetProblem({});
        }
        return true;
    default:
        return CBaseDlg::OnCommand(id, code, control);
    }
}

bool CTriggerEditorDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // The problem label draws its text dark red on the button-face colour; the system brush
    // returned needs no freeing.
    if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lParam) == Item(IDC_TE_PROBLEM)) {
        auto dc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(dc, RGB(0xB0, 0x00, 0x00));
        ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
        result = reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
        return true;
    }
    return false;
}
