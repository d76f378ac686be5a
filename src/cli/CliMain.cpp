/*
 * Runs the console program from its arguments to an exit code. "brand" commands go straight to
 * RunBrandCommand without parsing or the engine. Help and version are answered without starting
 * the engine. Every other command runs only after CEngineSession has started its foundation and
 * then its services, with Dispatch choosing the Run function.
 */
#include "app/EngineStartup.h"
#include "cli/CliCommands.h"
#include "base/Text.h"
#include "base/LoggingExceptions.h"
#include "ProductVersion.h"

namespace {

int Dispatch(const CliRequest& request, CliIo& io)
{
    // Grouped commands share one Run function, which reads request.command itself. Help and
    // Version are handled before Dispatch, so they would fall to the default, exit 2.
    switch (request.command) {
    case CliCommand::Scan:
        return RunScanCommand(request, io);
    case CliCommand::Repair:
        return RunRepairCommand(request, io);
    case CliCommand::Backups:
        return RunBackupsCommand(request, io);
    case CliCommand::Restore:
        return RunRestoreCommand(request, io);
    case CliCommand::IgnoreList:
    case CliCommand::IgnoreAdd:
    case CliCommand::IgnoreRemove:
        return RunIgnoreCommand(request, io);
    case CliCommand::DebugLog:
        return RunDebugLogCommand(request, io);
    case CliCommand::Schedule:
        return RunScheduleCommand(request, io);
    case CliCommand::DefragAnalyze:
    case CliCommand::DefragCompact:
    case CliCommand::DefragHistory:
    case CliCommand::DefragRestore:
        return RunDefragCommand(request, io);
    case CliCommand::StartupList:
    case CliCommand::StartupDisable:
    case CliCommand::StartupEnable:
        return RunStartupCommand(request, io);
    case CliCommand::UpdateCheck:
    case CliCommand::UpdateDownload:
    case CliCommand::UpdateSync:
        return RunUpdateCommand(request, io);
    case CliCommand::Explain:
        return RunExplainCommand(request, io);
    default:
        return kExitUsage;
    }
}

} // namespace

int RunKelvaneCmd(std::span<const std::wstring> args, CliIo& io, const std::wstring& installationFile)
{
    // Brand arguments are not in the kCommands table, so the check must come before parsing. The
    // word "brand" is matched in any case.
    if (!args.empty() && EqualsNoCase(args[0], L"brand"))
        return RunBrandCommand(args.subspan(1), io);
    CliRequest request;
    try {
        request = ParseCliArguments(args);
    } catch (const CCommandLineError& e) {
        io.err.Line(e.Message());
        io.err.Line(L"Run KelvaneCmd --help for the commands and options.");
        return kExitUsage;
    }
    if (request.command == CliCommand::Help) {
        io.out.Write(CliUsageText());
        return kExitSuccess;
    }
    if (request.command == CliCommand::Version) {
        io.out.Line(std::wstring(L"KelvaneCmd ") + KV_VERSION_TEXT);
        return kExitSuccess;
    }

    // Warnings from starting the engine are printed but do not stop the command. Any exception
    // during start-up or the command becomes exit 3, and catch (...) keeps every exception inside
    // this function.
    CEngineSession engine;
    try {
        engine.StartFoundation(installationFile);
        engine.StartServices();
        for (const std::wstring& warning : engine.Warnings())
            io.err.Line(L"Warning: " + warning);
        return Dispatch(request, io);
    } catch (const CException& e) {
        io.err.Line(ExceptionText(e));
    } catch (...) {
        io.err.Line(L"Unexpected failure: " + CurrentExceptionText());
    }
    return kExitFailure;
}
