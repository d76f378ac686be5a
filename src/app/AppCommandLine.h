#pragma once
// The command line of the GUI program: twelve options, no positional
// arguments, names without regard to case.
#include "app/CommandLine.h"
#include <optional>
#include <span>
#include <string>
#include <vector>

// Pages a start can open (StartPage and UM_SHOW_PAGE share the numbering).
enum StartPageNumber : int {
    kPageOverview = 0,
    kPageRegistryScan = 1,
    kPageRestore = 2,
    kPageSettings = 3,
    kPageUtilities = 5,
};
bool IsStartPageNumber(long long page);

// The longest start-up delay accepted: an hour.
constexpr int kMaxDelaySeconds = 3600;

// One-shot commands: each does its task and ends the run.
enum class OneShot { None, Clean, Install, Uninstall, Faq, SyncAdd, SyncRemove };

struct CStartOptions {
    OneShot oneShot = OneShot::None;
    int startPage = kPageOverview;        // page: 0 unless the value names a page exactly
    std::optional<int> delaySeconds;      // delay
    bool scan = false;                    // t
    bool updater = false;                 // s
    bool update = false;                  // update
    // The arguments as given, less every delay option: what a restart of the
    // same request passes on (the delay has been waited for by then).
    std::vector<std::wstring> passOn;
};

// Throws CCommandLineError with the text the program shows.
CStartOptions ParseStartOptions(std::span<const std::wstring> args);

// "scan", "restore", "settings", "utilities" (exact spelling); 0 for anything else.
int StartPageFromText(std::wstring_view text);
