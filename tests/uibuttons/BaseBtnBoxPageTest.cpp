// A page of a button box inside a holder: the description follows the hot
// button, Back returns to the page before, clicks reach the concrete page.
#include "ButtonTestIds.h"
#include "uicommon/UiHarness.h"
#include "ui/BaseBtnBoxPage.h"
#include "ui/SubPageStdTabHolder.h"
#include "config/LocalizationKelvane.h"
#include "base/WindowMessages.h"
#include <gtest/gtest.h>

using namespace uitest;

namespace {

// The page under test records every entry click as (command id, entry index), so a test can
// compare the whole click sequence after mouse or keyboard input.
class ToolsPage : public CBaseBtnBoxPage {
public:
    ToolsPage() : CBaseBtnBoxPage(IDD_BTN_BOXPAGE, L"pgUtilities", true) {}
    std::vector<std::pair<WORD, int>> clicks;

protected:
    void OnEntryClicked(WORD commandId, int index) override { clicks.emplace_back(commandId, index); }
    std::wstring HeadingText() override { return L"Maintenance tools"; }
};

class BoxPageTest : public ::testing::Test {
protected:
    // The brand pictures are added before the host is shown. The holder gets m_before first and
    // the box page second, and m_before is shown before the sub-page, so Back has a page to return
    // to. MoveAway at the end keeps any button from starting hot.
    void SetUp() override
    {
        m_brand.AddGradient(L"BtnUtilities1.png", 200, 34);
        m_brand.AddSolid(L"BtnUtilities1MouseOver.png", 200, 34, 0xFFFFE0A0);
        m_brand.AddSolid(L"BtnUtilities1MouseDown.png", 200, 34, 0xFF80C080);
        m_window = m_host.Show();
        ASSERT_NE(m_window, nullptr);
        m_holder = std::make_unique<CSubPageStdTabHolder>(m_host);
        const RECT area = m_holder->AreaOf(IDC_BOXHOST_AREA);
        m_holder->AddPage(m_before, area);
        m_holder->AddPage(m_page, area);
        m_page.SetHolder(m_holder.get());
        // AddEntry returns the new entry's index, so the two entries become 0 and 1, with commands
        // 1389 and 1106.
        EXPECT_EQ(m_page.AddEntry(L"Registry defragmentation", 1389, IDI_BTN_TOOL, L"Compacts the registry files.",
                                  L"Close every other program first."),
                  0);
        EXPECT_EQ(m_page.AddEntry(L"Startup manager", 1106, IDI_BTN_TOOL, L"Programs that start with Windows.", L""),
                  1);
        m_holder->ShowPage(m_before);
        m_holder->ShowSubPage(m_page);
        Pump(50);
        MoveAway();
    }

    // Returns the centre of a box button in the box's client coordinates; a rect of 0,0,200,34
    // gives 100,17.
    POINT Centre(int index)
    {
        RECT r{};
        EXPECT_TRUE(m_page.Box().GetButtonRect(index, r));
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // STM_GETICON returns the icon the page's large icon control shows now, and null while no
    // entry is hot.
    HICON LargeIcon() { return reinterpret_cast<HICON>(::SendDlgItemMessageW(m_page.Handle(), IDC_BOXPAGE_ICON,
                                                                            STM_GETICON, 0, 0)); }

    // Members are destroyed in reverse order, so the holder goes before the host dialog and the
    // two pages it holds.
    TestBrandFolder m_brand{L"uibuttons-boxpage"};
    ToolsPage m_page;
    CBaseTabPage m_before{IDD_BTN_TABPAGE, L"pgBefore"};
    TestDialog m_host{IDD_BTN_BOXHOST, L"dlgMainWindow"};
    std::unique_ptr<CSubPageStdTabHolder> m_holder;
    HWND m_window = nullptr;
};

TEST_F(BoxPageTest, DescriptionFollowsTheHotButton)
{
    const std::wstring instructions = GetText(L"UTI_INSTRUCTIONS");
    // The default text is the instructions, two spaces and the Back hint, because this page was
    // built with a Back button.
    EXPECT_EQ(m_page.DefaultDescription(), instructions + L"  " + GetText(L"UTI_BACK"));
    EXPECT_EQ(m_page.DescriptionMarkup(), m_page.DefaultDescription());
    EXPECT_EQ(Text(m_page.BackButton().Handle()), L"<< Back");
    EXPECT_EQ(Text(Control(m_page.Handle(), IDC_BOXPAGE_HEADING)), L"Maintenance tools");
    EXPECT_EQ(::GetFocus(), m_page.Box().Handle()) << "the box takes the focus";
    ExpectShot(CaptureClient(m_window), L"buttons", L"boxpage", L"default");

    Hover(m_page.Box().Handle(), Centre(0));
    // An entry with a warning gets its description, two line breaks and the warning in bold, big,
    // red markup.
    EXPECT_EQ(m_page.DescriptionMarkup(),
              L"Compacts the registry files.<BR><BR><B><BIG><FONT COLOR=\"Red\">" + GetText(L"WARNING") +
                  L": Close every other program first.</FONT></BIG></B>");
    EXPECT_EQ(Text(Control(m_page.Handle(), IDC_BOXPAGE_TITLE)), L"Registry defragmentation");
    EXPECT_NE(LargeIcon(), nullptr);
    ExpectShot(CaptureClient(m_window), L"buttons", L"boxpage", L"entry-hot");

    Hover(m_page.Box().Handle(), Centre(1));
    EXPECT_EQ(m_page.DescriptionMarkup(), L"Programs that start with Windows.");
    EXPECT_EQ(Text(Control(m_page.Handle(), IDC_BOXPAGE_TITLE)), L"Startup manager");

    MoveAway();
    // The leave arrives some time after the pointer moves away, so the test polls for up to two
    // seconds.
    EXPECT_TRUE(WaitUntil([&] { return m_page.DescriptionMarkup() == m_page.DefaultDescription(); }, 2000));
    EXPECT_EQ(Text(Control(m_page.Handle(), IDC_BOXPAGE_TITLE)), L"");
    EXPECT_EQ(LargeIcon(), nullptr);
}

TEST_F(BoxPageTest, ClicksReachThePageAndBackReturns)
{
    // Button 1 is the second entry, so its click is recorded as command 1106 at index 1.
    MouseClick(m_page.Box().Handle(), Centre(1));
    EXPECT_EQ(m_page.clicks, (std::vector<std::pair<WORD, int>>{{1106, 1}}));
    ::SetFocus(m_page.Box().Handle());
    // Home makes entry 0 hot, and Return clicks the hot entry, recording command 1389 at index 0.
    PressKey(VK_HOME);
    PressKey(VK_RETURN);
    EXPECT_EQ(m_page.clicks.back(), (std::pair<WORD, int>{1389, 0}));

    // Back returns to m_before, the page that was shown before the sub-page.
    Click(m_page.BackButton().Handle());
    EXPECT_EQ(m_holder->CurrentPage(), &m_before);
}

TEST_F(BoxPageTest, OverflowingRowsAddTheScrollHintInBold)
{
    // Twenty-four more entries make 26, more than the box shows at once. The posted activation
    // message is handled during the Pump, after which the default description carries the scroll
    // hint.
    for (int i = 0; i < 24; ++i)
        m_page.AddEntry(L"Tool " + std::to_wstring(i), static_cast<WORD>(1500 + i), IDI_BTN_TOOL, L"More.", L"");
    ::PostMessageW(m_page.Handle(), UM_PAGE_ACTIVATED, 0, 0);
    Pump(50);
    const std::wstring& text = m_page.DefaultDescription();
    // The hint follows two spaces and is wrapped in bold tags; on failure the whole text is
    // printed.
    EXPECT_NE(text.find(L"  <B>" + GetText(L"UTI_SCROLL") + L"</B>"), std::wstring::npos) << text;
    ExpectShot(CaptureClient(m_window), L"buttons", L"boxpage", L"overflow");
}

} // namespace
