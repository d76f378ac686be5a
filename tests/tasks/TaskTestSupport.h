#pragma once
// What the task tests share: a program of their own (name, folder, settings
// brand) whose tasks are removed before and after each test, and a scoped
// replacement of the scheduler's writing calls.
#include "config/Installation.h"
#include "app/ProgramTasks.h"
#include "config/Settings.h"
#include "app/TaskScheduler.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>
#include <optional>
#include <string>

class ScopedTaskWrites {
public:
    explicit ScopedTaskWrites(const TaskSchedulerWrites& table) : m_previous(ReplaceTaskSchedulerWrites(table)) {}
    ~ScopedTaskWrites() { ReplaceTaskSchedulerWrites(m_previous); }
    ScopedTaskWrites(const ScopedTaskWrites&) = delete;
    ScopedTaskWrites& operator=(const ScopedTaskWrites&) = delete;

private:
    TaskSchedulerWrites m_previous;
};

// The failure the seams report: a code Wine's scheduler never returns.
inline constexpr HRESULT kInjectedFailure = HRESULT_FROM_WIN32(ERROR_DISK_FULL);

// A test program's own program: tasks named after `programName`, the
// installation description pointing at a scratch program folder, settings
// under a brand of its own.
class TaskTest : public ::testing::Test {
protected:
    explicit TaskTest(const std::wstring& programName)
        : folder(programName), savedInstallation(Installation())
    {
        Installation().ProgramName = programName;
        Installation().ProgramFolder = folder.Path();
        SetSettingsBrand(programName + L"Brand");
        context = CurrentProgramTaskContext(); // the real account
        context.userName = L"user1";
        CleanUp();
    }
    ~TaskTest() override
    {
        CleanUp();
        Installation() = savedInstallation;
    }

    void CleanUp()
    {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"SOFTWARE\\" + Installation().Brand).c_str());
        ::RegDeleteTreeW(HKEY_CURRENT_USER, (L"SOFTWARE\\" + Installation().Brand).c_str());
        CTaskScheduler scheduler;
        for (const std::wstring& file : scheduler.TaskNames())
            if (file.find(context.programName) != std::wstring::npos)
                scheduler.DeleteTask(file.substr(0, file.size() - 4));
    }

    // A task with just a program, saved.
    void MakeTask(const std::wstring& name)
    {
        CTaskScheduler scheduler;
        CTask task = scheduler.NewTask(name);
        task.SetApplicationName(L"C:\\windows\\notepad.exe");
        task.SetAccount(context.account);
        task.Save();
    }

    bool TaskExists(const std::wstring& name) { return CTaskScheduler().GetTask(name).has_value(); }

    ScratchDir folder;
    ProgramTaskContext context;
    CInstallation savedInstallation;
};
