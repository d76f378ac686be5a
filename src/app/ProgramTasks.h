#pragma once
// The program's scheduled tasks: the start-up run at logon, the user's
// scheduled scans and the file synchronisation, named after the program and
// the user ("<program>-<user>-Startup", "-Scheduled", "-Notification"), and
// the task earlier versions named after the program alone. Every operation
// throws CErrorCodeException (HRESULT) or CMessageException on failure and
// leaves no half-made task behind.
#include "app/TaskScheduler.h"
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Who and what the tasks are for. The operations without a context take
// the installation's (program name and folder) and the current user's.
struct ProgramTaskContext {
    std::wstring programName;   // the installation's program name
    std::wstring programFolder; // no trailing backslash
    std::wstring userName;      // logon name, in the task names
    std::wstring account;       // "domain\user", the account every task runs as
};

ProgramTaskContext CurrentProgramTaskContext();

// The program file the start-up and scheduled-scan tasks start, and the
// companion the synchronisation task starts, both in the program folder.
inline constexpr wchar_t kGuiProgramFile[] = L"Kelvane.exe";
inline constexpr wchar_t kSyncProgramFile[] = L"Sync.exe";

inline constexpr DWORD kProgramTaskFlags = TASK_FLAG_INTERACTIVE | TASK_FLAG_RUN_ONLY_IF_LOGGED_ON;
inline constexpr DWORD kSyncTaskFlags = kProgramTaskFlags | TASK_FLAG_RUN_IF_CONNECTED_TO_INTERNET;
// The synchronisation runs twice a day: every 720 minutes for 725 minutes.
inline constexpr DWORD kSyncIntervalMinutes = 720;
inline constexpr DWORD kSyncDurationMinutes = 725;
inline constexpr int kMaxStartupDelaySeconds = 3600;

std::wstring StartupTaskName(const ProgramTaskContext& context);
std::wstring ScheduledScanTaskName(const ProgramTaskContext& context);
std::wstring SyncTaskName(const ProgramTaskContext& context);
std::wstring ProgramFilePath(const ProgramTaskContext& context);
// "/delay N" with the machine setting StartupDelay, kept within 0 to 3600 seconds.
std::wstring StartupParameters();

// Creates the start-up task when enabled and missing; deletes it when not
// enabled and present.
void SetStartupTask(bool enabled);
void SetStartupTask(bool enabled, const ProgramTaskContext& context);

// Creates the synchronisation task when "Sync.exe" is in the program folder
// and the task is missing, and records SyncScheduled = 1 once it exists.
// Without "Sync.exe" nothing happens.
void CreateSyncTask();
void CreateSyncTask(const ProgramTaskContext& context);

// Deletes every task of the program: named exactly after it or beginning
// with its name and "-" (so another program's "<name>Sync" stays). With a
// pattern (shell wildcards, such as "*-Notification") only those matching
// it. Every task is tried; the first failure is thrown at the end.
void DeleteProgramTasks(std::wstring_view pattern = {});
void DeleteProgramTasks(std::wstring_view pattern, const ProgramTaskContext& context);

// Deletes the task named exactly after the program, if there is one.
void DeleteLegacyTask();
void DeleteLegacyTask(const ProgramTaskContext& context);

// Deletes the per-user value SyncScheduled in every user hive loaded under
// HKEY_USERS (the "_Classes" hives hold no settings). A hive that cannot be
// changed does not stop the others; the first failure is thrown at the end.
void DeleteSyncScheduledValues();
// The same below another root; deleteValue stands in for RegDeleteKeyValueW.
using RegValueDeleter = LONG (*)(HKEY root, const wchar_t* subkey, const wchar_t* value);
void DeleteSyncScheduledValues(HKEY usersRoot, RegValueDeleter deleteValue);

// ---- the program's tasks as a list ----

enum class ProgramTaskKind { Startup, Scheduled, Notification, Legacy, OtherUser };
const wchar_t* ProgramTaskKindName(ProgramTaskKind kind); // "startup", ..., "other-user"

// True when the task name (".job" removed) belongs to the program.
bool IsProgramTaskName(std::wstring_view name, std::wstring_view programName);

struct ProgramTaskInfo {
    std::wstring name;
    ProgramTaskKind kind;
    std::wstring program;
    std::wstring parameters;
    std::wstring folder;
    DWORD flags = 0;
    std::vector<TASK_TRIGGER> triggers;
};
std::vector<ProgramTaskInfo> ListProgramTasks(const ProgramTaskContext& context);

// ---- the scheduled scan, as the schedule page manages it ----

struct ScheduleLine {
    WORD index;
    TASK_TRIGGER trigger;
    std::wstring text; // TriggerText
};

// The scheduled scan's triggers; empty when there is no task.
std::vector<ScheduleLine> ScheduledScanLines(const ProgramTaskContext& context);

// The scheduled scan's task made in memory (program, folder, flags, account,
// comment MS_SCHEDULECOMMENT, "-t", no run-time limit) with no trigger yet;
// it reaches the disk with its Save.
CTask NewScheduledScanTask(const CTaskScheduler& scheduler, const ProgramTaskContext& context);
// Saves a task made by NewTask; when the save fails, whatever it may have
// left on disk is deleted before the failure is thrown on.
void SaveNewTask(const CTaskScheduler& scheduler, const std::wstring& name, CTask& task);

// Adds triggers to the scheduled scan, creating its task (program, folder,
// flags, account, comment MS_SCHEDULECOMMENT, "-t", no run-time limit) when
// it does not exist. Every trigger is checked with ValidateTrigger first.
// A failure leaves the task as it was (or no task).
void AddScheduledScanTriggers(std::span<const TASK_TRIGGER> triggers, const ProgramTaskContext& context);

// Deletes trigger `index` of the scheduled scan when its text still reads
// `expectedText` (the line the user chose); the task goes with its last
// trigger. False when the task or trigger is gone or the text differs.
bool DeleteScheduledScanTrigger(WORD index, std::wstring_view expectedText, const ProgramTaskContext& context);

// Deletes the scheduled scan's task; false when there was none.
bool DeleteScheduledScanTask(const ProgramTaskContext& context);
