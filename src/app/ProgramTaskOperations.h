#pragma once
// The scheduled-task work that one-shot commands and start-up do, as
// replaceable operations: the program plugs in the task scheduler's
// functions, tests plug in fakes. Each operation throws on failure; an
// unset one makes what needs it end as a failure.
#include <functional>
#include <string_view>

struct ProgramTaskOperations {
    std::function<void(bool enabled)> setStartupTask;           // install, uninstall
    std::function<void()> createSyncTask;                        // syncadd, start-up
    std::function<void(std::wstring_view pattern)> deleteProgramTasks; // clean, syncremove
    std::function<void()> deleteLegacyTask;                      // start-up
    std::function<void()> deleteSyncScheduledValues;             // syncremove
};
