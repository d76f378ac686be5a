#pragma once
// The console program's commands and options, read into one request.
#include "app/CommandLine.h"
#include "scan/NewRegScan.h"
#include <span>
#include <string>
#include <vector>

enum class CliCommand {
    Help, Version, Scan, Repair, Backups, Restore, IgnoreList, IgnoreAdd, IgnoreRemove, DebugLog,
    DefragAnalyze, DefragCompact, DefragHistory, DefragRestore, Schedule,
    StartupList, StartupDisable, StartupEnable, Explain,
    UpdateCheck, UpdateDownload, UpdateSync,
};

struct CliRequest {
    CliCommand command = CliCommand::Help;
    ScanSelection categories{}; // scan, repair
    bool json = false;
    bool dryRun = false;        // repair
    bool untilClean = false;    // repair: repair the follow-up problems too
    bool explain = false;       // scan: the evidence under each problem
    bool hasValue = false;      // explain KEY VALUE (name = KEY, text = VALUE)
    bool latest = false;        // restore
    std::wstring name;          // restore NAME, debuglog FILE, ignore remove TEXT, startup ID
    int category = -1;          // ignore add
    std::wstring text;          // ignore add
    bool all = false;           // schedule remove --all
    std::vector<std::wstring> words; // schedule: the sub-command and its arguments
    bool restart = false;       // defrag compact
    int hiveId = -1;            // defrag restore
};

// Throws CCommandLineError with a message for the user.
CliRequest ParseCliArguments(std::span<const std::wstring> args);

// "4,Fonts,appPaths" or "all": ids 0-14 and the whitelist's category names,
// without regard to case. Throws CCommandLineError.
ScanSelection ParseCategoryList(std::wstring_view list);
// One category (ignore add): an id or a name.
int ParseCategory(std::wstring_view text);
// What the overview's scan button scans: every category but the catch-all
// file/path references (7).
ScanSelection DefaultScanSelection();

std::wstring CliUsageText();
