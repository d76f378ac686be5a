/*
 * Drives the message popup end to end. Each test builds a MessageRecord, and Run installs a static
 * observer that fires once the popup is on screen. The observer snapshots the buttons, title and
 * rendered document into `seen`, optionally checks layout and a screenshot, and then performs the
 * test's action before Show returns the answer. The observer captures Run's locals and the fixture
 * by reference, so TearDown clears it before the fixture goes away.
 */
#include "uicommon/UiHarness.h"
#include "uicommon/LayoutCheck.h"
#include "ui/MessageDlg.h"
#include <gtest/gtest.h>
#include <functional>

namespace {

// Snapshot the observer takes of the popup each time it fires; a later Run overwrites every field,
// so checks read only the latest popup.
struct Seen {
    bool firstShown = false;
    bool secondShown = false;
    std::wstring firstText;
    std::wstring secondText;
    std::wstring title;
    XHtmlDocument shown;
};

class MessageDlgTest : public ::testing::Test {
protected:
    void TearDown() override { CMessageDlg::SetObserver(nullptr); }

    // Shows the popup and, once it is on screen, does `act` with it.
    INT_PTR Run(MessageRecord record, const std::function<void(CMessageDlg&)>& act, const wchar_t* shot = nullptr)
    {
        // `act`, `shot` and `seen` are captured by reference; they stay valid because Show returns
        // only after the popup has ended, as the timed test's elapsed-time check bears out.
        CMessageDlg::SetObserver([&](CMessageDlg& popup) {
            // IDOK is the first button and IDCANCEL the second; both are read before `act` runs,
            // so they describe the popup as it opened.
            HWND first = ::GetDlgItem(popup.Handle(), IDOK);
            HWND second = ::GetDlgItem(popup.Handle(), IDCANCEL);
            seen.firstShown = uitest::IsVisible(first);
            seen.secondShown = uitest::IsVisible(second);
            seen.firstText = uitest::Text(first);
            seen.secondText = uitest::Text(second);
            seen.title = uitest::Text(popup.Handle());
            seen.shown = popup.Shown();
            // Brought to the front so that keys pressed by `act` go to this popup.
            uitest::BringToFront(popup.Handle());
            // Only a named shot checks the layout and compares the client area with the stored
            // results/dlgMsgPopup image of that name.
            if (shot) {
                uitest::ExpectSoundLayout(popup.Handle());
                uitest::ExpectShot(uitest::CaptureClient(popup.Handle()), L"results", L"dlgMsgPopup", shot);
            }
            act(popup);
        });
        return CMessageDlg(nullptr, std::move(record)).Show();
    }

    // Every record shares the title and a two-line message; a timeoutMs of 0 means no timer.
    static MessageRecord Record(std::wstring first, std::wstring second, UINT timeoutMs = 0)
    {
        return MessageRecord{L"Kelvane", L"A system restore point could not be made.\r\nRepair anyway?", std::move(first),
                             std::move(second), timeoutMs};
    }

    Seen seen;
};

void Key(WORD key)
{
    uitest::PressKey(key);
}

} // namespace

// Each case drives one popup by a click, Tab and Space, Enter, Escape or a system close, and
// states the answer and which buttons show. A first caption of "NULL", in either letter case,
// hides the first button, and an empty second caption hides the second. Escape and SC_CLOSE both
// answer IDCANCEL.
TEST_F(MessageDlgTest, ButtonsAnswerAndNullHidesTheFirst)
{
    struct Case {
        const wchar_t* first;
        const wchar_t* second;
        std::function<void(CMessageDlg&)> act;
        INT_PTR result;
        bool firstShown, secondShown;
    } cases[] = {
        {L"OK", L"Cancel", [](CMessageDlg& p) { uitest::MouseClick(::GetDlgItem(p.Handle(), IDOK)); }, IDOK, true, true},
        {L"OK", L"Cancel", [](CMessageDlg& p) { uitest::MouseClick(::GetDlgItem(p.Handle(), IDCANCEL)); }, IDCANCEL,
         true, true},
        // Tab reaches the second button, Space presses it.
        {L"OK", L"Cancel", [](CMessageDlg&) { Key(VK_TAB); Key(VK_SPACE); }, IDCANCEL, true, true},
        {L"OK", L"", [](CMessageDlg&) { Key(VK_RETURN); }, IDOK, true, false},
        {L"NULL", L"Close", [](CMessageDlg&) { Key(VK_ESCAPE); }, IDCANCEL, false, true},
        {L"null", L"Close", [](CMessageDlg& p) { ::PostMessageW(p.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }, IDCANCEL,
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.first) + L"/" + c.second);
        EXPECT_EQ(Run(Record(c.first, c.second), c.act), c.result);
        EXPECT_EQ(seen.firstShown, c.firstShown);
        EXPECT_EQ(seen.secondShown, c.secondShown);
        // A caption is compared only when its button is visible; a hidden button's text is left
        // unchecked.
        if (c.firstShown) {
            EXPECT_EQ(seen.firstText, c.first);
        }
        if (c.secondShown) {
            EXPECT_EQ(seen.secondText, c.second);
        }
        EXPECT_EQ(seen.title, L"Kelvane");
    }
}

TEST_F(MessageDlgTest, TimedPopupShowsNoButtonsAndEndsByItself)
{
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(Run(Record(L"OK", L"Cancel", 600), [](CMessageDlg&) {}, L"timed"), IDOK);
    // The unsigned subtraction stays correct across a tick-count wrap, and 550 rather than 600
    // leaves slack for GetTickCount's coarse steps.
    EXPECT_GE(::GetTickCount() - start, 550u);
    EXPECT_FALSE(seen.firstShown || seen.secondShown);

    // Enter has no button to press; Escape cancels before the time is up.
    EXPECT_EQ(Run(Record(L"OK", L"Cancel", 60000), [](CMessageDlg&) { Key(VK_RETURN); Key(VK_ESCAPE); }), IDCANCEL);
}

// The message holds tags, an ampersand and one CRLF. The rendered words must keep the tags
// literally, none may be bold, and only the CRLF counts as a break, so "<br>" adds none.
TEST_F(MessageDlgTest, TheMessageIsShownAsWrittenWithItsLineBreaks)
{
    MessageRecord record = Record(L"OK", L"Cancel");
    record.message = L"Data <b>not bold</b> & <br>\r\nnext line";
    Run(record, [](CMessageDlg& p) { p.End(IDOK); }, L"two-buttons");
    std::wstring words;
    int breaks = 0;
    // Each word is followed by a blank, so the expected string ends in a space.
    for (const XHtmlWord& word : seen.shown.Words) {
        words += word.Text + L" ";
        breaks += word.BreaksBefore;
        EXPECT_FALSE(word.Bold) << "registry text or an error never becomes markup";
    }
    EXPECT_EQ(words, L"Data <b>not bold</b> & <br> next line ");
    EXPECT_EQ(breaks, 1);
}
