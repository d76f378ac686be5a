/*
 * Shows a modal popup: OnInit sets the title, turns the message into escaped markup with line
 * breaks, sets up or hides the two buttons, and in timed mode starts a timer that ends the popup
 * with IDOK. Once initialised it posts itself UM_POPUP_SHOWN, so a process-wide observer sees
 * every popup after it is on screen. ShowMessagePopup builds a record with one OK button.
 */
#include "ui/MessageDlg.h"
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include "base/Text.h"
#include "base/WindowMessages.h"
#include "ui/HtmlText.h"
#include "dialogs/MessageDlgIds.h"

namespace {

// A function-local static is created on first use, whatever order statics are initialised in.
CMessageDlg::Observer& ObserverSlot()
{
    static CMessageDlg::Observer observer;
    return observer;
}

// The text as the markup control shows it literally; its line breaks stay
// breaks (escaping alone would show them as control pictures).
std::wstring MessageMarkup(std::wstring_view text)
{
    std::wstring markup;
    // Example: "a\r\nb\n" gives "a<br>b<br>", as the last, empty line adds nothing after the final
    // break.
    for (size_t start = 0;;) {
        const size_t end = text.find(L'\n', start);
        std::wstring_view line = text.substr(start, end == std::wstring_view::npos ? end : end - start);
        if (!line.empty() && line.back() == L'\r')
            line.remove_suffix(1);
        markup += EscapeHtmlText(line);
        if (end == std::wstring_view::npos)
            return markup;
        markup += L"<br>";
        start = end + 1;
    }
}

bool HidesButton(const std::wstring& text)
{
    return text.empty() || EqualsNoCase(text, L"NULL");
}

} // namespace

CMessageDlg::CMessageDlg(HWND owner, MessageRecord record)
    : CBaseDlg(IDD_MESSAGE_POPUP, owner, L"dlgMsgPopup"), m_record(std::move(record))
{
}

CMessageDlg::Observer CMessageDlg::SetObserver(Observer observer)
{
    // The previous observer is returned so a caller can put it back.
    Observer previous = std::move(ObserverSlot());
    ObserverSlot() = std::move(observer);
    return previous;
}

bool CMessageDlg::OnInit()
{
    ::SetWindowTextW(m_hwnd, m_record.title.c_str());
    m_message.SubclassDlgItem(IDC_STATIC_MESSAGE, m_hwnd);
    m_message.SetText(MessageMarkup(m_record.message));
    const bool timed = m_record.timeoutMs > 0;
    // Timed mode passes empty texts, which hide both buttons.
    SetUpButton(m_first, IDOK, timed ? std::wstring() : m_record.firstButton);
    SetUpButton(m_second, IDCANCEL, timed ? std::wstring() : m_record.secondButton);
    if (timed)
        ::SetTimer(m_hwnd, kTimerId, m_record.timeoutMs, nullptr);
    ::PostMessageW(m_hwnd, UM_POPUP_SHOWN, 0, 0);
    // Focus goes to the first visible button; with neither visible, true leaves the choice of
    // focus to the default handling.
    if (::IsWindowVisible(Item(IDOK)))
        ::SetFocus(Item(IDOK));
    else if (::IsWindowVisible(Item(IDCANCEL)))
        ::SetFocus(Item(IDCANCEL));
    else
        return true;
    return false;
}

void CMessageDlg::SetUpButton(CXPButton& button, int id, const std::wstring& text)
{
    Bind(button, id, id == IDOK ? L"btnFirst" : L"btnSecond");
    // A hidden button is also disabled, so no keyboard input can press it.
    if (HidesButton(text)) {
        button.Show(false);
        button.Enable(false);
        return;
    }
    button.SetImages(L"IMG_BTN_BLUE", L"IMG_BTN_BLUE_MOVER", nullptr);
    button.SetText(text);
}

bool CMessageDlg::OnCommand(int id, int, HWND)
{
    switch (id) {
    case IDOK:
        // Enter answers only when there is a first button to press.
        if (::IsWindowVisible(Item(IDOK)))
            End(IDOK);
        return true;
    case IDCANCEL: // second button, Escape, close box
        End(IDCANCEL);
        return true;
    default:
        return false;
    }
}

bool CMessageDlg::OnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result)
{
    result = 0;
    // The timer ends with IDOK like the first button, and is killed first so it cannot fire again.
    if (message == WM_TIMER && wParam == kTimerId) {
        ::KillTimer(m_hwnd, kTimerId);
        End(IDOK);
        return true;
    }
    if (message == UM_POPUP_SHOWN) {
        // An observer that was never set is empty and is skipped.
        if (ObserverSlot())
            ObserverSlot()(*this);
        return true;
    }
    return false;
}

INT_PTR ShowMessagePopup(HWND owner, const std::wstring& message)
{
    MessageRecord record;
    record.title = Installation().ProgramName;
    record.message = message;
    record.firstButton = GetText(L"OK");
    return CMessageDlg(owner, std::move(record)).Show();
}
