#include "cli/CliArguments.h"
#include "base/Text.h"
#include "exclusions/WhiteListItem.h"
#include <algorithm>
#include <initializer_list>

namespace {

const CommandLineOption kOptions[] = {
    {L"help", 0}, {L"?", 0},    {L"version", 0}, {L"category", 1},
    {L"json", 0}, {L"dry-run", 0}, {L"latest", 0},  {L"text", 1},
};

// The rules of the program's own parser: the command and its arguments
// come first, then the options.
const CommandLineRules kRules{kOptions, 0, 3, true, false};

struct CommandInfo {
    const wchar_t* words; // the command, with its sub-command
    CliCommand command;
    int arguments;        // positional arguments after the words
    std::initializer_list<const wchar_t*> options;
};

const CommandInfo kCommands[] = {
    {L"scan", CliCommand::Scan, 0, {L"category", L"json"}},
    {L"repair", CliCommand::Repair, 0, {L"category", L"json", L"dry-run"}},
    {L"backups", CliCommand::Backups, 0, {L"json"}},
    {L"restore", CliCommand::Restore, -1, {L"latest"}},
    {L"ignore list", CliCommand::IgnoreList, 0, {}},
    {L"ignore add", CliCommand::IgnoreAdd, 0, {L"category", L"text"}},
    {L"ignore remove", CliCommand::IgnoreRemove, -1, {L"text"}},
    {L"debuglog", CliCommand::DebugLog, 1, {}},
};

[[noreturn]] void Fail(const std::wstring& message)
{
    throw CCommandLineError(message);
}

// Matches the command words at the start of the arguments; returns how many
// words it took, 0 when it does not match.
size_t MatchWords(const CommandInfo& info, const std::vector<std::wstring>& args)
{
    std::wstring_view words = info.words;
    size_t used = 0;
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
    if (!args.empty() && EqualsNoCase(args[0], L"ignore"))
        Fail(args.size() == 1 ? L"The command ignore needs list, add or remove."
                              : L"Unknown ignore command: " + args[1] + L" (use list, add or remove).");
    Fail(L"Unknown command: " + args[0]);
}

void CheckOptions(const CCommandLine& line, const CommandInfo& info)
{
    for (const std::wstring& option : line.Options()) {
        bool allowed = std::any_of(info.options.begin(), info.options.end(),
                                   [&](const wchar_t* name) { return option == name; });
        if (!allowed)
            Fail(L"The option --" + option + L" does not apply to the command " + info.words + L".");
    }
}

void CheckArgumentCount(const CommandInfo& info, size_t count)
{
    if (info.arguments >= 0 && count != static_cast<size_t>(info.arguments)) {
        if (count < static_cast<size_t>(info.arguments))
            Fail(std::wstring(L"The command ") + info.words + L" needs the path of a debugging-log file.");
        Fail(std::wstring(L"Too many arguments for the command ") + info.words + L".");
    }
}

std::wstring SingleValue(const CCommandLine& line, const wchar_t* option)
{
    const auto& values = line.Values(option);
    if (values.size() > 1)
        Fail(std::wstring(L"The option --") + option + L" may be given only once here.");
    return values.empty() ? std::wstring() : values.front();
}

void ReadRestore(const CCommandLine& line, const std::vector<std::wstring>& rest, CliRequest& request)
{
    request.latest = line.Has(L"latest");
    if (rest.size() > 1)
        Fail(L"The command restore takes one backup name.");
    if (request.latest == !rest.empty())
        Fail(L"The command restore needs either a backup name or --latest.");
    if (!rest.empty())
        request.name = rest.front();
}

// The text as an argument, or with --text when it begins like an option.
void ReadIgnoreRemove(const CCommandLine& line, const std::vector<std::wstring>& rest, CliRequest& request)
{
    if (rest.size() + line.Values(L"text").size() != 1)
        Fail(L"The command ignore remove needs the text of one entry (as an argument or with --text).");
    request.name = rest.empty() ? line.Values(L"text").front() : rest.front();
}

void ReadIgnoreAdd(const CCommandLine& line, CliRequest& request)
{
    if (!line.Has(L"category") || !line.Has(L"text"))
        Fail(L"The command ignore add needs --category C and --text T.");
    request.category = ParseCategory(Trim(SingleValue(line, L"category")));
    request.text = Trim(SingleValue(line, L"text"));
    if (request.text.empty())
        Fail(L"The text to ignore must not be empty.");
    // The list file holds one entry per line.
    if (std::any_of(request.text.begin(), request.text.end(), [](wchar_t c) { return c < 0x20; }))
        Fail(L"The text to ignore must not contain line breaks or other control characters.");
}

} // namespace

int ParseCategory(std::wstring_view text)
{
    if (!text.empty() && text.size() <= 2 && std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
        int id = std::stoi(std::wstring(text));
        if (id < kProblemCategoryCount)
            return id;
    }
    int named = FindWhiteListCategory(text);
    if (named >= 0)
        return named;
    Fail(L"Unknown category: \"" + std::wstring(text) +
         L"\". Use an id 0-14 or a name such as AppPaths (see --help).");
}

ScanSelection ParseCategoryList(std::wstring_view list)
{
    ScanSelection selection{};
    while (true) {
        size_t comma = list.find(L',');
        std::wstring item = Trim(list.substr(0, comma));
        if (item.empty())
            Fail(L"The category list has an empty entry: \"" + std::wstring(list) + L"\".");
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
    selection[REGPROBLEM_FILE_PATH] = false;
    return selection;
}

CliRequest ParseCliArguments(std::span<const std::wstring> args)
{
    CCommandLine line(kRules, args);
    CliRequest request;
    if (line.Has(L"help") || line.Has(L"?")) {
        request.command = CliCommand::Help;
        return request;
    }
    const std::vector<std::wstring>& positional = line.Arguments();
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
    std::vector<std::wstring> rest(positional.begin() + static_cast<std::ptrdiff_t>(used), positional.end());
    CheckArgumentCount(info, rest.size());

    request.json = line.Has(L"json");
    request.dryRun = line.Has(L"dry-run");
    request.categories = DefaultScanSelection();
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
        request.name = rest.front();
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
        L"  scan [--category LIST] [--json]\n"
        L"      Scans the registry and prints every problem found.\n"
        L"  repair [--category LIST] [--json] [--dry-run]\n"
        L"      Scans, then repairs every problem found. Everything removed is written\n"
        L"      to a backup first. --dry-run prints what would be removed and changes nothing.\n"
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
        L"Options begin with /, - or --; their names are not case-sensitive.\n"
        L"\n"
        L"Exit codes: 0 success and no problem found; 1 problems found (scan) or some\n"
        L"repairs failed (repair); 2 usage error; 3 any other failure.\n";
    return text;
}
