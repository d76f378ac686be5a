/*
 * Checks that CCommandLine parses an argument vector against a table of options and rules, and
 * that each kind of malformed line throws CCommandLineError with its exact message. The kGuiRules
 * table is shared with the application tests, and ErrorOf turns a constructor call into a message
 * string so one table of cases can cover every failure.
 */
#include "app/CommandLine.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// The GUI program's table: flags before arguments, no positional arguments.
const CommandLineOption kGuiOptions[] = {
    {L"clean", 0}, {L"install", 0}, {L"page", 1}, {L"delay", 1}, {L"t", 0},
};
// The cases below show what the four numbers mean: the two counts are the least and most
// positional arguments, the first flag makes option names match in any case, and the second
// requires flags before arguments.
const CommandLineRules kGuiRules{kGuiOptions, 0, 0, true, true};

// Gives the exception's message, or "(accepted)" when the constructor does not throw; the parsed
// line itself is thrown away.
std::wstring ErrorOf(const CommandLineRules& rules, std::vector<std::wstring> args)
{
    try {
        CCommandLine line(rules, args);
    } catch (const CCommandLineError& e) {
        return e.Message();
    }
    return L"(accepted)";
}

TEST(CommandLine, OptionsTakeTheirParametersAsWritten)
{
    // Covers the three prefixes --, / and - and a name written in another case; each option with
    // one parameter takes the next token exactly as written, so "Settings" keeps its capital.
    std::vector<std::wstring> args{L"--DELAY", L"5", L"/t", L"-page", L"Settings", L"/page", L"scan"};
    CCommandLine line(kGuiRules, args);
    EXPECT_TRUE(line.Has(L"delay"));
    EXPECT_TRUE(line.Has(L"t"));
    EXPECT_FALSE(line.Has(L"clean"));
    EXPECT_EQ(line.Value(L"delay"), L"5");
    // A repeated option keeps one entry with all its values in order.
    EXPECT_EQ(line.Values(L"page"), (std::vector<std::wstring>{L"Settings", L"scan"}));
    // Options lists each option once, in the order it first appeared: page is written twice but
    // listed once, after delay and t.
    EXPECT_EQ(line.Options(), (std::vector<std::wstring>{L"delay", L"t", L"page"}));
    // A flag that takes no parameters still answers Value, with an empty string.
    EXPECT_EQ(line.Value(L"t"), L"");
}

TEST(CommandLine, ReportsEachKindOfMistake)
{
    const CommandLineOption options[] = {{L"flag", 0}, {L"value", 1}};
    const CommandLineRules argumentsFirst{options, 1, 2, true, false};
    const CommandLineRules caseSensitive{options, 0, 0, false, true};
    struct Case {
        const CommandLineRules& rules;
        std::vector<std::wstring> args;
        std::wstring message;
    };
    // In the last case "a" fills the one required argument, and "--value" takes "-x" as its
    // parameter even though it looks like an option, so the line is accepted.
    const Case cases[] = {
        {kGuiRules, {L"/page"}, L"Expected 1 more parameters after: /page"},
        {kGuiRules, {L"foo"}, L"Only 0 arguments allowed. Unexpected argument: foo"},
        {kGuiRules, {L"--bogus"}, L"Unrecognized parameter: --bogus"},
        {kGuiRules, {L"-"}, L"Unrecognized parameter: -"},
        {caseSensitive, {L"/FLAG"}, L"Unrecognized parameter: /FLAG"},
        {argumentsFirst, {}, L"1 arguments were required, but only 0 arguments were provided"},
        {argumentsFirst, {L"a", L"/flag", L"b"}, L"Argument incorrectly appears after flags: b"},
        {argumentsFirst, {L"a", L"b", L"c"}, L"Only 2 arguments allowed. Unexpected argument: c"},
        {argumentsFirst, {L"a", L"--value", L"-x"}, L"(accepted)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(c.rules, c.args), c.message);

    // With flags required first, an argument before a flag fails on the flag, not on the argument.
    const CommandLineRules flagsFirst{options, 0, 2, true, true};
    EXPECT_EQ(ErrorOf(flagsFirst, {L"a", L"/flag"}), L"Flags must come prior to arguments. Flag out of place: /flag");
}

} // namespace
