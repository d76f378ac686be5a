#pragma once
// The text link button: coloured text in a plain or underlined font, a
// small bitmap to its left, the hand cursor; colours from the theme.
#include "ui/ThemedObject.h"
#include "ui/Window.h"
#include "base/Unique.h"
#include <string>

// Underline modes.
inline constexpr int kLinkUnderlineNever = 0;
inline constexpr int kLinkUnderlineAlways = 1;
inline constexpr int kLinkUnderlineHover = -1;

// Whether the link is drawn emphasised (underlined font, hover colour):
// always in mode 1; in mode -1 while hovered, pressed (ODS_SELECTED) or
// default (ODS_DEFAULT); never in mode 0.
bool LinkEmphasised(int underlineMode, UINT itemState, bool hovered);

class CHyperLinkButton : public CWindow, public CThemedObject {
public:
    CHyperLinkButton();

    // Makes the plain and the underlined font (size in tenths of a point,
    // for the button's DPI), repaints and applies the theme.
    void SetLinkFont(const std::wstring& face, int tenthsOfPoint, bool bold);
    void SetColors(COLORREF normal, COLORREF hover);
    void SetBackgroundColor(COLORREF color);
    // Transparent: the dialog paints the background behind the text.
    void SetTransparent(bool transparent) { m_transparent = transparent; }
    void SetUnderlineMode(int mode) { m_underlineMode = mode; }
    // A bitmap (borrowed) drawn left of the text; `transparentColor` is left out.
    void SetBitmap(HBITMAP bitmap, COLORREF transparentColor);

    COLORREF NormalColor() const noexcept { return m_normalColor; }
    COLORREF HoverColor() const noexcept { return m_hoverColor; }
    // The colour of a disabled link: the theme's, else the picture buttons' default.
    COLORREF DisabledColor() const noexcept { return m_disabledColor; }
    int UnderlineMode() const noexcept { return m_underlineMode; }
    bool Hovered() const noexcept { return m_hovered; }
    HCURSOR Cursor() const noexcept { return m_cursor; }
    HFONT PlainFont() const noexcept { return m_plainFont.get(); }
    HFONT UnderlinedFont() const noexcept { return m_underlinedFont.get(); }
    UINT TextFormat = DT_VCENTER | DT_SINGLELINE;

    void BuildLocation(LocationPath& path) override;
    const wchar_t* GetThemeClass() const override { return L"link_button"; }
    void ApplyTheme() override;
    bool OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnAttached() override;

private:
    void DrawItem(const DRAWITEMSTRUCT& item);
    void MakeFonts();

    COLORREF m_normalColor = 0xFF0000;
    COLORREF m_hoverColor = 0x0099FF;
    COLORREF m_disabledColor = 0;
    COLORREF m_backgroundColor = 0xFFFFFF;
    UniqueBrush m_backgroundBrush;
    bool m_transparent = false;
    UniqueFont m_plainFont;
    UniqueFont m_underlinedFont;
    std::wstring m_face;
    int m_size = 0;
    bool m_bold = false;
    int m_underlineMode = kLinkUnderlineHover;
    HBITMAP m_bitmap = nullptr;
    COLORREF m_bitmapTransparent = 0;
    int m_gap = 5;
    HCURSOR m_cursor = nullptr; // shared system cursor
    bool m_tracking = false;
    bool m_hovered = false;
};
