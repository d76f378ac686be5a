#pragma once
// The console program's commands. Each returns the program's exit code and
// expects the engine to be started (CEngineSession).
#include "cli/CliArguments.h"
#include "cli/CliOutput.h"

enum CliExitCode : int {
    kExitSuccess = 0,  // success; no problem found
    kExitProblems = 1, // problems found (scan), some repairs failed (repair)
    kExitUsage = 2,    // usage error, message on standard error
    kExitFailure = 3,  // any other failure, message on standard error
};

struct CliIo {
    IOutput& out;
    IOutput& err;
};

int RunScanCommand(const CliRequest& request, CliIo& io);
int RunRepairCommand(const CliRequest& request, CliIo& io);
int RunBackupsCommand(const CliRequest& request, CliIo& io);
int RunRestoreCommand(const CliRequest& request, CliIo& io);
int RunIgnoreCommand(const CliRequest& request, CliIo& io);
int RunDebugLogCommand(const CliRequest& request, CliIo& io);
int RunScheduleCommand(const CliRequest& request, CliIo& io);
// defrag analyze, compact, history and restore.
int RunDefragCommand(const CliRequest& request, CliIo& io);
int RunStartupCommand(const CliRequest& request, CliIo& io);
// update check|download|sync: binds SanquorLight.dll beside the program.
int RunUpdateCommand(const CliRequest& request, CliIo& io);
// explain KEY [VALUE]: judges one entry now (0 sound, 1 problem).
int RunExplainCommand(const CliRequest& request, CliIo& io);
// brand pack|list|unpack: the arguments after "brand"; needs no engine.
int RunBrandCommand(std::span<const std::wstring> args, CliIo& io);

// The whole program after the process set-up: reads the arguments, starts
// the engine (installationFile: see CEngineSession::StartFoundation), runs
// the command and maps every failure to its exit code and message.
int RunKelvaneCmd(std::span<const std::wstring> args, CliIo& io, const std::wstring& installationFile = {});
