#pragma once
// Task Scheduler 1.0 work items (".job" files): the scheduler, one task and
// one trigger. Every failure throws CErrorCodeException with the HRESULT.
// Changes reach the disk only through CTask::Save, which is explicit and
// checked: nothing is written behind the caller's back on release.
#include "base/UnknownFoundation.h"
#include "base/Windows.h"
#include <mstask.h>
#include <optional>
#include <string>
#include <vector>

// HRESULT of a task name that does not exist.
inline constexpr HRESULT kTaskNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// The calls that change what the scheduler stores, through one replaceable
// table so that tests can make them fail; Wine never refuses them.
struct TaskSchedulerWrites {
    HRESULT (*save)(IPersistFile* file);
    HRESULT (*setTrigger)(ITaskTrigger* trigger, const TASK_TRIGGER& fields);
    HRESULT (*deleteTask)(ITaskScheduler* scheduler, const wchar_t* name);
};
const TaskSchedulerWrites& RealTaskSchedulerWrites();
// Installs a table; returns the previous one.
TaskSchedulerWrites ReplaceTaskSchedulerWrites(const TaskSchedulerWrites& table);

class CTask {
public:
    class CTrigger {
    public:
        CTrigger(TRefPtr<ITaskTrigger> trigger, TASK_TRIGGER fields);
        const TASK_TRIGGER& Fields() const noexcept { return m_fields; }
        // Hands the fields to the task (stored by the task's Save).
        void Set(const TASK_TRIGGER& fields);

    private:
        TRefPtr<ITaskTrigger> m_trigger;
        TASK_TRIGGER m_fields;
    };

    explicit CTask(TRefPtr<ITask> task);

    std::wstring ApplicationName() const;
    void SetApplicationName(const std::wstring& path);
    std::wstring Parameters() const;
    void SetParameters(const std::wstring& parameters);
    std::wstring WorkingDirectory() const;
    void SetWorkingDirectory(const std::wstring& folder);
    std::wstring Comment() const;
    void SetComment(const std::wstring& comment);
    DWORD Flags() const;
    void SetFlags(DWORD flags);
    DWORD MaxRunTime() const; // milliseconds; INFINITE for no limit
    void SetMaxRunTime(DWORD milliseconds);
    // The account the task runs as, without a password: it runs only while
    // that user is logged on.
    void SetAccount(const std::wstring& account);

    WORD TriggerCount() const;
    CTrigger GetTrigger(WORD index) const;
    // A new trigger at the end of the list; it exists once its fields are Set.
    CTrigger NewTrigger();
    void DeleteTrigger(WORD index);

    // Writes the task to its own file.
    void Save();

private:
    TRefPtr<ITask> m_task;
};

class CTaskScheduler {
public:
    // Walks the names of every task (file names, "<name>.job").
    class CTaskNameEnumerator {
    public:
        explicit CTaskNameEnumerator(TRefPtr<IEnumWorkItems> items);
        // False at the end.
        bool Next(std::wstring& name);

    private:
        TRefPtr<IEnumWorkItems> m_items;
    };

    // The in-process scheduler object; needs COM on the calling thread.
    CTaskScheduler();

    // None only when no task has that name; any other failure throws.
    std::optional<CTask> GetTask(const std::wstring& name) const;
    // A task that exists only in memory until its Save.
    CTask NewTask(const std::wstring& name) const;
    void DeleteTask(const std::wstring& name) const;
    CTaskNameEnumerator EnumerateNames() const;
    std::vector<std::wstring> TaskNames() const;

private:
    TRefPtr<ITaskScheduler> m_scheduler;
};

// Throws CErrorCodeException for a failed HRESULT.
void CheckTaskResult(HRESULT hr);
