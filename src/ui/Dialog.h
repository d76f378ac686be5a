#pragma once
// The dialog layer: a dialog object over a template of the program's
// resources. The static procedure finds the object, dispatches to virtual
// handlers and stops every exception at the boundary Windows calls into.
#include "base/Windows.h"
#include <commctrl.h>

class Dialog {
public:
    Dialog() = default;
    virtual ~Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // DialogBoxParamW over the template; -1 when the dialog could not be made
    // (GetLastError says why).
    INT_PTR RunModal(HWND owner, int templateId);
    // CreateDialogParamW; the owner's loop must pass messages through
    // IsDialogMessageW.
    HWND CreateModeless(HWND owner, int templateId);

    HWND Handle() const noexcept { return m_hwnd; }

protected:
    // Return false when the handler set the focus itself.
    virtual bool OnInit() { return true; }
    // Return true when handled.
    virtual bool OnCommand(int id, int code, HWND control);
    virtual bool OnNotify(const NMHDR& header, LRESULT& result);
    // Any other message; result is the message's own result.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    HWND Item(int id) const { return ::GetDlgItem(m_hwnd, id); }
    void End(INT_PTR result);

    HWND m_hwnd = nullptr;

private:
    static INT_PTR CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    bool m_modal = false;
};
