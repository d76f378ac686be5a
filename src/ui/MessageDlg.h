#pragma once
// The program's message popup: a title, a message (plain text, shown as it
// is, line breaks kept) and up to two buttons. In timed mode it shows no buttons and ends by itself with
// IDOK when the time is up; Escape or the close box end it with IDCANCEL in
// either mode.
#include "ui/BaseDlg.h"
#include "ui/XHTMLStatic.h"
#include "ui/XPButton.h"
#include <functional>
#include <string>

struct MessageRecord {
    std::wstring title;
    std::wstring message;      // plain text
    std::wstring firstButton;  // IDOK; "NULL" (any case) or empty hides it
    std::wstring secondButton; // IDCANCEL; empty hides it
    UINT timeoutMs = 0;        // > 0: timed mode
};

class CMessageDlg : public CBaseDlg {
public:
    static constexpr UINT_PTR kTimerId = 100;

    CMessageDlg(HWND owner, MessageRecord record);

    // IDOK: the first button or the time-out; IDCANCEL: the second button,
    // Escape or the close box; -1 when the popup could not be shown.
    INT_PTR Show() { return DoModal(); }

    const MessageRecord& Record() const noexcept { return m_record; }
    // The message as laid out (words with their line breaks).
    const XHtmlDocument& Shown() const noexcept { return m_message.Document(); }

    // Called with every popup once it is on screen (tests answer it here).
    using Observer = std::function<void(CMessageDlg& popup)>;
    static Observer SetObserver(Observer observer);

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void SetUpButton(CXPButton& button, int id, const std::wstring& text);

    MessageRecord m_record;
    CXHTMLStatic m_message;
    CXPButton m_first;
    CXPButton m_second;
};

// A popup with one OK button.
INT_PTR ShowMessagePopup(HWND owner, const std::wstring& message);
