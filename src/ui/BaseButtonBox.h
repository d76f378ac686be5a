#pragma once
// A list box that shows rows of buttons: every list row is one empty item
// holding `columns` buttons. The box tracks the hot button under the mouse
// (or moved by the arrow keys) and tells its parent through WM_COMMAND with
// the button's command id: 0 clicked, BBN_HOTENTER, BBN_HOTLEAVE, BBN_HOVER.
// The template's list box needs LBS_OWNERDRAWFIXED and LBS_NOSEL.
#include "ui/ButtonPainter.h"
#include "ui/ContainsStaticMemDC.h"
#include "ui/Window.h"
#include <memory>
#include <string>
#include <vector>

// Notification codes of a box (high word of WM_COMMAND's wParam; 0 is a click).
inline constexpr WORD BBN_HOTENTER = 8;
inline constexpr WORD BBN_HOTLEAVE = 9;
inline constexpr WORD BBN_HOVER = 10;

// Rows needed for `buttons` buttons, the last partial row included.
int ButtonBoxRowCount(int buttons, int columns);
// The index-th button's part of a row when the row is shared evenly.
RECT EvenButtonRect(const RECT& row, int index, int columns);
// The hot button after a navigation key (arrows, Home, End, Page keys move
// by `pageRows` rows); `hot` -1 means none yet, and a navigation key then
// starts at the first (End: the last) button. Other keys return `hot`.
int NextHotButton(int hot, UINT key, int buttons, int columns, int pageRows);

class CBaseButtonBox : public CWindow, public CContainsStaticMemDC {
public:
    struct BaseButtonInfo {
        BaseButtonInfo(std::wstring text, WORD commandId) : text(std::move(text)), commandId(commandId) {}
        virtual ~BaseButtonInfo() = default;
        std::wstring text;
        WORD commandId;
    };

    // The painter of a box's buttons: the text of the button being drawn,
    // in the box's font.
    class Painter : public CButtonPainter {
    public:
        explicit Painter(CBaseButtonBox& owner) : m_owner(owner) {}
        std::wstring GetText() override { return m_owner.GetCurrentText(); }
        HFONT GetFont() override { return m_owner.GetPainterFont(); }

    private:
        CBaseButtonBox& m_owner;
    };

    int ButtonCount() const noexcept { return static_cast<int>(m_buttons.size()); }
    const BaseButtonInfo& Button(int index) const { return *m_buttons.at(static_cast<size_t>(index)); }
    int Columns() const noexcept { return m_columns; }
    int HotButton() const noexcept { return m_hot; }
    bool Pressed() const noexcept { return m_pressed; }
    UINT Dpi() const;

    // The button under a point of the client area, or -1.
    int HitTest(POINT point) const;
    // The row rectangle (LB_GETITEMRECT); false for a row the list lacks.
    bool RowRect(int row, RECT& rect) const;

    virtual bool GetButtonRect(int index, RECT& rect) const;
    // The text of the button being drawn.
    virtual std::wstring GetCurrentText() = 0;
    virtual HFONT GetPainterFont();
    virtual void DrawButtonExtra(HDC dc, const RECT& rect) = 0;

protected:
    CBaseButtonBox() = default;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Rows for the buttons added before the list was bound.
    void OnAttached() override { SetColumns(m_columns); }

    // Appends a button; a new empty row is added when it starts one.
    int Append(std::unique_ptr<BaseButtonInfo> info);
    // Replaces (and frees) the info at an index, or appends.
    int Replace(int index, std::unique_ptr<BaseButtonInfo> info);
    // Sets the columns and rebuilds the rows.
    void SetColumns(int columns);
    // Repaints one list row.
    virtual void RepaintRow(int row);
    // Sends a notification for the button to the parent.
    void Notify(int index, WORD code);
    // Makes another button hot: leave for the old one, enter for the new.
    void SetHot(int index);
    // Whether the box has the keyboard focus (the hot button shows it).
    bool HasFocus() const { return m_hwnd && ::GetFocus() == m_hwnd; }

    std::vector<std::unique_ptr<BaseButtonInfo>> m_buttons;
    int m_columns = 1;
    int m_hot = -1;
    bool m_tracking = false;
    bool m_pressed = false;
    // The keys made the hot button hot: a late leave of the mouse keeps it.
    bool m_hotByKeyboard = false;
    POINT m_lastMouse{-1, -1};

private:
    void OnMouseMove(POINT point);
    void OnMouseLeave();
    void OnButtonDown(POINT point);
    void OnButtonUp(POINT point);
    bool OnKeyDown(UINT key);
    void ScrollToRow(int row);
    int VisibleRows() const;
};
