// The overview page's tips as the program gets them: the tip thread fetches
// the file through the test copy of SanquorLight.dll from the loopback
// update service (release "tips" lists TipofDay_EN.xml), then the page reads
// it from the data folder.
#include "PageFixture.h"
#include "ui/OverViewPage.h"
#include "app/SuiteBinding.h"
#include "suite/SuiteServer.h"
#include "dialogs/OverViewPageIds.h"

using namespace uitest;

namespace {

class TipDownloadPageTest : public PageTest {
protected:
    // Shows a page that downloads, and waits for the download's end.
    void ShowAndWait(COverViewPage& page)
    {
        Show(page);
        EXPECT_TRUE(WaitUntil([&] { return !page.TipsPending(); }, 20000)) << "the tip thread never reported";
        Pump(30);
    }
    bool TipShown(const COverViewPage& page) const { return IsVisible(Control(page.Handle(), IDC_OV_QUICKTIP)); }
    bool InDataFolder(const std::wstring& name) const
    {
        return ::GetFileAttributesW((DataFolder() + L"\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    CScopedSuiteBinding m_binding{TestSuite()};
};

} // namespace

TEST_F(TipDownloadPageTest, TheLanguagesTipOrTheEnglishOneFromTheService)
{
    ServiceSettings service(ServerUrl(L"ok", L"tips"), 5);
    for (const wchar_t* language : {L"EN", L"FR"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(language)));
        SetLanguage(language);
        ::DeleteFileW((DataFolder() + L"\\TipofDay_EN.xml").c_str());
        COverViewPage page;
        ShowAndWait(page);
        ASSERT_TRUE(page.TipsLoaded());
        EXPECT_TRUE(InDataFolder(L"TipofDay_EN.xml"));
        EXPECT_FALSE(InDataFolder(L"TipofDay_FR.xml"));
        ASSERT_EQ(page.Tips().size(), 1u);
        // The language and partner stand in for %Lang% and %PID%, the tip's markup stays.
        EXPECT_EQ(page.Tips()[0].url, L"https://tips.example.com/" + std::wstring(language) + L"/uninstall?partner=7");
        EXPECT_NE(page.TipMarkup().find(L"<b>uninstallers</b>"), std::wstring::npos);
        EXPECT_NE(page.TipMarkup().find(L"<a href=\"" + page.Tips()[0].url + L"\">"), std::wstring::npos);
        EXPECT_TRUE(TipShown(page));
        ExpectSoundLayout();
        ExpectShot(CaptureClient(m_host.Handle()), L"overview", L"overview",
                   std::wstring(L"tip-") + language);
        m_holder = std::make_unique<CTabPageHolder>(m_host);
    }
}

TEST_F(TipDownloadPageTest, WithoutServiceOrFileTheTipsOfAnEarlierRunOrNone)
{
    ServiceSettings none(L"http://127.0.0.1:9/none", 2);
    {
        COverViewPage page;
        ShowAndWait(page);
        EXPECT_FALSE(page.TipsLoaded());
        EXPECT_FALSE(TipShown(page));
        EXPECT_FALSE(IsVisible(Control(page.Handle(), IDC_OV_QUICKTIPHEADING)));
        ExpectShot(CaptureClient(m_host.Handle()), L"overview", L"overview", L"noservice");
    }
    m_holder = std::make_unique<CTabPageHolder>(m_host);
    {
        // A release that lists no tip file.
        ServiceSettings noFile(ServerUrl(L"ok", L"good"), 5);
        COverViewPage page;
        ShowAndWait(page);
        EXPECT_FALSE(page.TipsLoaded());
        EXPECT_FALSE(TipShown(page));
        EXPECT_FALSE(InDataFolder(L"TipofDay_EN.xml"));
    }
    m_holder = std::make_unique<CTabPageHolder>(m_host);
    {
        WriteDataFile(L"TipofDay_EN.xml",
                      "<Tips><Tip><Text>Fetched last week.</Text><URL></URL></Tip></Tips>");
        COverViewPage page;
        ShowAndWait(page);
        ASSERT_TRUE(page.TipsLoaded());
        EXPECT_EQ(page.TipMarkup(), L"Fetched last week.");
        EXPECT_TRUE(TipShown(page));
    }
}

TEST_F(TipDownloadPageTest, APageClosedWhileItsTipThreadWaitsIsSafe)
{
    // The service never answers: the thread is still waiting when the page goes.
    ServiceSettings silent(ServerUrl(L"silent", L"tips"), 2);
    {
        COverViewPage page;
        Show(page);
        EXPECT_TRUE(page.TipsPending());
    }
    m_holder = std::make_unique<CTabPageHolder>(m_host);
    // The thread's messages to the destroyed page are dropped; a new page
    // made meanwhile is not confused by them.
    COverViewPage next;
    next.SetDownloadTips(false);
    Show(next);
    Pump(3000);
    EXPECT_FALSE(next.TipsLoaded());
    EXPECT_FALSE(IsVisible(Control(next.Handle(), IDC_OV_QUICKTIP)));
}
