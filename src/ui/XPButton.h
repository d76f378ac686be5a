#pragma once
// The picture push button: owner-drawn through the button painter over the
// piece of its dialog's picture that lies behind it, with hover tracking.
// It stays a tab stop; mnemonics and the focus rectangle are drawn.
#include "ui/ButtonPainter.h"
#include "ui/ContainsStaticMemDC.h"
#include "ui/ThemedObject.h"
#include "ui/Window.h"
#include <optional>

class CXPButton : public CWindow, public CThemedObject, public CContainsStaticMemDC {
public:
    class Painter : public CButtonPainter {
    public:
        explicit Painter(CXPButton& owner) : m_owner(owner) {}
        std::wstring GetText() override;
        HFONT GetFont() override;
        // The painter's own font (borrowed); null: the button font, else the parent's.
        HFONT Font = nullptr;

    private:
        CXPButton& m_owner;
    };

    CXPButton();
    ~CXPButton() override;

    // Pictures by name (null: the slot stays), loaded for the button's DPI.
    void SetImages(const wchar_t* normal, const wchar_t* hover, const wchar_t* selected,
                   const wchar_t* hoverBackdrop = nullptr);
    // Resizes the button to its pictures' size when it is off by a few
    // pixels, keeping it centred.
    void SnapToImageSize();
    // Without: the area behind the button is filled with white.
    void SetBackgroundFromParent(bool fromParent) { m_backgroundFromParent = fromParent; }
    bool BackgroundFromParent() const noexcept { return m_backgroundFromParent; }

    Painter& GetPainter() noexcept { return m_painter; }
    UINT Dpi() const;

    void BuildLocation(LocationPath& path) override;
    const wchar_t* GetThemeClass() const override { return L"button"; }
    void ApplyTheme() override;
    bool OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnAttached() override;
    // An owner-draw request.
    virtual void DrawItem(const DRAWITEMSTRUCT& item);
    // The painter's flags for an item state (focus, selected, disabled).
    void FlagsFromItemState(UINT itemState);
    UINT UiState() const;

    Painter m_painter;

private:
    void PaintBackground(HDC dc, const RECT& area);

    bool m_tracking = false;
    bool m_backgroundFromParent = true;
};

// The button rectangle snapped to its pictures' size: when the width and
// height each differ from the target by at most `tolerance` pixels and not
// both by 0, the target size, kept centred on the old rectangle; otherwise
// nothing (the button stays as it is).
std::optional<RECT> SnapRectToImageSize(const RECT& button, SIZE target, int tolerance);
