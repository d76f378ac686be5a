#pragma once
// The console program's schedule command: the program's scheduled tasks,
// the scheduled scan's triggers and the start-up task.
#include <mstask.h>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What WHEN may be, for messages and the usage text.
extern const wchar_t kScheduleGrammar[];

// Reads WHEN ("once 2026-12-24 18:30", "daily 08:00 every 2",
// "weekly mon,thu 18:30", "monthly 1,15 09:00", "logon") into a trigger that
// starts today. False with the reason when the text cannot be read or the
// trigger it describes cannot run (ValidateTrigger).
bool ParseScheduleWhen(std::wstring_view when, TASK_TRIGGER& trigger, std::wstring& reason);

// "schedule add weekly mon,thu 18:30" as typed without quotes: the words of
// WHEN (up to the first option) become one argument. Other argument lists
// come back unchanged.
std::vector<std::wstring> JoinScheduleWhenWords(std::span<const std::wstring> args);
