/*
 * Runs the installed command-line tool against hive entries seeded by SeededHives and checks exit
 * codes and output. Analyze is run three times: with a worthwhile hive plus an unmapped entry,
 * with a hive not worth compacting, and with nothing seeded. Compact is run with --restart and
 * must replace and restart nothing, after which history, restore and malformed commands are tried.
 */
#include "CliProcess.h"
#include "HiveFixtures.h"
#include "JsonValue.h"
#include "SeededHives.h"
#include "base/Text.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

// The numbers analyze reports for a listed fixture, as Wine runs it: the
// copies are Wine's text, so the saving is the live file's free space.
void ExpectFixture(const JsonValue& hive, const wchar_t* fixture)
{
    // Every number comes from the fixture's .expected file. Since the saved copy is refused, the
    // expected saving must equal the live file's free bytes and be attributed to free space.
    const HiveFileFacts facts = ExpectedHiveFacts(fixture);
    EXPECT_EQ(hive["size"].number, double(facts.fileSize));
    EXPECT_EQ(hive["live"]["status"].string, L"valid");
    EXPECT_EQ(hive["live"]["allocatedBytes"].number, double(facts.allocatedBytes));
    EXPECT_EQ(hive["live"]["freeBytes"].number, double(facts.freeBytes));
    EXPECT_EQ(hive["live"]["keys"].number, double(facts.keys));
    EXPECT_EQ(hive["live"]["values"].number, double(facts.values));
    EXPECT_TRUE(hive["saved"].boolean);
    EXPECT_EQ(hive["copy"]["status"].string, L"refused");
    EXPECT_EQ(hive["expectedSaving"].number, double(facts.freeBytes));
    EXPECT_EQ(hive["savingFrom"].string, L"free space");
}

TEST(DefragEndToEnd, AnalyzeReportsTheFixturesAndBothVerdicts)
{
    ASSERT_FALSE(InstalledFolder().empty());
    {
        // B_Gone has no fixture and is expected second, marked unmapped; the seeding is undone
        // when this block ends.
        SeededHives seeded(L"DefragE2EWorth", {{L"A_Sparse", L"sparse.hiv"}, {L"B_Gone", nullptr}});
        const CliRun run = RunCli({L"defrag", L"analyze", L"--json"});
        // Exit code 1 goes with the "worth compacting" verdict, and 0 with "nothing worth doing"
        // below.
        EXPECT_EQ(run.exitCode, 1u) << run.err;
        const JsonValue report = ParseJson(run.out);
        ASSERT_EQ(report["hives"].items.size(), 2u);
        ExpectFixture(report["hives"].items[0], L"sparse.hiv");
        EXPECT_TRUE(report["hives"].items[1]["unmapped"].boolean);
        EXPECT_EQ(report["verdict"].string, L"worth compacting");
        EXPECT_FALSE(report.Has("note"));
    }
    {
        SeededHives seeded(L"DefragE2ENothing", {{L"A_Big", L"bigdata.hiv"}});
        const CliRun run = RunCli({L"defrag", L"analyze", L"--json"});
        EXPECT_EQ(run.exitCode, 0u) << run.err;
        const JsonValue report = ParseJson(run.out);
        ASSERT_EQ(report["hives"].items.size(), 1u);
        ExpectFixture(report["hives"].items[0], L"bigdata.hiv");
        EXPECT_EQ(report["verdict"].string, L"nothing worth doing");

        const CliRun text = RunCli({L"defrag", L"analyze"});
        EXPECT_EQ(text.exitCode, 0u);
        EXPECT_THAT(text.out, HasSubstr("Verdict: nothing worth doing"));
    }
    // Wine's own list names no hives, and none is guessed.
    const CliRun empty = RunCli({L"defrag", L"analyze", L"--json"});
    EXPECT_EQ(empty.exitCode, 0u);
    EXPECT_EQ(ParseJson(empty.out)["message"].string, L"No loaded hives are listed.");
}

TEST(DefragEndToEnd, CompactRefusesWinesCopiesAndRestartsNothing)
{
    ASSERT_FALSE(InstalledFolder().empty());
    SeededHives seeded(L"DefragE2ECompact", {{L"A_Sparse", L"sparse.hiv"}});
    const CliRun run = RunCli({L"defrag", L"compact", L"--restart"});
    // Exit code 3 comes with "No hive was replaced." on the error stream, and there is no
    // "Restarting" line despite --restart.
    EXPECT_EQ(run.exitCode, 3u);
    EXPECT_THAT(run.out, HasSubstr("not replaced: the compacted copy is not a sound hive"));
    EXPECT_THAT(run.out, ::testing::Not(HasSubstr("Restarting")));
    EXPECT_THAT(run.err, HasSubstr("No hive was replaced."));

    const CliRun history = RunCli({L"defrag", L"history"});
    EXPECT_EQ(history.exitCode, 0u);
    EXPECT_THAT(history.out, HasSubstr("No hive has been replaced."));
    // Restoring an unrecorded number exits with 3, while a number that does not parse and defrag
    // with no command exit with 2.
    const CliRun restore = RunCli({L"defrag", L"restore", L"7"});
    EXPECT_EQ(restore.exitCode, 3u);
    EXPECT_THAT(restore.err, HasSubstr("No replaced hive has the number 7."));
    EXPECT_EQ(RunCli({L"defrag", L"restore", L"seven"}).exitCode, 2u);
    EXPECT_EQ(RunCli({L"defrag"}).exitCode, 2u);
}

} // namespace
