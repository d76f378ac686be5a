#pragma once
// A text label over the dialog's picture: its own font, colours that a brand
// theme can change by state, an optional one-pixel shadow, a link it opens
// when clicked, and notifications to its dialog when the mouse enters,
// leaves or clicks. The label keeps its text itself (the system control
// holds none): WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH are answered here.
#include "base/Unique.h"
#include "ui/ThemedObject.h"
#include "ui/TransStatic.h"
#include <string>
#include <string_view>

// Notification codes a label sends to its parent in WM_NOTIFY.
constexpr UINT LN_CLICKED = 0x8200;
constexpr UINT LN_MOUSEENTER = 0x8201;
constexpr UINT LN_MOUSELEAVE = 0x8202;

// Opens a link the way the shell does (ShellExecuteW with SW_SHOWNORMAL;
// verb may be null). Tests replace it to see what a click would open.
using ShellOpenFunction = bool (*)(HWND owner, const wchar_t* verb, const std::wstring& target);
class ScopedShellOpen {
public:
    explicit ScopedShellOpen(ShellOpenFunction open);
    ~ScopedShellOpen();
    ScopedShellOpen(const ScopedShellOpen&) = delete;
    ScopedShellOpen& operator=(const ScopedShellOpen&) = delete;

private:
    ShellOpenFunction m_previous;
};

class CLabel : public CTransStatic, public CThemedObject {
public:
    enum class LinkKind { None = 0, Web = 1, Mail = 2 };

    CLabel();

    // Background from the parent dialog (or the colour), face name, size in
    // tenths of a point, text colour, background colour. True.
    bool SetStyle(bool backgroundFromParent, std::wstring_view faceName, int pointSize, COLORREF textColor,
                  COLORREF backgroundColor);
    // AttachTheme, then SetStyle.
    bool AttachThemeAndStyle(const CBrandDataXMLParser* theme, std::wstring_view controlName,
                             bool backgroundFromParent, std::wstring_view faceName, int pointSize,
                             COLORREF textColor, COLORREF backgroundColor);
    // Makes the font again at this size (tenths of a point) for the window's DPI.
    void SetPointSize(int pointSize);
    // Makes the font again with this weight (FW_NORMAL, FW_BOLD, ...).
    void SetWeight(LONG weight);
    // Draws with this font, its height in the window's pixels (scaled along
    // when the DPI changes).
    void SetLogFont(const LOGFONTW& font);
    // Bold or normal weight, same face and size.
    void SetBold(bool bold) { SetWeight(bold ? FW_BOLD : FW_NORMAL); }
    bool IsBold() const noexcept { return m_logFont.lfWeight >= FW_BOLD; }

    const std::wstring& LabelText() const noexcept { return m_text; }
    const LOGFONTW& Font() const noexcept { return m_logFont; }
    HFONT FontHandle() const noexcept { return m_font.get(); }

    COLORREF TextColor() const noexcept { return m_textColor; }
    void SetTextColor(COLORREF color);
    COLORREF HoverColor() const noexcept { return m_hoverColor; }
    void SetHoverColor(COLORREF color);
    // The shadow is offset up and left unless downRight.
    void SetShadow(bool shadow, bool downRight, COLORREF color);
    bool HasShadow() const noexcept { return m_shadow; }
    bool ShadowDownRight() const noexcept { return m_shadowDownRight; }
    COLORREF ShadowColor() const noexcept { return m_shadowColor; }
    // In notify mode a click is reported (LN_CLICKED) and no link opens.
    void SetNotifyParent(bool notify) noexcept { m_notifyParent = notify; }
    bool NotifiesParent() const noexcept { return m_notifyParent; }
    // A web link opens the target (or the text when the target is empty); a
    // mail link opens "mailto:" and the text.
    void SetLink(LinkKind kind, std::wstring target = {});
    LinkKind Link() const noexcept { return m_linkKind; }
    const std::wstring& LinkTarget() const noexcept { return m_linkTarget; }
    // The text's baseline on the area's middle, its centre on the middle.
    void SetBaselineCentred(bool centred);
    bool BaselineCentred() const noexcept { return m_baselineCentred; }
    // Shown over the label; not owned.
    void SetCursor(HCURSOR cursor) noexcept { m_cursor = cursor; }
    bool Hovered() const noexcept { return m_hovered; }

    // The colour the text is drawn in now.
    COLORREF CurrentTextColor() const;

    void BuildLocation(LocationPath& path) override;
    const wchar_t* GetThemeClass() const override { return L"label"; }
    void ApplyTheme() override;

protected:
    void OnAttached() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawContent(HDC dc, SIZE size) override;

private:
    void MakeFont();
    void Notify(UINT code);
    void OpenLink();
    void Repaint() const;

    std::wstring m_text;
    std::wstring m_linkTarget;
    LOGFONTW m_logFont{};
    UniqueFont m_font;
    UINT m_fontDpi = 96;
    int m_pointSize = 0; // 0: the size the control's font had
    COLORREF m_textColor;
    COLORREF m_hoverColor = 0xFF0000;
    COLORREF m_shadowColor = 0xFFFFFF;
    bool m_notifyParent = true;
    LinkKind m_linkKind = LinkKind::None;
    bool m_shadow = false;
    bool m_shadowDownRight = false;
    bool m_baselineCentred = false;
    HCURSOR m_cursor = nullptr;
    bool m_hovered = false;
};
