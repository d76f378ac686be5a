#pragma once
// The button box of identical picture buttons, each with a small icon: one
// painter draws every button.
#include "ui/BaseButtonBoxFixed.h"
#include "ui/LayoutRect.h"
#include "base/Unique.h"

class CButtonBoxIdentical : public CBaseButtonBoxFixed {
public:
    struct ButtonInfo : BaseButtonInfo {
        ButtonInfo(std::wstring text, WORD commandId, HICON smallIcon)
            : BaseButtonInfo(std::move(text), commandId), smallIcon(smallIcon)
        {
        }
        UniqueIcon smallIcon; // owned
    };

    CButtonBoxIdentical();

    // Two buttons per row; the rows are made again.
    void SetColumnsTwo();
    // Appends a button (the box owns the icon); returns its index.
    int AddButton(const std::wstring& text, WORD commandId, HICON smallIcon);
    // Replaces the info at an index, or appends; returns the index.
    int SetButton(int index, std::unique_ptr<ButtonInfo> info);

    Painter& GetPainter() noexcept { return m_painter; }
    LayoutSpec IconLayout;

    bool OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    std::wstring GetCurrentText() override;
    void DrawButtonExtra(HDC dc, const RECT& rect) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void DrawRow(const DRAWITEMSTRUCT& item);

    Painter m_painter;
    int m_drawing = -1;
};
