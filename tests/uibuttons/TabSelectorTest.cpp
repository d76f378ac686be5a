// Tab buttons select their pages in a holder and stay selected while their
// page shows.
#include "ButtonTestIds.h"
#include "uicommon/UiHarness.h"
#include "ui/BaseTabPage.h"
#include "ui/TabPageHolder.h"
#include "ui/TabSelectorBtn.h"
#include <gtest/gtest.h>
#include <shlwapi.h>

using namespace uitest;

namespace {

class TabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The three state images go into the test brand folder before Show creates the dialog and
        // its buttons.
        m_brand.AddSolid(L"BtnTabCtl.png", 112, 26, 0xFF7080A0);
        m_brand.AddSolid(L"BtnTabCtlMouseOver.png", 112, 26, 0xFFE0A040);
        m_brand.AddSolid(L"BtnTabCtlSelected.png", 112, 26, 0xFFF0F0F0);
        // Called from TestDialog::OnInit while Show runs, so both tab objects are bound to their
        // controls before the holder and pages are built.
        m_dialog.onInit = [this](TestDialog& dialog) {
            dialog.Bind(m_tab1, IDC_TAB1, L"btnGeneral");
            dialog.Bind(m_tab2, IDC_TAB2, L"btnSchedule");
        };
        m_window = m_dialog.Show();
        ASSERT_NE(m_window, nullptr);
        m_holder = std::make_unique<CTabPageHolder>(m_dialog);
        const RECT area = m_holder->AreaOf(IDC_TAB_AREA);
        AddTabPage(*m_holder, m_page1, area, m_tab1);
        // The second tab is moved Scaled(4) pixels right and that rectangle is handed to
        // AddTabPage; the first test checks the button ends up exactly there.
        m_secondTab = m_tab2.RectInParent();
        ::OffsetRect(&m_secondTab, Scaled(4), 0);
        AddTabPage(*m_holder, m_page2, area, m_tab2, &m_secondTab);
        // Puts the pointer in a screen corner so neither tab starts in its hover look.
        MoveAway();
    }

    void TearDown() override
    {
        // Passes a null theme to both tabs, clearing any theme a test attached.
        m_tab1.AttachTheme(nullptr, L"btnGeneral");
        m_tab2.AttachTheme(nullptr, L"btnSchedule");
    }

    // Declared first, so the brand folder is switched before any member below is built and
    // restored only after all of them are destroyed.
    TestBrandFolder m_brand{L"uibuttons-tabs"};
    CTabSelectorBtn m_tab1, m_tab2;
    CBaseTabPage m_page1{IDD_BTN_TABPAGE, L"pgGeneral"};
    CBaseTabPage m_page2{IDD_BTN_TABPAGE, L"pgSchedule"};
    TestDialog m_dialog{IDD_BTN_TABS, L"dlgTabs"};
    std::unique_ptr<CTabPageHolder> m_holder;
    HWND m_window = nullptr;
    RECT m_secondTab{};
};

TEST_F(TabTest, ClickingATabShowsItsPageAndKeepsItSelected)
{
    const RECT placed = m_tab2.RectInParent();
    EXPECT_TRUE(EqualRect(&placed, &m_secondTab)) << "the button is placed";
    EXPECT_EQ(m_tab1.Page(), &m_page1);
    EXPECT_EQ(m_tab1.Holder(), m_holder.get());
    EXPECT_EQ(m_holder->TabOf(m_page2), &m_tab2);

    // Click sends BM_CLICK, while the later MouseClick goes through real mouse input, so both ways
    // of selecting a tab are exercised.
    Click(m_tab1.Handle());
    EXPECT_TRUE(m_tab1.Selected());
    EXPECT_EQ(m_holder->CurrentPage(), &m_page1);
    EXPECT_TRUE(IsVisible(m_page1.Handle()));
    ExpectShot(CaptureControl(m_tab1.Handle()), L"buttons", L"tab", L"selected");
    ExpectShot(CaptureControl(m_tab2.Handle()), L"buttons", L"tab", L"normal");

    MouseClick(m_tab2.Handle());
    EXPECT_TRUE(m_tab2.Selected());
    EXPECT_FALSE(m_tab1.Selected());
    EXPECT_EQ(m_holder->CurrentPage(), &m_page2);
    EXPECT_FALSE(IsVisible(m_page1.Handle()));
    EXPECT_EQ(m_holder->CurrentTab(), &m_tab2);

    // Clicking the current tab changes nothing.
    Click(m_tab2.Handle());
    EXPECT_TRUE(m_tab2.Selected());
    EXPECT_EQ(m_holder->CurrentPage(), &m_page2);

    Hover(m_tab1.Handle());
    ExpectShot(CaptureControl(m_tab1.Handle()), L"buttons", L"tab", L"hover");
    // Takes the pointer off the tab so its hover state does not carry into the next test.
    MoveAway();
}

// A theme rule for "selected" colours the current tab's text only.
TEST_F(TabTest, SelectedRuleColoursTheCurrentTab)
{
    CBrandDataXMLParser theme;
    const char xml[] = "<theme><text_color class='button' state='selected'>#FF0000</text_color></theme>";
    // sizeof xml - 1 leaves out the closing NUL, so the stream holds only the XML text.
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(xml), sizeof xml - 1);
    ASSERT_EQ(theme.ParseTheme(stream), S_OK);
    stream->Release();
    m_tab1.AttachTheme(&theme, L"btnGeneral");
    m_tab2.AttachTheme(&theme, L"btnSchedule");
    Click(m_tab2.Handle());
    // True when any pixel is strongly red: red above 0xC0 with green and blue both below 0x40.
    auto hasRed = [](const Capture& shot) {
        for (COLORREF c : shot.pixels)
            if (GetRValue(c) > 0xC0 && GetGValue(c) < 0x40 && GetBValue(c) < 0x40)
                return true;
        return false;
    };
    const Capture current = CaptureControl(m_tab2.Handle());
    ExpectShot(current, L"buttons", L"tab", L"selected-theme");
    EXPECT_TRUE(hasRed(current));
    // The other tab must show no such pixel, so the rule colours only the current tab.
    EXPECT_FALSE(hasRed(CaptureControl(m_tab1.Handle())));
}

} // namespace
