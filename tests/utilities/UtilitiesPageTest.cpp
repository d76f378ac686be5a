// The utilities page: the menu with the second version, the startup manager
// at once without it; the menu by mouse and keyboard; the way back.
#include "UtilitiesFixture.h"
#include "ui/RegDefragResultsPage.h"
#include "ui/RegDefragWarningPage.h"
#include "ui/UtiStartupsPage.h"
#include "ui/UtilitiesMainPage.h"
#include "brand/BrandData.h"
#include "config/LocalizationKelvane.h"
#include "base/WindowMessages.h"
#include "dialogs/UtilitiesMainPageIds.h"

using namespace uitest;

namespace {

// Nothing to list: these tests are about the pages around the list.
StartupItems NoItems()
{
    // The startups page gets an empty list in every test here.
    return {};
}

class UtilitiesPageTest : public UtilitiesFixture {
protected:
    // As a member, the loader is in place before any test body calls Open and stays for the whole
    // test.
    ScopedStartupLoader m_loader{&NoItems};
};

TEST_F(UtilitiesPageTest, WithVersion2TheMenuComesFirstAndEveryPageIsMade)
{
    Open(true);
    CUtilitiesMainPage* menu = m_page->MenuPage();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(m_page->DefragWarningPage(), nullptr);
    ASSERT_NE(m_page->DefragProgressPage(), nullptr);
    ASSERT_NE(m_page->DefragResultsPage(), nullptr);
    // Made in this order: startups, menu, warning, progress, results.
    const auto& pages = Holder().Pages();
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(pages[0].page, &m_page->StartupsPage());
    EXPECT_EQ(pages[1].page, menu);
    EXPECT_EQ(pages[4].page, static_cast<CBaseTabPage*>(m_page->DefragResultsPage()));

    EXPECT_EQ(Current(), menu);
    EXPECT_EQ(m_page->GetHeaderText(), GetText(L"UTI_HEAD"));
    EXPECT_EQ(Text(menu->Heading().Handle()), GetText(L"UTI_MAINTENANCE_DESC"));
    EXPECT_FALSE(IsVisible(menu->BackButton().Handle())) << "the menu has nowhere to go back to";
    // The menu has two entries, registry defrag first and the startup manager second. Each button
    // carries its command id, and each entry carries its description, warning and large icon.
    ASSERT_EQ(menu->Box().ButtonCount(), 2);
    EXPECT_EQ(menu->Box().Button(0).text, GetText(L"REG_DEFRAG_WARNING_HEAD"));
    EXPECT_EQ(menu->Box().Button(0).commandId, 1389);
    EXPECT_EQ(menu->Box().Button(1).text, GetText(L"SU_HEAD"));
    EXPECT_EQ(menu->Box().Button(1).commandId, 1106);
    EXPECT_EQ(menu->EntryAt(0).description, GetText(L"REG_DEFRAG_DESC"));
    EXPECT_EQ(menu->EntryAt(0).warning, GetText(L"REG_DEFRAG_WARNING"));
    EXPECT_EQ(menu->EntryAt(1).warning, GetText(L"SU_WARNING"));
    EXPECT_NE(menu->EntryAt(0).largeIcon.get(), nullptr) << "icon 294";
    EXPECT_NE(menu->EntryAt(1).largeIcon.get(), nullptr) << "icon 295";
    EXPECT_EQ(menu->DefaultDescription(), GetText(L"UTI_INSTRUCTIONS")) << "no Back hint, no scroll hint";
    ExpectSoundPage();
    Shot(L"menu", L"default");
}

TEST_F(UtilitiesPageTest, TheMenuWorksByKeyboardAlone)
{
    Open(true);
    CUtilitiesMainPage* menu = m_page->MenuPage();
    // Once the pointer is moved off, the list box is expected to hold the focus, so the keys below
    // reach it rather than the page.
    MoveAway();
    EXPECT_EQ(::GetFocus(), menu->Box().Handle());
    // Home selects the first entry (defrag) and Right the second (startups). Space opens the
    // selected one, like a click.
    PressKey(VK_HOME);
    EXPECT_NE(menu->DescriptionMarkup().find(GetText(L"REG_DEFRAG_DESC")), std::wstring::npos)
        << "moving to an entry shows it as hovering does";
    EXPECT_EQ(Text(menu->Title().Handle()), GetText(L"REG_DEFRAG_WARNING_HEAD"));
    EXPECT_NE(menu->LargeIcon().Icon(), nullptr);
    Shot(L"menu", L"defrag-entry");
    PressKey(VK_RIGHT);
    EXPECT_NE(menu->DescriptionMarkup().find(GetText(L"SU_DESC")), std::wstring::npos);
    Shot(L"menu", L"startups-entry");
    PressKey(VK_SPACE);
    EXPECT_EQ(Current(), &m_page->StartupsPage());
    EXPECT_TRUE(IsVisible(m_page->StartupsPage().BackButton().Handle()));

    // Back by keyboard: Tab reaches it, Space presses it.
    m_page->StartupsPage().BackButton().Focus();
    PressKey(VK_SPACE);
    EXPECT_EQ(Current(), menu);
    ::SetFocus(menu->Box().Handle());
    // Home then Return opens the first entry, so the defrag warning page becomes current.
    PressKey(VK_HOME);
    PressKey(VK_RETURN);
    EXPECT_EQ(Current(), static_cast<CBaseTabPage*>(m_page->DefragWarningPage()));
}

TEST_F(UtilitiesPageTest, BackFromTheWarningPageLeavesTheMenuOffTheBackStack)
{
    Open(true);
    CRegDefragWarningPage* warning = m_page->DefragWarningPage();
    // Opening a sub-page from the menu pushes the menu once onto the back stack, so the depth is
    // 1. Back pops it again, to 0.
    Holder().ShowSubPage(*warning);
    Pump(50);
    EXPECT_EQ(Holder().BackDepth(), 1u);
    EXPECT_EQ(Text(warning->BackButton().Handle()), L"<< Back");
    EXPECT_EQ(Text(warning->NextButton().Handle()), L"Next >>");
    // The warning text, two line breaks, then one bold, big, red line of the form "WARNING: ...".
    EXPECT_EQ(warning->WarningMarkup(),
              GetText(L"REG_DEFRAG_WARNING_TEXT") + L"<BR><BR><B><BIG><FONT COLOR=\"Red\">" + GetText(L"WARNING") +
                  L": " + GetText(L"REG_DEFRAG_WARNING_WARNING") + L"</FONT></BIG></B>");
    EXPECT_EQ(Text(warning->Info().Handle()), GetText(L"REG_DEFRAG_INFO_TEXT"));
    ExpectSoundPage();
    Shot(L"warning", L"default");

    warning->BackButton().Focus();
    PressKey(VK_SPACE);
    EXPECT_EQ(Current(), m_page->MenuPage());
    EXPECT_EQ(Holder().BackDepth(), 0u);
}

TEST_F(UtilitiesPageTest, WithoutVersion2TheStartupManagerIsThePage)
{
    // Without version 2 only the startups page is made, and it is shown directly. It uses the
    // startups header and logo instead of the utilities ones.
    Open(false);
    EXPECT_EQ(m_page->MenuPage(), nullptr);
    EXPECT_EQ(m_page->DefragWarningPage(), nullptr);
    EXPECT_EQ(Holder().Pages().size(), 1u);
    EXPECT_EQ(Current(), &m_page->StartupsPage());
    EXPECT_FALSE(IsVisible(m_page->StartupsPage().BackButton().Handle())) << "nothing to return to";
    EXPECT_EQ(m_page->GetHeaderText(), GetText(L"SU_HEAD"));
    EXPECT_EQ(m_page->GetHeaderImage(), L"IMG_LOGO_STARTUPS");
    EXPECT_EQ(m_page->StartupsPage().FallbackIcon(), nullptr) << "the logo is there";
    ExpectSoundPage();
    Shot(L"startups", L"no-version2");
}

TEST_F(UtilitiesPageTest, WithoutTheLogoTheProgramIconStandsIn)
{
    // A module without the built-in art: the logo cannot be loaded.
    CBrandData::Instance().SetBuiltInModule(::GetModuleHandleW(L"kernel32.dll"));
    Open(false);
    CBrandData::Instance().SetBuiltInModule(nullptr);
    const HICON icon = m_page->StartupsPage().FallbackIcon();
    ASSERT_NE(icon, nullptr);
    // GetIconInfo hands back bitmaps that the caller must delete, hence the DeleteObject calls.
    // The width comes from the colour bitmap, or from the mask for a monochrome icon.
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(icon, &info));
    BITMAP bitmap{};
    ::GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, 48);
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    Shot(L"startups", L"icon-for-logo");
}

TEST_F(UtilitiesPageTest, OverflowingRowsAddTheScrollHint)
{
    Open(true);
    CUtilitiesMainPage* menu = m_page->MenuPage();
    // Twelve extra entries, with command ids 1500 to 1511, overflow the rows. The posted
    // UM_PAGE_ACTIVATED makes the menu work out its default description again, and that
    // description now ends with the bold scroll hint.
    for (int i = 0; i < 12; ++i)
        menu->AddEntry(L"Tool " + std::to_wstring(i), static_cast<WORD>(1500 + i), 295, L"More.", L"");
    ::PostMessageW(menu->Handle(), UM_PAGE_ACTIVATED, 0, 0);
    Pump(50);
    EXPECT_EQ(menu->DefaultDescription(),
              GetText(L"UTI_INSTRUCTIONS") + L"  <B>" + GetText(L"UTI_SCROLL") + L"</B>");
    Shot(L"menu", L"overflow");
}

TEST_F(UtilitiesPageTest, OpeningThePageAgainStartsFromTheMenu)
{
    Open(true);
    // The page is left on the startups sub-page, then the main holder switches away and back.
    // Coming back must reset the page to the menu with an empty back stack.
    Holder().ShowSubPage(m_page->StartupsPage());
    // A second page for the main holder, built from the menu's dialog template and placed in the
    // host's page area.
    CBaseTabPage other(IDD_UTILITIES_MAIN_PAGE, L"pgOther");
    m_mainHolder->AddPage(other, m_mainHolder->AreaOf(9101));
    m_mainHolder->ShowPage(other);
    m_mainHolder->ShowPage(*m_page);
    Pump(50);
    EXPECT_EQ(Current(), m_page->MenuPage());
    EXPECT_EQ(Holder().BackDepth(), 0u);
}

} // namespace
