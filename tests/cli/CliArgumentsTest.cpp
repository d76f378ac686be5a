/*
 * Unit tests of the command-line parser. Each test hands ParseCliArguments a word list and checks
 * either the CliRequest fields it fills or the message of the CCommandLineError it throws. The
 * helpers at the top wrap those two outcomes, and Only builds an expected category selection, so
 * each expectation fits on one line. The tests show several parsing rules. Command words,
 * subcommands and option names match without regard to case. Options take a --, a single - or a /
 * prefix. Category lists accept ids, names and All.
 */
#include "cli/CliArguments.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// Takes the vector by value so that a braced list of string literals converts at the call site.
CliRequest Parse(std::vector<std::wstring> args)
{
    return ParseCliArguments(args);
}

// Turns a parse into one comparable string. A rejection gives the error's message. When nothing is
// thrown it gives the marker "(accepted)", which matches none of the expected message starts
// below.
std::wstring ErrorOf(std::vector<std::wstring> args)
{
    try {
        ParseCliArguments(args);
    } catch (const CCommandLineError& e) {
        return e.Message();
    }
    return L"(accepted)";
}

// Builds a selection with exactly the given ids set. ScanSelection is indexed by category id, and
// the empty braces set every other entry to false.
ScanSelection Only(std::initializer_list<int> ids)
{
    ScanSelection s{};
    for (int id : ids)
        s[id] = true;
    return s;
}

TEST(CliArguments, ReadsEachCommand)
{
    // A bare scan takes the default selection, and that selection leaves category 7 out.
    CliRequest scan = Parse({L"scan"});
    EXPECT_EQ(scan.command, CliCommand::Scan);
    EXPECT_FALSE(scan.json);
    EXPECT_EQ(scan.categories, DefaultScanSelection());
    EXPECT_FALSE(scan.categories[7]);

    // Case does not matter for the command or the options, and an explicit --category replaces the
    // default selection rather than adding to it: only 4 is set.
    CliRequest repair = Parse({L"REPAIR", L"/JSON", L"--Dry-Run", L"-category", L"4"});
    EXPECT_EQ(repair.command, CliCommand::Repair);
    EXPECT_TRUE(repair.json);
    EXPECT_TRUE(repair.dryRun);
    EXPECT_EQ(repair.categories, Only({4}));
    EXPECT_FALSE(repair.untilClean);
    EXPECT_TRUE(Parse({L"repair", L"/Until-Clean"}).untilClean);

    EXPECT_EQ(Parse({L"backups", L"--json"}).command, CliCommand::Backups);
    // A restore operand is kept word for word as the backup name.
    CliRequest named = Parse({L"restore", L"Backup_March_05_13_14_07_09"});
    EXPECT_EQ(named.command, CliCommand::Restore);
    EXPECT_EQ(named.name, L"Backup_March_05_13_14_07_09");
    EXPECT_TRUE(Parse({L"restore", L"--latest"}).latest);

    EXPECT_EQ(Parse({L"ignore", L"list"}).command, CliCommand::IgnoreList);
    // The category may be given by name, here AppPaths for id 4. The text loses its surrounding
    // spaces but keeps its case.
    CliRequest add = Parse({L"ignore", L"add", L"--category", L"AppPaths", L"--text", L"  Gone.EXE "});
    EXPECT_EQ(add.command, CliCommand::IgnoreAdd);
    EXPECT_EQ(add.category, 4);
    EXPECT_EQ(add.text, L"Gone.EXE");
    EXPECT_EQ(Parse({L"ignore", L"remove", L"gone.exe"}).name, L"gone.exe");
    // After --text the next word is taken as the entry even though it starts with a dash.
    // Elsewhere such a word is read as an option, as the defrag restore -3 case below shows.
    EXPECT_EQ(Parse({L"ignore", L"remove", L"--text", L"-odd"}).name, L"-odd");
    EXPECT_EQ(Parse({L"debuglog", L"C:\\x.log"}).name, L"C:\\x.log");
    EXPECT_TRUE(Parse({L"defrag", L"analyze", L"--json"}).json);
    // Both the command and the subcommand match without regard to case, and /restart sets the
    // restart flag.
    CliRequest compact = Parse({L"Defrag", L"COMPACT", L"/restart"});
    EXPECT_EQ(compact.command, CliCommand::DefragCompact);
    EXPECT_TRUE(compact.restart);
    EXPECT_EQ(Parse({L"defrag", L"history"}).command, CliCommand::DefragHistory);
    // The operand of defrag restore is parsed into the numeric hiveId field.
    EXPECT_EQ(Parse({L"defrag", L"restore", L"12"}).hiveId, 12);

    CliRequest list = Parse({L"Startup", L"LIST", L"--json"});
    EXPECT_EQ(list.command, CliCommand::StartupList);
    EXPECT_TRUE(list.json);
    // A startup ID with spaces, a colon and # stays one operand.
    CliRequest disable = Parse({L"startup", L"disable", L"HKLM32-Run:Tray Helper#2"});
    EXPECT_EQ(disable.command, CliCommand::StartupDisable);
    EXPECT_EQ(disable.name, L"HKLM32-Run:Tray Helper#2");
    EXPECT_EQ(Parse({L"startup", L"enable", L"Startup:a.lnk"}).command, CliCommand::StartupEnable);

    EXPECT_EQ(Parse({L"--help"}).command, CliCommand::Help);
    // A help flag given after a command still turns the request into Help.
    EXPECT_EQ(Parse({L"scan", L"/?"}).command, CliCommand::Help);
    EXPECT_EQ(Parse({L"--version"}).command, CliCommand::Version);
}

TEST(CliArguments, CategoryListsTakeIdsNamesAndAll)
{
    EXPECT_EQ(ParseCategoryList(L"4"), Only({4}));
    // Entries are split on commas, spaces around them are ignored, and names match without regard
    // to case. The three names select 2, 3 and 6 between them, alongside the ids 0 and 14.
    EXPECT_EQ(ParseCategoryList(L"0, 14 ,fonts,SHAREDDLLS,Statups"), Only({0, 14, 2, 3, 6}));
    ScanSelection all;
    all.fill(true);
    // All sets every entry, which matches an array filled with true.
    EXPECT_EQ(ParseCategoryList(L"All"), all);
    // Repeated options add up.
    EXPECT_EQ(Parse({L"scan", L"--category", L"1", L"--category", L"uninstall,2"}).categories, Only({1, 2}));
}

TEST(CliArguments, RejectsWhatItCannotRun)
{
    // Each case pairs an argument list with the start of the expected message. Only the start is
    // compared, so a message may add more detail after it.
    struct Case {
        std::vector<std::wstring> args;
        std::wstring messageStart;
    };
    // Out-of-range ids (15 and -1), an empty list entry and an unknown name are all rejected.
    // ignore add refuses All because it needs exactly one category. defrag restore reads -3 as an
    // unknown option rather than as a number.
    const Case cases[] = {
        {{}, L"No command given."},
        {{L"clean"}, L"Unknown command: clean"},
        {{L"scan", L"--bogus"}, L"Unrecognized parameter: --bogus"},
        {{L"scan", L"--category"}, L"Expected 1 more parameters after: --category"},
        {{L"scan", L"--json", L"extra"}, L"Argument incorrectly appears after flags: extra"},
        {{L"scan", L"now"}, L"Too many arguments for the command scan."},
        {{L"scan", L"--category", L"15"}, L"Unknown category: \"15\""},
        {{L"scan", L"--category", L"-1"}, L"Unknown category: \"-1\""},
        {{L"scan", L"--category", L"4,,5"}, L"The category list has an empty entry"},
        {{L"scan", L"--category", L"Nonsense"}, L"Unknown category: \"Nonsense\""},
        {{L"scan", L"--dry-run"}, L"The option --dry-run does not apply to the command scan."},
        {{L"scan", L"--until-clean"}, L"The option --until-clean does not apply to the command scan."},
        {{L"backups", L"--category", L"1"}, L"The option --category does not apply to the command backups."},
        {{L"restore"}, L"The command restore needs either a backup name or --latest."},
        {{L"restore", L"x", L"--latest"}, L"The command restore needs either a backup name or --latest."},
        {{L"ignore"}, L"The command ignore needs list, add or remove."},
        {{L"ignore", L"drop"}, L"Unknown ignore command: drop"},
        {{L"ignore", L"add", L"--text", L"x"}, L"The command ignore add needs --category C and --text T."},
        {{L"ignore", L"add", L"--category", L"all", L"--text", L"x"}, L"Unknown category: \"all\""},
        {{L"ignore", L"add", L"--category", L"4", L"--text", L"  "}, L"The text to ignore must not be empty."},
        {{L"ignore", L"add", L"--category", L"4", L"--text", L"a\r\n3"}, L"The text to ignore must not contain"},
        {{L"ignore", L"remove"}, L"The command ignore remove needs the text of one entry"},
        {{L"debuglog"}, L"The command debuglog needs the path of a debugging-log file."},
        {{L"defrag"}, L"The command defrag needs analyze, compact, history or restore."},
        {{L"defrag", L"shrink"}, L"Unknown defrag command: shrink"},
        {{L"defrag", L"analyze", L"--restart"}, L"The option --restart does not apply to the command defrag analyze."},
        {{L"defrag", L"restore"}, L"The command defrag restore needs the number of one replaced hive"},
        {{L"defrag", L"restore", L"-3"}, L"Unrecognized parameter: -3"},
        {{L"defrag", L"restore", L"x1"}, L"The command defrag restore needs the number of one replaced hive"},
        {{L"startup"}, L"The command startup needs list, disable or enable."},
        {{L"startup", L"toggle", L"x"}, L"Unknown startup command: toggle"},
        {{L"startup", L"disable"}, L"The command startup disable needs the ID of an entry"},
        {{L"startup", L"list", L"extra"}, L"Too many arguments for the command startup list."},
        {{L"startup", L"enable", L"x", L"--json"}, L"The option --json does not apply to the command startup enable."},
        {{L"a", L"b", L"c", L"d"}, L"Only 3 arguments allowed. Unexpected argument: d"},
    };
    for (const Case& c : cases) {
        // ErrorOf also returns a value for accepted lists, so a case that unexpectedly parses
        // fails with "(accepted)" printed.
        std::wstring message = ErrorOf(c.args);
        // Compares a prefix of the expected length. A message shorter than the expected start
        // gives back the whole message, and the comparison then fails.
        EXPECT_EQ(message.substr(0, c.messageStart.size()), c.messageStart) << "got: " << testing::PrintToString(message);
    }
}

} // namespace
