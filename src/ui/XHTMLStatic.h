#pragma once
// A static text control that shows the label markup (XHTMLMarkup.h): the
// defragmentation warning, the overview tip, the description of button
// boxes. With links it is a tab stop: arrows move between links, Enter or
// Space opens one, the pointer turns into a hand over them. Only http: and
// https: targets are opened; "GOTO:" plus a page key goes to the parent
// (WM_NOTIFY XHTMLN_GOTO); anything else is logged and not opened.
#include "ui/XHTMLMarkup.h"
#include <functional>
#include <string>

constexpr UINT XHTMLN_GOTO = 100;

struct NMXHTMLGOTO {
    NMHDR hdr;
    const wchar_t* key; // the page key after "GOTO:"
};

class CXHTMLStatic {
public:
    CXHTMLStatic() = default;
    ~CXHTMLStatic();
    CXHTMLStatic(const CXHTMLStatic&) = delete;
    CXHTMLStatic& operator=(const CXHTMLStatic&) = delete;

    // Takes over a static control of a dialog (its text is read as markup).
    bool Attach(HWND control);
    bool SubclassDlgItem(int id, HWND parent) { return Attach(::GetDlgItem(parent, id)); }
    // Makes a static control and takes it over.
    bool Create(HWND parent, const RECT& rect, int id, const std::wstring& markup = {});
    HWND Hwnd() const noexcept { return m_hwnd; }

    // SetWindowText and WM_SETTEXT work as well.
    void SetText(const std::wstring& markup);
    void SetBkColor(COLORREF colour);
    void SetTextColor(COLORREF colour);
    // WM_SETFONT works as well.
    void SetFont(HFONT font, bool redraw = true);

    const XHtmlDocument& Document() const noexcept { return m_document; }
    // Client rectangles of a link (one per line it covers).
    std::vector<RECT> LinkAreas(int link);
    int FocusedLink() const noexcept { return m_focusedLink; }
    // Opens a link as a click would.
    void OpenLink(int link);

    // How a web page is opened (ShellExecuteW with "open"); tests replace it.
    using ShellOpener = std::function<bool(HWND owner, const std::wstring& url)>;
    static ShellOpener SetShellOpener(ShellOpener opener);

private:
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self);
    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
    void Detach();
    void Reparse(const std::wstring& markup);
    const XHtmlLayout& Layout();
    void OnPaint();
    int LinkAt(POINT pt);
    void MoveFocus(int step);
    void UpdateTabStop();

    HWND m_hwnd = nullptr;
    std::wstring m_markup;
    XHtmlDocument m_document;
    XHtmlFonts m_fonts;
    XHtmlLayout m_layout;
    int m_layoutWidth = -1;
    HFONT m_font = nullptr; // not owned (WM_SETFONT)
    COLORREF m_bkColour = CLR_INVALID;
    COLORREF m_textColour = CLR_INVALID;
    int m_focusedLink = -1;
    int m_pressedLink = -1;
    bool m_focused = false;
};
