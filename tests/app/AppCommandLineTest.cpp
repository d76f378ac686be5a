/*
 * Table-driven tests of ParseStartOptions (page, delay, one-shot options and what is passed on)
 * and of the instance protocol's message filter and mutex name.
 */
#include "app/AppCommandLine.h"
#include "app/InstanceProtocol.h"
#include <gtest/gtest.h>

namespace {

// Returns the CCommandLineError text, or "(accepted)" when parsing succeeds, so an accepted case
// fails the comparison. Any other exception type propagates out of the test.
std::wstring ParseError(std::vector<std::wstring> args)
{
    try {
        ParseStartOptions(args);
    } catch (const CCommandLineError& e) {
        return e.Message();
    }
    return L"(accepted)";
}

} // namespace

// Page values are compared case-sensitively: "Settings" falls back to the overview page, while the
// option name is accepted in any case and with -, / or -- in front. A number is not a page key.
TEST(AppCommandLine, PagesAreMatchedExactlyWhileOptionNamesAreNot)
{
    struct Case {
        std::vector<std::wstring> args;
        int page;
    } cases[] = {
        {{L"-PAGE", L"Settings"}, kPageOverview},
        {{L"/page", L"settings"}, kPageSettings},
        {{L"--Page", L"scan"}, kPageRegistryScan},
        {{L"/page", L"restore"}, kPageRestore},
        {{L"/page", L"utilities"}, kPageUtilities},
        {{L"/page", L"4"}, kPageOverview},
        {{L"/page", L"-delay"}, kPageOverview}, // a parameter is taken as written
        {{L"/page", L"restore", L"/page", L"scan"}, kPageRestore}, // the first value counts
    };
    // Every case has at least two arguments, so c.args[1] is valid.
    for (const Case& c : cases)
        EXPECT_EQ(ParseStartOptions(c.args).startPage, c.page) << c.args[0] << L" " << c.args[1];
}

// Messages are compared exactly. Out-of-range, overflowing, suffixed and empty delays all give the
// same message with the value echoed.
TEST(AppCommandLine, ErrorsCarryTheParserText)
{
    struct Case {
        std::vector<std::wstring> args;
        const wchar_t* error;
    } cases[] = {
        {{L"/page"}, L"Expected 1 more parameters after: /page"},
        {{L"foo"}, L"Only 0 arguments allowed. Unexpected argument: foo"},
        {{L"/t", L"foo"}, L"Only 0 arguments allowed. Unexpected argument: foo"},
        {{L"/scan"}, L"Unrecognized parameter: /scan"},
        {{L"/delay", L"-1"}, L"The delay must be a whole number of seconds from 0 to 3600: -1"},
        {{L"/delay", L"3601"}, L"The delay must be a whole number of seconds from 0 to 3600: 3601"},
        {{L"/delay", L"99999999999"}, L"The delay must be a whole number of seconds from 0 to 3600: 99999999999"},
        {{L"/delay", L"5s"}, L"The delay must be a whole number of seconds from 0 to 3600: 5s"},
        {{L"/delay", L""}, L"The delay must be a whole number of seconds from 0 to 3600: "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseError(c.args), c.error);
}

// Only /delay and its value are taken out of passOn. A "-delay" that is the value of /page is
// passed on with it.
TEST(AppCommandLine, DelayAndScanAreReadAndTheDelayIsNotPassedOn)
{
    CStartOptions options = ParseStartOptions(std::vector<std::wstring>{L"--delay", L"5", L"/t"});
    EXPECT_EQ(options.delaySeconds, 5);
    EXPECT_TRUE(options.scan);
    EXPECT_EQ(options.passOn, std::vector<std::wstring>{L"/t"});

    options = ParseStartOptions(std::vector<std::wstring>{L"/page", L"-delay", L"-DELAY", L"3600", L"/update"});
    EXPECT_EQ(options.delaySeconds, 3600);
    EXPECT_EQ(options.passOn, (std::vector<std::wstring>{L"/page", L"-delay", L"/update"}));
    EXPECT_EQ(ParseStartOptions(std::vector<std::wstring>{L"/delay", L"0"}).delaySeconds, 0);
    // With no /delay the delay tests false.
    EXPECT_FALSE(ParseStartOptions(std::vector<std::wstring>{}).delaySeconds);
}

// The first one-shot option wins, in any case. /open still lets /faq count, but a later sync
// option gives no one-shot.
TEST(AppCommandLine, TheFirstOneShotWinsAndOpenHoldsBackOnlyTheSyncOptions)
{
    struct Case {
        std::vector<std::wstring> args;
        OneShot oneShot;
    } cases[] = {
        {{L"/clean", L"/install"}, OneShot::Clean},
        {{L"/install", L"/clean"}, OneShot::Clean},
        {{L"/faq", L"/uninstall"}, OneShot::Uninstall},
        {{L"/open", L"/faq"}, OneShot::Faq},
        {{L"/open", L"/syncadd"}, OneShot::None},
        {{L"/syncremove", L"/syncadd"}, OneShot::SyncAdd},
        {{L"/SYNCREMOVE"}, OneShot::SyncRemove},
        {{L"/t", L"/update", L"-s"}, OneShot::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseStartOptions(c.args).oneShot, c.oneShot) << c.args[0];
}

// Only pages 0, 1, 2, 3 and 5 are accepted with UM_SHOW_PAGE. A wParam with any high bits set is
// rejected, even though its low part is a valid page.
TEST(InstanceProtocol, TheReceiverTakesOnlyTheProtocolsMessagesAndPages)
{
    struct Case {
        UINT message;
        WPARAM wParam;
        bool accepted;
    } cases[] = {
        {UM_START_SCAN, 0, true},     {UM_SPLASH_DONE, 0, true}, {UM_CHECK_UPDATES, 0, true},
        {UM_SHOW_PAGE, 0, true},      {UM_SHOW_PAGE, 1, true},   {UM_SHOW_PAGE, 2, true},
        {UM_SHOW_PAGE, 3, true},      {UM_SHOW_PAGE, 5, true},   {UM_SHOW_PAGE, 4, false},
        {UM_SHOW_PAGE, 7, false},     {UM_SHOW_PAGE, static_cast<WPARAM>(-1), false},
        {UM_SHOW_PAGE, (WPARAM(1) << 32) | 2, false},
        {1590, 0, false},             {1595, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAcceptedInstanceRequest(c.message, c.wParam), c.accepted) << c.message << " " << c.wParam;
    EXPECT_EQ(InstanceMutexName(L"Velmark"), L"VX_Velmark_KVREG");
}
