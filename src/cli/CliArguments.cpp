/*
 * Turns the console program's arguments into one CliRequest. ParseCliArguments first lets
 * CCommandLine separate options from positional words under kRules. It then matches the leading
 * positional words against kCommands, checks the options and the number of remaining arguments
 * that entry allows, and finally fills the command-specific fields through the Read helpers. Every
 * rejection goes through Fail, which throws CCommandLineError with a message for the user, so no
 * request is returned half-filled. CliUsageText builds the help text and lists the categories by
 * their whitelist names.
 */
#include "cli/CliArguments.h"
#include "base/Text.h"
#include "cli/ScheduleCommand.h"
#include "exclusions/WhiteListItem.h"
#include <algorithm>
#include <initializer_list>

namespace {

// The options the parser knows. Category and text carry 1; the flags carry 0.
const CommandLineOption kOptions[] = {
    {L"help", 0}, {L"?", 0},    {L"version", 0}, {L"category", 1},
    {L"json", 0}, {L"dry-run", 0}, {L"latest", 0},  {L"text", 1}, {L"all", 0},
    {L"restart", 0}, {L"until-clean", 0}, {L"explain", 0},
};

// The rules of the program's own parser: the command and its arguments
// come first, then the options.
const CommandLineRules kRules{kOptions, 0, 3, true, false};

struct CommandInfo {
    const wchar_t* words; // the command, with its sub-command
    CliCommand command;
    // A value of -1 skips CheckArgumentCount. For those commands, the reading code in
    // ParseCliArguments checks the remaining arguments itself.
    int arguments;        // positional arguments after the words
    // Only these options may accompany the command. CheckOptions rejects any other option given.
    std::initializer_list<const wchar_t*> options;
};

// FindCommand takes the first entry whose words all match. No entry's words are a prefix of
// another's, so the order does not change the result. The schedule entry passes its sub-command on
// in request.words.
const CommandInfo kCommands[] = {
    {L"scan", CliCommand::Scan, 0, {L"category", L"json", L"explain"}},
    {L"explain", CliCommand::Explain, -1, {L"json"}},
    {L"repair", CliCommand::Repair, 0, {L"category", L"json", L"dry-run", L"until-clean"}},
    {L"backups", CliCommand::Backups, 0, {L"json"}},
    {L"restore", CliCommand::Restore, -1, {L"latest"}},
    {L"ignore list", CliCommand::IgnoreList, 0, {}},
    {L"ignore add", CliCommand::IgnoreAdd, 0, {L"category", L"text"}},
    {L"ignore remove", CliCommand::IgnoreRemove, -1, {L"text"}},
    {L"debuglog", CliCommand::DebugLog, 1, {}},
    {L"schedule", CliCommand::Schedule, -1, {L"json", L"all"}},
    {L"defrag analyze", CliCommand::DefragAnalyze, 0, {L"json"}},
    {L"defrag compact", CliCommand::DefragCompact, 0, {L"restart"}},
    {L"defrag history", CliCommand::DefragHistory, 0, {}},
    {L"defrag restore", CliCommand::DefragRestore, -1, {}},
    {L"startup list", CliCommand::StartupList, 0, {L"json"}},
    {L"startup disable", CliCommand::StartupDisable, 1, {}},
    {L"startup enable", CliCommand::StartupEnable, 1, {}},
    {L"update check", CliCommand::UpdateCheck, 0, {L"json"}},
    {L"update download", CliCommand::UpdateDownload, 0, {L"json"}},
    {L"update sync", CliCommand::UpdateSync, -1, {L"json"}},
};

[[noreturn]] void Fail(const std::wstring& message)
{
    // RunKelvaneCmd catches this error and turns it into exit code 2 with the message.
    throw CCommandLineError(message);
}

// Matches the command words at the start of the arguments; returns how many
// words it took, 0 when it does not match.
size_t MatchWords(const CommandInfo& info, const std::vector<std::wstring>& args)
{
    std::wstring_view words = info.words;
    size_t used = 0;
    // info.words is split at single spaces, and each word must equal the argument at the same
    // position, ignoring case. For example, "defrag history" against {"DEFRAG", "History", "x"}
    // returns 2.
    while (!words.empty()) {
        size_t space = words.find(L' ');
        std::wstring_view word = words.substr(0, space);
        if (used >= args.size() || !EqualsNoCase(args[used], word))
            return 0;
        ++used;
        words = space == std::wstring_view::npos ? std::wstring_view() : words.substr(space + 1);
    }
    return used;
}

const CommandInfo& FindCommand(const std::vector<std::wstring>& args, size_t& used)
{
    for (const CommandInfo& info : kCommands) {
        used = MatchWords(info, args);
        if (used > 0)
            return info;
    }
    // A known group word with a missing or wrong sub-command gets a message listing that group's
    // sub-commands.
    if (!args.empty() && EqualsNoCase(args[0], L"ignore"))
        Fail(args.size() == 1 ? L"The command ignore needs list, add or remove."
                              : L"Unknown ignore command: " + args[1] + L" (use list, add or remove).");
    if (!args.empty() && EqualsNoCase(args[0], L"defrag"))
        Fail(args.size() == 1 ? L"The command defrag needs analyze, compact, history or restore."
                              : L"Unknown defrag command: " + args[1] + L" (use analyze, compact, history or restore).");
    if (!args.empty() && EqualsNoCase(args[0], L"startup"))
        Fail(args.size() == 1 ? L"The command startup needs list, disable or enable."
                              : L"Unknown startup command: " + args[1] + L" (use list, disable or enable).");
    if (!args.empty() && EqualsNoCase(args[0], L"update"))
        Fail(args.size() == 1 ? L"The command update needs check, download or sync."
                              : L"Unknown update command: " + args[1] + L" (use check, download or sync).");
    // args is never empty here, because ParseCliArguments rejects an empty positional list first.
    Fail(L"Unknown command: " + args[0]);
}

void CheckOptions(const CCommandLine& line, const CommandInfo& info)
{
    for (const std::wstring& option : line.Options()) {
        // Each given option name is compared exactly with the entry's names.
        bool allowed = std::any_of(info.options.begin(), info.options.end(),
                                   [&](const wchar_t* name) { return option == name; });
        if (!allowed)
            Fail(L"The option --" + option + L" does not apply to the command " + info.words + L".");
    }
}

void CheckArgumentCount(const CommandInfo& info, size_t count)
{
    // Only debuglog and the two startup commands expect a fixed positive count, each exactly 1. A
    // shortfall therefore asks for either a log path or an entry ID; for example, "startup
    // disable" alone asks for the ID.
    if (info.arguments >= 0 && count != static_cast<size_t>(info.arguments)) {
        if (count < static_cast<size_t>(info.arguments))
            Fail(std::wstring(L"The command ") + info.words +
                 (info.command == CliCommand::DebugLog ? L" needs the path of a debugging-log file."
                                                       : L" needs the ID of an entry (see KelvaneCmd startup list)."));
        Fail(std::wstring(L"Too many arguments for the command ") + info.words + L".");
    }
}

std::wstring SingleValue(const CCommandLine& line, const wchar_t* option)
{
    const auto& values = line.Values(option);
    // Repeating the option, even with the same value, is an error. A missing option yields an
    // empty string.
    if (values.size() > 1)
        Fail(std::wstring(L"The option --") + option + L" may be given only once here.");
    return values.empty() ? std::wstring() : values.front();
}

void ReadRestore(const CCommandLine& line, const std::vector<std::wstring>& rest, CliRequest& request)
{
    request.latest = line.Has(L"latest");
    if (rest.size() > 1)
        Fail(L"The command restore takes one backup name.");
    // Exactly one of a name and --latest is required. Both at once (true == true) and neither
    // (false == false) are rejected.
    if (request.latest == !rest.empty())
        Fail(L"The command restore needs either a backup name or --latest.");
    if (!rest.empty())
        request.name = rest.front();
}

// The text as an argument, or with --text when it begins like an option.
void ReadIgnoreRemove(const CCommandLine& line, const std::vector<std::wstring>& rest, CliRequest& request)
{
    // Positional arguments and --text values are counted together, so exactly one text is accepted
    // from either source.
    if (rest.size() + line.Values(L"text").size() != 1)
        Fail(L"The command ignore remove needs the text of one entry (as an argument or with --text).");
    request.name = rest.empty() ? line.Values(L"text").front() : rest.front();
}

// The number of a replaced hive, as "defrag history" lists it.
void ReadDefragRestore(const std::vector<std::wstring>& rest, CliRequest& request)
{
    // Only 1 to 9 decimal digits are accepted. The largest, 999999999, fits in int, so stoi cannot
    // overflow or throw.
    if (rest.size() != 1 || rest.front().empty() || rest.front().size() > 9 ||
        rest.front().find_first_not_of(L"0123456789") != std::wstring::npos)
        Fail(L"The command defrag restore needs the number of one replaced hive (see defrag history).");
    request.hiveId = std::stoi(rest.front());
}

void ReadIgnoreAdd(const CCommandLine& line, CliRequest& request)
{
    if (!line.Has(L"category") || !line.Has(L"text"))
        Fail(L"The command ignore add needs --category C and --text T.");
    // The values are trimmed before use. An unknown category fails inside ParseCategory.
    request.category = ParseCategory(Trim(SingleValue(line, L"category")));
    request.text = Trim(SingleValue(line, L"text"));
    // A text made only of white space is empty after trimming and is rejected.
    if (request.text.empty())
        Fail(L"The text to ignore must not be empty.");
    // The list file holds one entry per line.
    if (std::any_of(request.text.begin(), request.text.end(), [](wchar_t c) { return c < 0x20; }))
        Fail(L"The text to ignore must not contain line breaks or other control characters.");
}

} // namespace

int ParseCategory(std::wstring_view text)
{
    // One or two digits are read as an id, so "07" gives 7. A number at or beyond
    // kProblemCategoryCount falls through to the name lookup, which fails unless some category has
    // that name.
    if (!text.empty() && text.size() <= 2 && std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
        int id = std::stoi(std::wstring(text));
        if (id < kProblemCategoryCount)
            return id;
    }
    // A negative result means no category has this name.
    int named = FindWhiteListCategory(text);
    if (named >= 0)
        return named;
    Fail(L"Unknown category: \"" + std::wstring(text) +
         L"\". Use an id 0-14 or a name such as AppPaths (see --help).");
}

ScanSelection ParseCategoryList(std::wstring_view list)
{
    // Starts with every category off. Only the listed items are turned on.
    ScanSelection selection{};
    while (true) {
        size_t comma = list.find(L',');
        // Each comma-separated item is trimmed, so "4, Fonts" yields "4" and "Fonts". An empty
        // item, as in "4," or ",,", fails, and the message quotes the part of the list that
        // remains at that point.
        std::wstring item = Trim(list.substr(0, comma));
        if (item.empty())
            Fail(L"The category list has an empty entry: \"" + std::wstring(list) + L"\".");
        // "all" turns every category on and can be mixed with other items. Later items never turn
        // any category off.
        if (EqualsNoCase(item, L"all"))
            selection.fill(true);
        else
            selection[ParseCategory(item)] = true;
        if (comma == std::wstring_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return selection;
}

ScanSelection DefaultScanSelection()
{
    ScanSelection selection;
    selection.fill(true);
    // The catch-all file/path category is the only one left off by default.
    selection[REGPROBLEM_FILE_PATH] = false;
    return selection;
}

CliRequest ParseCliArguments(std::span<const std::wstring> args)
{
    // The arguments pass through JoinScheduleWhenWords before the parser sees them.
    CCommandLine line(kRules, JoinScheduleWhenWords(args));
    CliRequest request;
    // Help wins over everything else. It is returned before the command or its options are
    // checked, so "scan --dry-run --help" prints the help.
    if (line.Has(L"help") || line.Has(L"?")) {
        request.command = CliCommand::Help;
        return request;
    }
    const std::vector<std::wstring>& positional = line.Arguments();
    // --version counts only without a command. With one, "scan --version" goes on, and
    // CheckOptions rejects the option because no command lists it.
    if (line.Has(L"version") && positional.empty()) {
        request.command = CliCommand::Version;
        return request;
    }
    if (positional.empty())
        Fail(L"No command given.");

    size_t used = 0;
    const CommandInfo& info = FindCommand(positional, used);
    request.command = info.command;
    CheckOptions(line, info);
    // The arguments left after the command words.
    std::vector<std::wstring> rest(positional.begin() + static_cast<std::ptrdiff_t>(used), positional.end());
    CheckArgumentCount(info, rest.size());

    // These flags are read for every command. CheckOptions has already rejected any the command
    // does not list, so each can be true only where it applies.
    request.json = line.Has(L"json");
    request.dryRun = line.Has(L"dry-run");
    request.untilClean = line.Has(L"until-clean");
    request.explain = line.Has(L"explain");
    request.restart = line.Has(L"restart");
    request.categories = DefaultScanSelection();
    // Only scan and repair replace the default selection. Several --category options are combined,
    // so "--category 1 --category 4,5" selects 1, 4 and 5. ignore add reads its --category in
    // ReadIgnoreAdd instead.
    if (line.Has(L"category") && (info.command == CliCommand::Scan || info.command == CliCommand::Repair)) {
        request.categories = {};
        for (const std::wstring& list : line.Values(L"category")) {
            ScanSelection part = ParseCategoryList(list);
            for (int c = 0; c < kProblemCategoryCount; ++c)
                request.categories[c] = request.categories[c] || part[c];
        }
    }
    switch (info.command) {
    case CliCommand::Restore:
        ReadRestore(line, rest, request);
        break;
    case CliCommand::IgnoreAdd:
        ReadIgnoreAdd(line, request);
        break;
    case CliCommand::IgnoreRemove:
        ReadIgnoreRemove(line, rest, request);
        break;
    case CliCommand::DebugLog:
    case CliCommand::StartupDisable:
    case CliCommand::StartupEnable:
        // rest holds exactly one argument here, because CheckArgumentCount demanded it.
        request.name = rest.front();
        break;
    case CliCommand::Schedule:
        request.all = line.Has(L"all");
        request.words = rest;
        break;
    case CliCommand::DefragRestore:
        ReadDefragRestore(rest, request);
        break;
    case CliCommand::UpdateSync:
        // Accepts no word (meaning both) or one of whitelist and tips, ignoring case.
        if (rest.size() > 1 || (rest.size() == 1 && !EqualsNoCase(rest[0], L"whitelist") && !EqualsNoCase(rest[0], L"tips")))
            Fail(L"The command update sync takes whitelist, tips or nothing (both).");
        request.words = rest;
        break;
    case CliCommand::Explain:
        if (rest.empty() || rest.size() > 2)
            Fail(L"The command explain needs a registry key, and may name one of its values.");
        request.name = rest[0];
        // hasValue tells "explain KEY" apart from "explain KEY \"\"", whose empty text names the
        // default value.
        request.hasValue = rest.size() == 2;
        request.text = request.hasValue ? rest[1] : std::wstring();
        break;
    default:
        break;
    }
    return request;
}

std::wstring CliUsageText()
{
    std::wstring text =
        L"Usage: KelvaneCmd COMMAND [OPTIONS]\n"
        L"\n"
        L"Commands:\n"
        L"  scan [--category LIST] [--json | --explain]\n"
        L"      Scans the registry and prints every problem found; --explain prints under\n"
        L"      each the facts it was judged on (--json always carries them).\n"
        L"  explain KEY [VALUE] [--json]\n"
        L"      Judges one registry entry now, as the scan would, and prints the verdict\n"
        L"      and its facts (exit 0 sound, 1 problem, 3 failure). \"\" names the default value.\n"
        L"  repair [--category LIST] [--json] [--dry-run] [--until-clean]\n"
        L"      Scans, then repairs every problem found. Everything removed is written\n"
        L"      to a backup first. --dry-run prints what would be removed and changes nothing.\n"
        L"      Then rescans what the repair changed and prints the follow-up problems it\n"
        L"      left; --until-clean repairs those too, pass after pass (at most 5).\n"
        L"  backups [--json]\n"
        L"      Lists the backups, newest first.\n"
        L"  restore NAME | restore --latest\n"
        L"      Restores a backup, after every newer one.\n"
        L"  ignore list\n"
        L"  ignore add --category C --text T\n"
        L"  ignore remove T\n"
        L"      Shows or edits the ignore list: a problem whose key, value and data\n"
        L"      (\"key\\value|data\") contain an entry's text is never reported again.\n"
        L"  debuglog FILE\n"
        L"      Prints a debugging-log file as an indented tree.\n"
        L"  schedule list [--json]\n"
        L"  schedule add WHEN\n"
        L"  schedule remove N | schedule remove --all\n"
        L"  schedule startup on|off\n"
        L"      Shows the program's scheduled tasks; adds a scheduled scan (WHEN below),\n"
        L"      removes schedule N of it or all of it; turns the run at log-on on or off.\n"
        L"  defrag analyze [--json]\n"
        L"      Measures what compacting the registry hives would save (exit 1 when it is\n"
        L"      worth doing, 0 when not). Nothing is changed.\n"
        L"  defrag compact [--restart]\n"
        L"      Compacts the hives; the system swaps the copies in at the next restart,\n"
        L"      keeping each previous file in the OldHives folder. --restart restarts\n"
        L"      the machine at once when a hive was replaced.\n"
        L"  defrag history\n"
        L"      Lists the replaced hives with their numbers.\n"
        L"  defrag restore ID\n"
        L"      Puts a replaced hive's previous file back at the next restart.\n"
        L"  startup list [--json]\n"
        L"  startup disable ID\n"
        L"  startup enable ID\n"
        L"      Lists the programs Windows starts at logon, or disables or enables one.\n"
        L"      ID is SOURCE:NAME as the list shows it (\"#2\" marks a second entry of one\n"
        L"      name); SOURCE is HKCU-Run, HKCU-RunOnce, HKLM-Run, HKLM-RunOnce,\n"
        L"      HKLM32-Run, HKLM32-RunOnce, Startup, CommonStartup or Other. A disabled\n"
        L"      entry is kept as a record of the system configuration tool.\n"
        L"  update check [--json]\n"
        L"  update download [--json]\n"
        L"  update sync [whitelist|tips] [--json]\n"
        L"      Asks the update service for a newer version (exit 1 when there is one),\n"
        L"      downloads it as SetUp.exe beside the program, or brings the whitelist\n"
        L"      data file and the tip files up to date (both when none is named).\n"
        L"  brand pack FOLDER FILE | brand list FILE | brand unpack FILE FOLDER\n"
        L"      Builds, lists or unpacks a brand packet file (OEMData.pkt).\n"
        L"  --help, --version\n"
        L"\n"
        L"LIST is a comma-separated list of category ids or names, or \"all\". Without\n"
        L"--category every category but 7 is scanned. Categories:\n";
    for (int c = 0; c < kProblemCategoryCount; ++c)
        text += FormatText(L"  %2d  %ls\n", c, WhiteListCategoryName(c));
    text +=
        L"\n"
        L"WHEN: once YYYY-MM-DD HH:MM | daily HH:MM [every N] |\n"
        L"weekly mon,thu HH:MM [every N] | monthly 1,15 HH:MM | logon\n"
        L"\n"
        L"Options begin with /, - or --; their names are not case-sensitive.\n"
        L"\n"
        L"Exit codes: 0 success and no problem found; 1 problems found (scan) or some\n"
        L"repairs failed or follow-up problems remain (repair); 2 usage error; 3 any\n"
        L"other failure.\n";
    return text;
}
