/*
 * Wrappers that each hold one window handle and turn typed calls into the matching window messages
 * or user32 calls; copying one copies only the handle. CControl carries the common window
 * operations and a protected Send that the control classes build on, each inheriting its
 * constructors. Nothing is cached, so every getter asks the window afresh.
 */
#pragma once
// Thin, non-owning wrappers over the system's controls: typed calls instead
// of raw messages. The dialog owns the windows; a wrapper is a handle and can
// be made from a dialog item at any time.
#include "base/Windows.h"
#include <commctrl.h>
#include <string>

// The window's text (GetWindowTextW).
std::wstring WindowText(HWND window);

class CControl {
public:
    CControl() = default;
    explicit CControl(HWND window) noexcept : m_hwnd(window) {}
    // GetDlgItem gives null for an unknown id, which operator bool then reports as false.
    CControl(HWND dialog, int id) noexcept : m_hwnd(::GetDlgItem(dialog, id)) {}

    HWND Handle() const noexcept { return m_hwnd; }
    explicit operator bool() const noexcept { return m_hwnd != nullptr; }
    int ControlId() const noexcept { return ::GetDlgCtrlID(m_hwnd); }
    HWND Parent() const noexcept { return ::GetParent(m_hwnd); }
    void Invalidate(bool erase = false) const { ::InvalidateRect(m_hwnd, nullptr, erase ? TRUE : FALSE); }
    RECT ClientRect() const;
    // The window's rectangle in its parent's client coordinates.
    RECT RectInParent() const;
    LONG_PTR Style() const { return ::GetWindowLongPtrW(m_hwnd, GWL_STYLE); }
    std::wstring Text() const { return WindowText(m_hwnd); }
    void SetText(const std::wstring& text) const { ::SetWindowTextW(m_hwnd, text.c_str()); }
    void Show(bool show) const { ::ShowWindow(m_hwnd, show ? SW_SHOW : SW_HIDE); }
    void Enable(bool enable) const { ::EnableWindow(m_hwnd, enable ? TRUE : FALSE); }
    bool IsEnabled() const { return ::IsWindowEnabled(m_hwnd) != FALSE; }
    bool IsVisible() const { return ::IsWindowVisible(m_hwnd) != FALSE; }
    void Focus() const { ::SetFocus(m_hwnd); }
    // `redraw` travels as the lParam: true makes the control repaint with the new font at once.
    void SetFont(HFONT font, bool redraw = true) const
    {
        ::SendMessageW(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
    }
    // Null while the control uses the system font.
    HFONT Font() const { return reinterpret_cast<HFONT>(::SendMessageW(m_hwnd, WM_GETFONT, 0, 0)); }

protected:
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageW(m_hwnd, message, wParam, lParam);
    }
    HWND m_hwnd = nullptr;
};

// Push buttons, check boxes and radio buttons.
class CButtonControl : public CControl {
public:
    using CControl::CControl;
    // An indeterminate check box reads as unchecked here.
    bool IsChecked() const { return Send(BM_GETCHECK) == BST_CHECKED; }
    // Never sets the indeterminate state.
    void SetCheck(bool checked) const { Send(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED); }
    // BM_CLICK acts as a user click, so the parent also gets the button's BN_CLICKED notification.
    void Click() const { Send(BM_CLICK); }
};

class CEditControl : public CControl {
public:
    using CControl::CControl;
    void SetLimit(int characters) const { Send(EM_SETLIMITTEXT, static_cast<WPARAM>(characters)); }
    // Start 0 and end -1 select all of the text.
    void SelectAll() const { Send(EM_SETSEL, 0, -1); }
    void SetReadOnly(bool readOnly) const { Send(EM_SETREADONLY, readOnly ? TRUE : FALSE); }
};

class CComboBoxControl : public CControl {
public:
    using CControl::CControl;
    // The index the string got, which in a sorted list need not be the last; negative (CB_ERR or
    // CB_ERRSPACE) on failure, so check it before SetItemData.
    int Add(const std::wstring& text) const
    {
        return static_cast<int>(Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    }
    void Clear() const { Send(CB_RESETCONTENT); }
    int Count() const { return static_cast<int>(Send(CB_GETCOUNT)); }
    // CB_ERR (-1) when nothing is selected.
    int Selection() const { return static_cast<int>(Send(CB_GETCURSEL)); }
    void Select(int index) const { Send(CB_SETCURSEL, static_cast<WPARAM>(index)); }
    void SetItemData(int index, LPARAM data) const { Send(CB_SETITEMDATA, static_cast<WPARAM>(index), data); }
    // CB_ERR for an index out of range.
    LPARAM ItemData(int index) const { return Send(CB_GETITEMDATA, static_cast<WPARAM>(index)); }
};

class CListBoxControl : public CControl {
public:
    using CControl::CControl;
    // As with the combo box: the new string's index, or LB_ERR or LB_ERRSPACE on failure.
    int Add(const std::wstring& text) const
    {
        return static_cast<int>(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    }
    void Clear() const { Send(LB_RESETCONTENT); }
    int Count() const { return static_cast<int>(Send(LB_GETCOUNT)); }
    // LB_ERR (-1) when nothing is selected.
    int Selection() const { return static_cast<int>(Send(LB_GETCURSEL)); }
    void Select(int index) const { Send(LB_SETCURSEL, static_cast<WPARAM>(index)); }
    void SetItemData(int index, LPARAM data) const { Send(LB_SETITEMDATA, static_cast<WPARAM>(index), data); }
    LPARAM ItemData(int index) const { return Send(LB_GETITEMDATA, static_cast<WPARAM>(index)); }
};

class CProgressControl : public CControl {
public:
    using CControl::CControl;
    // The 32-bit range message: low in wParam, high in lParam, so limits beyond 65535 fit.
    void SetRange(int low, int high) const { Send(PBM_SETRANGE32, static_cast<WPARAM>(low), high); }
    void SetPosition(int position) const { Send(PBM_SETPOS, static_cast<WPARAM>(position)); }
    int Position() const { return static_cast<int>(Send(PBM_GETPOS)); }
};

class CStaticControl : public CControl {
public:
    using CControl::CControl;
    // Returns the previously set icon, or null.
    HICON SetIcon(HICON icon) const { return reinterpret_cast<HICON>(Send(STM_SETICON, reinterpret_cast<WPARAM>(icon))); }
};
