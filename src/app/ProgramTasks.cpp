/*
 * Manages the program's scheduled tasks through CTaskScheduler. Each task is named
 * "<program>-<user><suffix>" from a ProgramTaskContext, so several users' tasks can live side by
 * side. Each public operation has one form taking a context and one building it from the
 * installation description and the current user. New tasks go through SaveNewTask, which removes a
 * half-saved task before passing the failure on. Besides the startup, notification and legacy
 * tasks, the code lists the program's tasks and edits the scheduled scan's triggers by index.
 */
#include "app/ProgramTasks.h"
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include "config/Settings.h"
#include "app/TriggerText.h"
#include "base/Clock.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "base/LoggingExceptions.h"
#include <shlwapi.h>
#include <algorithm>
#include <exception>
#include <optional>

namespace {

constexpr wchar_t kJobExtension[] = L".job";
constexpr wchar_t kStartupSuffix[] = L"-Startup";
constexpr wchar_t kScheduledSuffix[] = L"-Scheduled";
constexpr wchar_t kSyncSuffix[] = L"-Notification";

std::wstring TaskName(const ProgramTaskContext& context, const wchar_t* suffix)
{
    // Program "P" and user "u" with the startup suffix give "P-u-Startup".
    return context.programName + L"-" + context.userName + suffix;
}

std::wstring WithoutJobExtension(std::wstring name)
{
    const size_t length = std::size(kJobExtension) - 1;
    // The extension is matched without regard to case: "P-u-Startup.JOB" becomes "P-u-Startup",
    // and a name without it comes back unchanged.
    if (name.size() >= length && EqualsNoCase(std::wstring_view(name).substr(name.size() - length), kJobExtension))
        name.resize(name.size() - length);
    return name;
}

bool EndsWithNoCase(std::wstring_view text, std::wstring_view end)
{
    return text.size() >= end.size() && EqualsNoCase(text.substr(text.size() - end.size()), end);
}

[[noreturn]] void ThrowLastError()
{
    throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32);
}

void AddTrigger(CTask& task, const TASK_TRIGGER& fields)
{
    CTask::CTrigger trigger = task.NewTrigger();
    // Every caller saves the task after adding its triggers.
    trigger.Set(fields);
}

void CheckTriggers(std::span<const TASK_TRIGGER> triggers)
{
    // Every trigger is checked before any task is touched, so one bad trigger in a batch leaves
    // the scheduled scan as it was. The first failing trigger's reason is thrown.
    for (const TASK_TRIGGER& trigger : triggers) {
        std::wstring reason;
        if (!ValidateTrigger(trigger, &reason))
            throw CMessageException(reason);
    }
}

void CreateStartupTask(const CTaskScheduler& scheduler, const ProgramTaskContext& context)
{
    const std::wstring name = StartupTaskName(context);
    CTask task = scheduler.NewTask(name);
    AddTrigger(task, MakeTrigger(TASK_EVENT_TRIGGER_AT_LOGON));
    task.SetAccount(context.account);
    task.SetWorkingDirectory(context.programFolder);
    task.SetApplicationName(ProgramFilePath(context));
    task.SetFlags(kProgramTaskFlags);
    task.SetParameters(StartupParameters());
    // The window may stay open for days, perhaps in the middle of a repair.
    task.SetMaxRunTime(INFINITE);
    SaveNewTask(scheduler, name, task);
}

TASK_TRIGGER SyncTrigger()
{
    const SYSTEMTIME now = LocalNow();
    // The trigger starts from the current local hour and minute. It repeats daily, every
    // kSyncIntervalMinutes, within a span of kSyncDurationMinutes.
    TASK_TRIGGER trigger = MakeTrigger(TASK_TIME_TRIGGER_DAILY, now.wHour, now.wMinute);
    trigger.Type.Daily.DaysInterval = 1;
    trigger.MinutesInterval = kSyncIntervalMinutes;
    trigger.MinutesDuration = kSyncDurationMinutes;
    return trigger;
}

void DeleteIfPresent(const CTaskScheduler& scheduler, const std::wstring& name)
{
    if (scheduler.GetTask(name))
        scheduler.DeleteTask(name);
}

ProgramTaskKind KindOf(const std::wstring& name, const ProgramTaskContext& context)
{
    // The bare program name is the legacy task. Any other name that passed IsProgramTaskName but
    // matches none of this user's three names counts as another user's task.
    if (name == context.programName)
        return ProgramTaskKind::Legacy;
    if (name == StartupTaskName(context))
        return ProgramTaskKind::Startup;
    if (name == ScheduledScanTaskName(context))
        return ProgramTaskKind::Scheduled;
    if (name == SyncTaskName(context))
        return ProgramTaskKind::Notification;
    return ProgramTaskKind::OtherUser;
}

// The names of the program's tasks, without ".job".
std::vector<std::wstring> ProgramTaskNames(const CTaskScheduler& scheduler, std::wstring_view programName)
{
    std::vector<std::wstring> names;
    for (const std::wstring& file : scheduler.TaskNames()) {
        std::wstring name = WithoutJobExtension(file);
        if (IsProgramTaskName(name, programName))
            names.push_back(std::move(name));
    }
    return names;
}

// The account the current process runs as, "domain\user": a plain user
// name could resolve to another account on a domain.
std::wstring CurrentAccount()
{
    UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put()))
        ThrowLastError();
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
        ThrowLastError();
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    wchar_t name[257] = L"", domain[257] = L"";
    DWORD nameLength = 257, domainLength = 257;
    SID_NAME_USE use;
    if (!::LookupAccountSidW(nullptr, sid, name, &nameLength, domain, &domainLength, &use))
        ThrowLastError();
    return std::wstring(domain) + L"\\" + name;
}

std::wstring CurrentUserName()
{
    wchar_t name[257] = L"";
    DWORD length = 257;
    if (!::GetUserNameW(name, &length))
        ThrowLastError();
    return name;
}

} // namespace

void SaveNewTask(const CTaskScheduler& scheduler, const std::wstring& name, CTask& task)
{
    try {
        // A failed save may leave a partly written task under the name. Deleting it keeps
        // SetStartupTask and CreateSyncTask from later finding it and skipping creation; the
        // save's own exception is what gets rethrown.
        task.Save();
    } catch (...) {
        try {
            scheduler.DeleteTask(name);
        } catch (...) {
            // Usually nothing was written; the save's failure is what counts.
        }
        throw;
    }
}

ProgramTaskContext CurrentProgramTaskContext()
{
    const CInstallation& installation = Installation();
    // The program name is empty until the installation description has been read, and every task
    // name depends on it.
    if (installation.ProgramName.empty())
        throw CMessageException(L"The installation description has not been read: the program's tasks are unknown.");
    return ProgramTaskContext{installation.ProgramName, installation.ProgramFolder, CurrentUserName(),
                              CurrentAccount()};
}

std::wstring StartupTaskName(const ProgramTaskContext& context)
{
    return TaskName(context, kStartupSuffix);
}

std::wstring ScheduledScanTaskName(const ProgramTaskContext& context)
{
    return TaskName(context, kScheduledSuffix);
}

std::wstring SyncTaskName(const ProgramTaskContext& context)
{
    return TaskName(context, kSyncSuffix);
}

std::wstring ProgramFilePath(const ProgramTaskContext& context)
{
    return context.programFolder + L"\\" + kGuiProgramFile;
}

std::wstring StartupParameters()
{
    // A setting below 0 gives "/delay 0", and one above kMaxStartupDelaySeconds gives that
    // maximum.
    const int delay = std::clamp(ReadSetting(Setting::StartupDelay), 0, kMaxStartupDelaySeconds);
    return L"/delay " + std::to_wstring(delay);
}

void SetStartupTask(bool enabled, const ProgramTaskContext& context)
{
    CTaskScheduler scheduler;
    const std::wstring name = StartupTaskName(context);
    const bool exists = scheduler.GetTask(name).has_value();
    // Only the task's presence is compared. Enabling keeps an existing startup task as it is, and
    // disabling when none is present does nothing.
    if (enabled && !exists)
        CreateStartupTask(scheduler, context);
    else if (!enabled && exists)
        scheduler.DeleteTask(name);
}

void SetStartupTask(bool enabled)
{
    SetStartupTask(enabled, CurrentProgramTaskContext());
}

void CreateSyncTask(const ProgramTaskContext& context)
{
    const std::wstring program = context.programFolder + L"\\" + kSyncProgramFile;
    // Without the notification program in the program folder, nothing is created and SyncScheduled
    // stays unwritten.
    if (::GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    CTaskScheduler scheduler;
    const std::wstring name = SyncTaskName(context);
    if (!scheduler.GetTask(name)) {
        CTask task = scheduler.NewTask(name);
        AddTrigger(task, SyncTrigger());
        task.SetAccount(context.account);
        task.SetWorkingDirectory(context.programFolder);
        task.SetApplicationName(program);
        task.SetFlags(kSyncTaskFlags);
        SaveNewTask(scheduler, name, task);
    }
    // Written also when the task already existed, so the setting follows the task.
    WriteSetting(Setting::SyncScheduled, 1);
}

void CreateSyncTask()
{
    CreateSyncTask(CurrentProgramTaskContext());
}

void DeleteProgramTasks(std::wstring_view pattern, const ProgramTaskContext& context)
{
    CTaskScheduler scheduler;
    const std::wstring wildcard(pattern);
    std::exception_ptr first;
    for (const std::wstring& name : ProgramTaskNames(scheduler, context.programName)) {
        // An empty pattern deletes every task of the program. Otherwise a wildcard such as
        // "*-Scheduled" selects by name, matched against the name without ".job".
        if (!wildcard.empty() && !::PathMatchSpecW(name.c_str(), wildcard.c_str()))
            continue;
        // A failing deletion does not stop the others. The first failure is thrown once every name
        // has been tried.
        try {
            scheduler.DeleteTask(name);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

void DeleteProgramTasks(std::wstring_view pattern)
{
    DeleteProgramTasks(pattern, CurrentProgramTaskContext());
}

void DeleteLegacyTask(const ProgramTaskContext& context)
{
    // Removes the task named by the bare program name; when it is absent, nothing happens.
    DeleteIfPresent(CTaskScheduler(), context.programName);
}

void DeleteLegacyTask()
{
    DeleteLegacyTask(CurrentProgramTaskContext());
}

void DeleteSyncScheduledValues(HKEY usersRoot, RegValueDeleter deleteValue)
{
    std::wstring settings = SettingsKeyPath();
    if (settings.empty())
        throw CMessageException(L"The installation description has not been read: the settings key is unknown.");
    // Dropping the trailing backslash keeps the subkey path handed to deleteValue from ending in
    // one.
    if (settings.back() == L'\\')
        settings.pop_back();
    LONG firstFailure = ERROR_SUCCESS;
    for (DWORD index = 0;; ++index) {
        wchar_t hive[256];
        DWORD length = 256;
        // Each subkey of usersRoot is one loaded user hive. length is set again on every pass
        // because the call overwrites it with the name's length.
        LONG rc = ::RegEnumKeyExW(usersRoot, index, hive, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        // An enumeration error ends the walk and becomes the failure thrown, unless an earlier
        // deletion already failed.
        if (rc != ERROR_SUCCESS) {
            firstFailure = firstFailure == ERROR_SUCCESS ? rc : firstFailure;
            break;
        }
        // Hives ending in "_Classes" hold a user's class registrations rather than the settings
        // key, so they are skipped.
        if (EndsWithNoCase(hive, L"_Classes"))
            continue;
        const std::wstring key = std::wstring(hive) + L"\\" + settings;
        rc = deleteValue(usersRoot, key.c_str(), Setting::SyncScheduled.name);
        // A missing settings key or value is not a failure, because there is nothing to delete for
        // that user.
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND && rc != ERROR_PATH_NOT_FOUND &&
            firstFailure == ERROR_SUCCESS)
            firstFailure = rc;
    }
    if (firstFailure != ERROR_SUCCESS)
        throw CErrorCodeException(static_cast<DWORD>(firstFailure), ERRKIND_WIN32);
}

void DeleteSyncScheduledValues()
{
    DeleteSyncScheduledValues(HKEY_USERS, [](HKEY root, const wchar_t* subkey, const wchar_t* value) {
        return ::RegDeleteKeyValueW(root, subkey, value);
    });
}

// ---- the program's tasks as a list ----

const wchar_t* ProgramTaskKindName(ProgramTaskKind kind)
{
    switch (kind) {
    case ProgramTaskKind::Startup:
        return L"startup";
    case ProgramTaskKind::Scheduled:
        return L"scheduled";
    case ProgramTaskKind::Notification:
        return L"notification";
    case ProgramTaskKind::Legacy:
        return L"legacy";
    default:
        return L"other-user";
    }
}

bool IsProgramTaskName(std::wstring_view name, std::wstring_view programName)
{
    // Program "P" matches "P" and "P-u-Startup" but not "PX-u", and an empty program name matches
    // nothing.
    if (programName.empty() || name.substr(0, programName.size()) != programName)
        return false;
    return name.size() == programName.size() || name[programName.size()] == L'-';
}

std::vector<ProgramTaskInfo> ListProgramTasks(const ProgramTaskContext& context)
{
    CTaskScheduler scheduler;
    std::vector<ProgramTaskInfo> tasks;
    for (const std::wstring& name : ProgramTaskNames(scheduler, context.programName)) {
        std::optional<CTask> task = scheduler.GetTask(name);
        if (!task)
            continue; // deleted since the names were read
        ProgramTaskInfo info{name, KindOf(name, context), task->ApplicationName(), task->Parameters(),
                             task->WorkingDirectory(), task->Flags(), {}};
        for (WORD i = 0, count = task->TriggerCount(); i < count; ++i)
            info.triggers.push_back(task->GetTrigger(i).Fields());
        tasks.push_back(std::move(info));
    }
    return tasks;
}

// ---- the scheduled scan ----

std::vector<ScheduleLine> ScheduledScanLines(const ProgramTaskContext& context)
{
    std::optional<CTask> task = CTaskScheduler().GetTask(ScheduledScanTaskName(context));
    std::vector<ScheduleLine> lines;
    if (!task)
        return lines;
    for (WORD i = 0, count = task->TriggerCount(); i < count; ++i) {
        TASK_TRIGGER fields = task->GetTrigger(i).Fields();
        // i is kept in the line so that DeleteScheduledScanTrigger can be handed the same index
        // together with the text that was shown.
        lines.push_back(ScheduleLine{i, fields, TriggerText(fields)});
    }
    return lines;
}

CTask NewScheduledScanTask(const CTaskScheduler& scheduler, const ProgramTaskContext& context)
{
    CTask task = scheduler.NewTask(ScheduledScanTaskName(context));
    task.SetApplicationName(ProgramFilePath(context));
    task.SetWorkingDirectory(context.programFolder);
    task.SetFlags(kProgramTaskFlags);
    task.SetAccount(context.account);
    task.SetComment(GetText(L"MS_SCHEDULECOMMENT"));
    // -t is the scan option, so a run of this task starts a scan.
    task.SetParameters(L"-t");
    task.SetMaxRunTime(INFINITE);
    return task;
}

void AddScheduledScanTriggers(std::span<const TASK_TRIGGER> triggers, const ProgramTaskContext& context)
{
    CheckTriggers(triggers);
    // An empty list changes nothing and creates no task.
    if (triggers.empty())
        return;
    CTaskScheduler scheduler;
    const std::wstring name = ScheduledScanTaskName(context);
    if (std::optional<CTask> task = scheduler.GetTask(name)) {
        for (const TASK_TRIGGER& trigger : triggers)
            AddTrigger(*task, trigger);
        // The existing task is saved with Save rather than SaveNewTask, so a failed save does not
        // delete the task and its older triggers.
        task->Save();
        return;
    }
    CTask task = NewScheduledScanTask(scheduler, context);
    for (const TASK_TRIGGER& trigger : triggers)
        AddTrigger(task, trigger);
    SaveNewTask(scheduler, name, task);
}

bool DeleteScheduledScanTrigger(WORD index, std::wstring_view expectedText, const ProgramTaskContext& context)
{
    CTaskScheduler scheduler;
    const std::wstring name = ScheduledScanTaskName(context);
    std::optional<CTask> task = scheduler.GetTask(name);
    if (!task)
        return false;
    const WORD count = task->TriggerCount();
    // Both the index and the text must match. If the triggers changed since the lines were read,
    // the index may name another trigger, and then nothing is deleted.
    if (index >= count || TriggerText(task->GetTrigger(index).Fields()) != expectedText)
        return false;
    // A task is not kept without triggers: deleting the only trigger deletes the whole task.
    if (count == 1) {
        scheduler.DeleteTask(name);
        return true;
    }
    task->DeleteTrigger(index);
    task->Save();
    return true;
}

bool DeleteScheduledScanTask(const ProgramTaskContext& context)
{
    CTaskScheduler scheduler;
    const std::wstring name = ScheduledScanTaskName(context);
    // False when no scheduled scan task exists; a failing deletion throws.
    if (!scheduler.GetTask(name))
        return false;
    scheduler.DeleteTask(name);
    return true;
}
