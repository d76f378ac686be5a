/*
 * Wraps the Task Scheduler 1.0 COM interfaces so that every failing HRESULT becomes a thrown
 * CErrorCodeException through CheckTaskResult. CTaskScheduler opens tasks by name, creates them in
 * memory, deletes them and walks their names. CTask reads and changes one work item and hands out
 * CTrigger objects for its triggers. The three calls that change stored state go through the
 * file-wide table g_writes: saving a task, setting a trigger and deleting a task. That table
 * starts as the real calls and can be swapped with ReplaceTaskSchedulerWrites. Saving and deleting
 * are retried while the task file is in use.
 */
#include "app/TaskScheduler.h"
#include "base/LoggingExceptions.h"
#include <objbase.h>
#include <utility>

namespace {

bool IsFileInUse(HRESULT hr)
{
    // Only these two codes mean the file is held elsewhere; every other failure ends the retries
    // at once.
    return hr == HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION) || hr == HRESULT_FROM_WIN32(ERROR_LOCK_VIOLATION);
}

// The scheduler service reads a task's file whenever it changes; a save or a
// delete that meets it there is refused for a moment, so it is tried again
// for up to a second.
template <class Call>
HRESULT RetryWhileFileInUse(Call call)
{
    HRESULT hr = call();
    // At most 20 retries 50 ms apart: 21 calls and about one second of sleep, then the last result
    // is returned, success or not.
    for (int tries = 0; tries < 20 && IsFileInUse(hr); ++tries) {
        ::Sleep(50);
        hr = call();
    }
    return hr;
}

HRESULT RealSave(IPersistFile* file)
{
    // A null name saves to the file the task already belongs to.
    return RetryWhileFileInUse([file] { return file->Save(nullptr, TRUE); });
}

HRESULT RealSetTrigger(ITaskTrigger* trigger, const TASK_TRIGGER& fields)
{
    // SetTrigger takes a non-const pointer, so a local copy leaves the caller's fields untouched.
    TASK_TRIGGER copy = fields;
    return trigger->SetTrigger(&copy);
}

HRESULT RealDeleteTask(ITaskScheduler* scheduler, const wchar_t* name)
{
    return RetryWhileFileInUse([scheduler, name] { return scheduler->Delete(name); });
}

// Every write below goes through this table; tests replace it to make saves, trigger sets or
// deletes fail.
TaskSchedulerWrites g_writes = RealTaskSchedulerWrites();

// Takes over a string the scheduler allocated.
std::wstring TakeString(HRESULT hr, LPWSTR text)
{
    // The result is checked first, so on failure nothing is copied; a null string on success
    // yields empty text.
    CheckTaskResult(hr);
    std::wstring result = text ? text : L"";
    ::CoTaskMemFree(text);
    return result;
}

} // namespace

void CheckTaskResult(HRESULT hr)
{
    if (FAILED(hr))
        throw CErrorCodeException(static_cast<DWORD>(hr), ERRKIND_HRESULT);
}

const TaskSchedulerWrites& RealTaskSchedulerWrites()
{
    static const TaskSchedulerWrites real{RealSave, RealSetTrigger, RealDeleteTask};
    return real;
}

TaskSchedulerWrites ReplaceTaskSchedulerWrites(const TaskSchedulerWrites& table)
{
    // Returns the table in force before, so a caller can put it back with a second call.
    return std::exchange(g_writes, table);
}

// ---- CTask::CTrigger ----

CTask::CTrigger::CTrigger(TRefPtr<ITaskTrigger> trigger, TASK_TRIGGER fields)
    : m_trigger(std::move(trigger)), m_fields(fields)
{
}

void CTask::CTrigger::Set(const TASK_TRIGGER& fields)
{
    TASK_TRIGGER copy = fields;
    // The size field is forced, so a caller's structure is accepted even when that field was left
    // unset.
    copy.cbTriggerSize = sizeof copy;
    CheckTaskResult(g_writes.setTrigger(m_trigger.get(), copy));
    // Stored only after the call succeeded, so after a throw Fields still shows the previous
    // values.
    m_fields = copy;
}

// ---- CTask ----

CTask::CTask(TRefPtr<ITask> task) : m_task(std::move(task)) {}

std::wstring CTask::ApplicationName() const
{
    LPWSTR text = nullptr;
    HRESULT hr = m_task->GetApplicationName(&text);
    return TakeString(hr, text);
}

void CTask::SetApplicationName(const std::wstring& path)
{
    CheckTaskResult(m_task->SetApplicationName(path.c_str()));
}

std::wstring CTask::Parameters() const
{
    LPWSTR text = nullptr;
    HRESULT hr = m_task->GetParameters(&text);
    return TakeString(hr, text);
}

void CTask::SetParameters(const std::wstring& parameters)
{
    CheckTaskResult(m_task->SetParameters(parameters.c_str()));
}

std::wstring CTask::WorkingDirectory() const
{
    LPWSTR text = nullptr;
    HRESULT hr = m_task->GetWorkingDirectory(&text);
    return TakeString(hr, text);
}

void CTask::SetWorkingDirectory(const std::wstring& folder)
{
    CheckTaskResult(m_task->SetWorkingDirectory(folder.c_str()));
}

std::wstring CTask::Comment() const
{
    LPWSTR text = nullptr;
    HRESULT hr = m_task->GetComment(&text);
    return TakeString(hr, text);
}

void CTask::SetComment(const std::wstring& comment)
{
    CheckTaskResult(m_task->SetComment(comment.c_str()));
}

DWORD CTask::Flags() const
{
    DWORD flags = 0;
    CheckTaskResult(m_task->GetFlags(&flags));
    return flags;
}

void CTask::SetFlags(DWORD flags)
{
    CheckTaskResult(m_task->SetFlags(flags));
}

DWORD CTask::MaxRunTime() const
{
    DWORD milliseconds = 0;
    CheckTaskResult(m_task->GetMaxRunTime(&milliseconds));
    return milliseconds;
}

void CTask::SetMaxRunTime(DWORD milliseconds)
{
    CheckTaskResult(m_task->SetMaxRunTime(milliseconds));
}

void CTask::SetAccount(const std::wstring& account)
{
    CheckTaskResult(m_task->SetAccountInformation(account.c_str(), nullptr));
}

WORD CTask::TriggerCount() const
{
    WORD count = 0;
    CheckTaskResult(m_task->GetTriggerCount(&count));
    return count;
}

CTask::CTrigger CTask::GetTrigger(WORD index) const
{
    TRefPtr<ITaskTrigger> trigger;
    CheckTaskResult(m_task->GetTrigger(index, trigger.put()));
    TASK_TRIGGER fields{};
    // The size must be set before reading, as the trigger interface expects.
    fields.cbTriggerSize = sizeof fields;
    CheckTaskResult(trigger->GetTrigger(&fields));
    return CTrigger(std::move(trigger), fields);
}

CTask::CTrigger CTask::NewTrigger()
{
    TRefPtr<ITaskTrigger> trigger;
    WORD index = 0;
    // The new trigger's index is not kept; the trigger is reached only through the returned
    // object.
    CheckTaskResult(m_task->CreateTrigger(&index, trigger.put()));
    TASK_TRIGGER fields{};
    fields.cbTriggerSize = sizeof fields;
    CheckTaskResult(trigger->GetTrigger(&fields));
    return CTrigger(std::move(trigger), fields);
}

void CTask::DeleteTrigger(WORD index)
{
    CheckTaskResult(m_task->DeleteTrigger(index));
}

void CTask::Save()
{
    TRefPtr<IPersistFile> file;
    // Saving goes through the task's IPersistFile and then through the replaceable write table.
    CheckTaskResult(m_task->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.put())));
    CheckTaskResult(g_writes.save(file.get()));
}

// ---- CTaskScheduler ----

CTaskScheduler::CTaskNameEnumerator::CTaskNameEnumerator(TRefPtr<IEnumWorkItems> items) : m_items(std::move(items)) {}

bool CTaskScheduler::CTaskNameEnumerator::Next(std::wstring& name)
{
    LPWSTR* names = nullptr;
    ULONG fetched = 0;
    HRESULT hr = m_items->Next(1, &names, &fetched);
    CheckTaskResult(hr);
    // S_FALSE passes CheckTaskResult as a success code and marks the end, as does an empty fetch.
    if (hr == S_FALSE || fetched == 0 || names == nullptr) {
        ::CoTaskMemFree(names);
        return false;
    }
    name = names[0] ? names[0] : L"";
    // The name is copied first; then each returned string and the array itself are freed with the
    // COM allocator.
    for (ULONG i = 0; i < fetched; ++i)
        ::CoTaskMemFree(names[i]);
    ::CoTaskMemFree(names);
    return true;
}

CTaskScheduler::CTaskScheduler()
{
    CheckTaskResult(::CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler,
                                       reinterpret_cast<void**>(m_scheduler.put())));
}

std::optional<CTask> CTaskScheduler::GetTask(const std::wstring& name) const
{
    TRefPtr<IUnknown> unknown;
    HRESULT hr = m_scheduler->Activate(name.c_str(), IID_ITask, unknown.put());
    // A missing task is tested before CheckTaskResult, so it becomes an empty result instead of a
    // throw.
    if (hr == kTaskNotFound)
        return std::nullopt;
    CheckTaskResult(hr);
    // Activate was asked for IID_ITask, so the pointer is cast to ITask and its reference is
    // handed to the task.
    return CTask(TRefPtr<ITask>::Adopt(static_cast<ITask*>(unknown.detach())));
}

CTask CTaskScheduler::NewTask(const std::wstring& name) const
{
    TRefPtr<IUnknown> unknown;
    CheckTaskResult(m_scheduler->NewWorkItem(name.c_str(), CLSID_CTask, IID_ITask, unknown.put()));
    return CTask(TRefPtr<ITask>::Adopt(static_cast<ITask*>(unknown.detach())));
}

void CTaskScheduler::DeleteTask(const std::wstring& name) const
{
    CheckTaskResult(g_writes.deleteTask(m_scheduler.get(), name.c_str()));
}

CTaskScheduler::CTaskNameEnumerator CTaskScheduler::EnumerateNames() const
{
    TRefPtr<IEnumWorkItems> items;
    CheckTaskResult(m_scheduler->Enum(items.put()));
    return CTaskNameEnumerator(std::move(items));
}

std::vector<std::wstring> CTaskScheduler::TaskNames() const
{
    std::vector<std::wstring> names;
    CTaskNameEnumerator enumerator = EnumerateNames();
    std::wstring name;
    // Stops at the end of the list; a failing Next throws, and then no names are returned.
    while (enumerator.Next(name))
        names.push_back(name);
    return names;
}
