#pragma once
// The base of control objects: a child window of a dialog template
// subclassed to a C++ object (SetWindowSubclass, the object as reference
// data, found again through a window property). The object does not own the window: the dialog destroys its
// children; the subclass ends at WM_NCDESTROY or with the object.
#include "ui/Controls.h"

class CWindow : public CControl {
public:
    CWindow() = default;
    virtual ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    // Subclasses the window to this object. Throws CErrorCodeException when
    // the window is missing or already bound to another object.
    void Attach(HWND window);
    // Ends the subclass; the window stays.
    void Detach() noexcept;

    // The object a window is subclassed to, or null.
    static CWindow* FromHandle(HWND window) noexcept;

    // Messages the parent dialog hands to the control first (WM_DRAWITEM,
    // WM_MEASUREITEM, WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*). True when
    // handled; result is what the parent returns (a brush for WM_CTLCOLOR*).
    virtual bool OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

protected:
    // Every message of the window, inside try/catch: an exception is logged
    // and the message gets the system's default processing.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The processing of the class the window was made with.
    LRESULT DefProc(UINT message, WPARAM wParam, LPARAM lParam);
    // After Attach subclassed the window.
    virtual void OnAttached() {}

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR refData);
};
