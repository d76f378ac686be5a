#pragma once
// What a scheduler trigger means, in the user's language: our own texts for
// every trigger type (the system's trigger strings are not available
// everywhere), and the check that refuses impossible fields before a save.
#include "base/Windows.h"
#include "resources/Localization.h"
#include <mstask.h>
#include <functional>
#include <string>

// Where the texts come from: localized texts by id, and the locale whose
// short date and time formats are used.
struct TriggerTextSource {
    std::function<std::wstring(std::wstring_view id, const FormatValues& values)> text;
    LCID locale = LOCALE_USER_DEFAULT;
};

// The application's texts in the user's formats.
TriggerTextSource ApplicationTriggerTextSource();

std::wstring TriggerText(const TASK_TRIGGER& trigger, const TriggerTextSource& source);
std::wstring TriggerText(const TASK_TRIGGER& trigger);

// True when the scheduler can run the trigger as its fields say. Otherwise
// false with the reason in English (for logs and the console program).
bool ValidateTrigger(const TASK_TRIGGER& trigger, std::wstring* reason = nullptr);

// A trigger of the given type starting today (from the program's clock) at
// hour:minute, with no repetition, end date or flags, for the caller to
// fill in its type data.
TASK_TRIGGER MakeTrigger(TASK_TRIGGER_TYPE type, WORD hour = 0, WORD minute = 0);

// Days in a month (February of a leap year: 29); 0 for a month out of range.
int DaysInMonth(int year, int month);
