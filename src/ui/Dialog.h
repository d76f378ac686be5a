#pragma once
// The dialog layer: a dialog object over a template found through the
// local-resource provider or in the program's own resources, created from
// the template in memory. The static procedure finds the object, hands the
// messages of a bound child control to that control's object first, then
// dispatches to virtual handlers, and stops every exception at the boundary
// Windows calls into: the exception is logged and the dialog lives on.
//
// Modal dialogs run the program's own loop (RunDialogMessageLoop's step):
// every message first passes the dialogs' PreTranslateMessage (Ctrl+Tab of
// page holders) and IsDialogMessageW of its top-level dialog, so modeless
// dialogs shown meanwhile get their keyboard navigation too.
#include "base/Windows.h"
#include <commctrl.h>

class Dialog {
public:
    Dialog() = default;
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Runs the dialog until End; -1 when it could not be made (GetLastError
    // says why: ERROR_RESOURCE_NAME_NOT_FOUND for a missing template).
    INT_PTR RunModal(HWND owner, int templateId);
    // A modeless dialog; null when it could not be made. Runs in whatever
    // loop the thread has; RunDialogMessageLoop gives it keyboard navigation.
    HWND CreateModeless(HWND owner, int templateId);

    HWND Handle() const noexcept { return m_hwnd; }
    bool IsModal() const noexcept { return m_modal; }
    // Ends a modal dialog with the result, destroys a modeless one.
    void End(INT_PTR result);

    // The object of a dialog window of this layer, or null.
    static Dialog* FromHandle(HWND window) noexcept;

    // Called for every message the loop takes, for each dialog of this layer
    // from the message's window up to its top-level dialog (innermost first).
    // True when the message was used up.
    virtual bool PreTranslateMessage(MSG& message);

protected:
    // Return false when the handler set the focus itself.
    virtual bool OnInit() { return true; }
    // Return true when handled.
    virtual bool OnCommand(int id, int code, HWND control);
    virtual bool OnNotify(const NMHDR& header, LRESULT& result);
    // Any other message; result is the message's own result.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // Hooks for base classes of dialogs: before OnInit, and the processing
    // of messages and commands the handlers above did not take.
    virtual void BeforeInit() {}
    virtual bool DefaultMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    virtual bool DefaultCommand(int id, int code, HWND control);
    // At WM_NCDESTROY, the last message; the handle is already cleared and
    // nothing touches the object afterwards (a modeless dialog may delete
    // itself here).
    virtual void OnFinalMessage() {}

    HWND Item(int id) const { return ::GetDlgItem(m_hwnd, id); }

    HWND m_hwnd = nullptr;

private:
    static INT_PTR CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    bool ReflectToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    HWND CreateFromTemplate(HWND owner, int templateId);

    bool m_modal = false;
    bool m_ended = false;
    INT_PTR m_result = 0;
};

// Message-returning rules of a dialog procedure: these messages return their
// result directly, every other one through DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT message) noexcept;

// One step of the program's message loop: PreTranslateMessage of the dialogs
// on the message's way, then IsDialogMessageW of its top-level dialog. True
// when the message was used up (do not dispatch it).
bool TranslateDialogMessage(MSG& message);

// A message loop for modeless dialogs: runs until `done` returns true or
// WM_QUIT arrives (the quit is posted again for the outer loop). False on
// WM_QUIT or a GetMessage failure.
template <class Done>
bool RunDialogMessageLoop(Done done)
{
    MSG message{};
    while (!done()) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == -1)
            return false;
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        if (!TranslateDialogMessage(message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return true;
}
