#pragma once
// The problem list of the results page: group rows per category with an
// expand box and a three-state check box, each followed by its problem rows
// (a check box, the marked-up text, an "Ignore" link). The control draws
// itself; its rows live in a vector (CHTMLListRows) and no cost grows with
// the number of rows: heights are measured when a group first opens, the
// scroll range is set once per load, rows are found by binary search.
#include "ui/HTMLListRows.h"
#include "base/Unique.h"
#include <functional>
#include <memory>
#include <string>

// WM_NOTIFY codes sent to the parent, with an NMHTMLLIST.
enum HTMLListNotification : UINT {
    HTMLLIST_CHECKCHANGED = 1, // a click changed check boxes; after an Ignore link was handled
    HTMLLIST_RCLICK = 3,       // right button pressed anywhere
    HTMLLIST_DBLCLK = 4,       // double click anywhere
    HTMLLIST_IGNORE = 5,       // a problem's Ignore link; data is that row's Data
};

struct NMHTMLLIST {
    NMHDR hdr;
    const wchar_t* text; // always empty
    void* data;          // HTMLLIST_IGNORE: the problem
};

class CHTMLListCtrl {
public:
    static constexpr int kControlId = 54321;

    CHTMLListCtrl();
    ~CHTMLListCtrl();
    CHTMLListCtrl(const CHTMLListCtrl&) = delete;
    CHTMLListCtrl& operator=(const CHTMLListCtrl&) = delete;

    bool Create(HWND parent, const RECT& rect);
    HWND Hwnd() const noexcept { return m_hwnd; }

    // Appends a row (type HTMLLIST_ITEM::Problem or Group; data as there);
    // height 0: measured. Returns its index. The scroll range follows once
    // the load is over (UpdateScrollRange does it at once).
    int InsertItem(const std::wstring& text, int type, void* data, int height = 0);
    void DeleteAllItems();
    void UpdateScrollRange();

    const CHTMLListRows& Rows() const noexcept { return m_rows; }
    int Selected() const noexcept { return m_selected; }
    int ScrollPos() const noexcept { return m_pos; }
    // The client rectangle of a shown row (empty when it does not show).
    RECT RowRect(int index) const;
    // Where a click hits a row's boxes and link (client coordinates).
    RECT ExpandBox(const RECT& row) const;
    RECT CheckBox(const RECT& row) const;
    RECT LinkArea(const RECT& row) const;

    // The Ignore menu of the context-menu key, Shift+F10 and a right click;
    // returns whether Ignore was chosen. Tests replace it.
    using MenuSeam = std::function<bool(HWND list, POINT screen, const std::wstring& ignoreText)>;
    static MenuSeam SetMenuSeam(MenuSeam seam);

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
    void OnPaint();
    void PaintRow(HDC dc, const HTMLLIST_ITEM& item, const RECT& row);
    void OnSize();
    void OnLButtonDown(POINT pt);
    void OnKeyDown(UINT key);
    void OnContextMenu(POINT screen);
    void OnVScroll(int code);
    void OnWheel(int delta);
    bool OnSetCursor();
    void OnDpiChanged();

    void Notify(UINT code, void* data = nullptr);
    void Ignore(int index);
    void SetExpanded(int group, bool expanded);
    void Select(int index);
    void EnsureVisible(int index);
    void ScrollTo(int pos);
    int MaxPos() const;
    void RangeChanged();
    int Measure(const HTMLLIST_ITEM& item);
    int MeasureWidth() const;
    int Scale(int pixels) const;
    int IgnoreWidth();
    void RebuildFont();
    void DrawCheck(HDC dc, const RECT& box, int state);
    void DrawExpand(HDC dc, const RECT& box, bool expanded);

    struct GdiTraits {
        using Handle = HGDIOBJ;
        static Handle Invalid() noexcept { return nullptr; }
        static bool IsValid(Handle h) noexcept { return h != nullptr; }
        static void Close(Handle h) noexcept { ::DeleteObject(h); }
    };
    struct DcTraits {
        using Handle = HDC;
        static Handle Invalid() noexcept { return nullptr; }
        static bool IsValid(Handle h) noexcept { return h != nullptr; }
        static void Close(Handle h) noexcept { ::DeleteDC(h); }
    };

    HWND m_hwnd = nullptr;
    CHTMLListRows m_rows;
    int m_selected = -1;
    bool m_focused = false;
    int m_clientWidth = 0, m_clientHeight = 0;
    int m_measureWidth = 0;
    int m_pos = 0;
    int m_wheelRest = 0;
    bool m_rangeDirty = false;
    UINT m_dpi = 96;
    BYTE m_flags = 1; // bit 0: keep room for the scroll bar when measuring
    int m_ignoreWidth = 0;
    Unique<GdiTraits> m_font;
    Unique<DcTraits> m_measureDc;
    Unique<GdiTraits> m_buffer; // the paint buffer, kept while the size stays
    SIZE m_bufferSize{};
};
