// The whitelist request and its bounded wait, the tip fetch and the brand
// pages, with the fake library.
#include "FakeSuite.h"
#include "app/BrandPages.h"
#include "app/TipDownload.h"
#include "app/WhiteListDownload.h"
#include "base/LoggingExceptions.h"
#include "config/Installation.h"
#include "exclusions/WhiteList.h"
#include <gtest/gtest.h>

namespace {

// The scripted sync blocks until the event is set. So the first request keeps running while a
// second Start is refused and a scan's whitelist load is timed against it, and only then does the
// request end with the scripted code.
TEST(WhiteListDownload, OneRequestAtATimeAndABoundedWait)
{
    FakeSuite fake;
    // Manual reset and initially unsignalled; the sync waits on it with a 10 s cap, so a failed
    // assertion cannot hang the run.
    UniqueHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    fake.script.sync = [&](const std::wstring&) {
        ::WaitForSingleObject(release.get(), 10000);
        return DWORD{SQ_E_HASH_MISMATCH};
    };
    ASSERT_TRUE(CWhiteListDownload::Start(L"C:\\data", fake.Binding()));
    EXPECT_FALSE(CWhiteListDownload::Start(L"C:\\data", fake.Binding())) << "a second request while one runs";
    EXPECT_TRUE(CWhiteListDownload::IsRunning());

    // A scan's whitelist waits only so long for the running request.
    RegisterWhiteListDownloadWait(200);
    // LoadWhitelist should give up after the registered 200 ms while the request still runs; the
    // loose 8000 ms bound only shows that it did not wait for the sync.
    const ULONGLONG start = ::GetTickCount64();
    CWhiteListSifter sifter;
    sifter.LoadWhitelist();
    EXPECT_TRUE(CWhiteListDownload::IsRunning());
    EXPECT_LT(::GetTickCount64() - start, 8000u);

    ::SetEvent(release.get());
    EXPECT_TRUE(CWhiteListDownload::WaitWhileRunning(10000));
    EXPECT_EQ(long{SQ_E_HASH_MISMATCH}, CWhiteListDownload::LastResult());
    ASSERT_EQ(1u, fake.log.syncs.size());
    // The fake logs each sync as local path, product and remote name joined by '|'.
    EXPECT_EQ(L"C:\\data\\wxfdata.wxf|KVREGWHITELIST|wxfdata.wxf", fake.log.syncs[0]);
    // Equal counts show that the request released every instance it created.
    EXPECT_EQ(fake.log.created.load(), fake.log.released.load());
    // Drops the wait registered above so that it does not reach later tests in the process.
    RegisterWhiteListSource(WhiteListSource::DownloadWait, {});
}

TEST(TipDownload, LanguageFileThenEnglishAndCheckedNames)
{
    struct Case {
        const wchar_t* language;
        DWORD languageResult;
        std::vector<std::wstring> fetched;
        bool ok;
    };
    const Case cases[] = {
        {L"DE", 0, {L"TipofDay_DE.xml"}, true},
        {L"DE", SQ_E_NOT_LISTED, {L"TipofDay_DE.xml", L"TipofDay_EN.xml"}, false},
        {L"EN", SQ_E_NOT_LISTED, {L"TipofDay_EN.xml"}, false},
        {L"..\\x", 0, {L"TipofDay_EN.xml"}, false},
        {L"", 0, {L"TipofDay_EN.xml"}, false},
    };
    for (const Case& c : cases) {
        FakeSuite fake;
        // Only the requested language's file gets the case's result; every other name, English
        // included, succeeds with 0.
        fake.script.sync = [&](const std::wstring& name) { return name == TipFileName(c.language) ? c.languageResult : 0; };
        const TipFetchResult result = FetchTipFiles(fake.Binding(), L"C:\\data", L"KVTIPS", c.language);
        std::vector<std::wstring> fetched;
        for (const std::wstring& s : fake.log.syncs) {
            EXPECT_TRUE(s.starts_with(L"C:\\data\\TipofDay_")) << testing::PrintToString(s);
            // Keeps the remote name, which is the text after the last '|'.
            fetched.push_back(s.substr(s.rfind(L'|') + 1));
        }
        EXPECT_EQ(c.fetched, fetched) << testing::PrintToString(std::wstring(c.language));
        // A failed language file makes the result fail even when the English fallback succeeded;
        // an invalid or empty code fetches English only, and a failed English request is not
        // repeated.
        EXPECT_EQ(c.ok, result.first == 0);
    }
    EXPECT_FALSE(IsTipLanguageCode(L"-x"));
    EXPECT_FALSE(IsTipLanguageCode(L"E N"));
    EXPECT_TRUE(IsTipLanguageCode(L"PT-BR"));
}

TEST(BrandPages, OpenedInTheMultithreadedApartmentWithThePartner)
{
    FakeSuite fake;
    // The partner id comes from the installation settings and appears third in the logged call.
    Installation().PartnerID = L"42";
    EXPECT_TRUE(OpenBrandPage(L"DE", L"ONLINEHELP", fake.Binding()));
    ASSERT_EQ(1u, fake.log.opened.size());
    EXPECT_EQ(L"DE|KVREG|42|ONLINEHELP", fake.log.opened[0]);
    EXPECT_TRUE(fake.log.openedInMta);
    fake.script.openResult = FALSE;
    EXPECT_FALSE(OpenBrandPage(L"DE", L"CONTACTUS", fake.Binding()));
    // A default-constructed binding makes the call throw rather than return false.
    EXPECT_THROW(OpenBrandPage(L"DE", L"ONLINEHELP", CSuiteBinding{}), CMessageException);
}

} // namespace
