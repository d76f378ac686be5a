#pragma once
// A small picture at its own size (scaled to the window's DPI) from the
// client's top-left, over a colour or the dialog's background. Disabled, it
// shows its disabled picture or, without one, a pale tinted monochrome of
// the picture.
#include "ui/BkgImage.h"
#include "ui/ContainsStaticMemDC.h"
#include "ui/ImageLabelMetrics.h"
#include "ui/Window.h"
#include <string_view>

class CImageLabel : public CWindow, public CContainsStaticMemDC {
public:
    // Pictures by name, for the window's DPI; false when the brand has none.
    // Each change shows at the next paint.
    bool SetImage(std::wstring_view name);
    bool SetDisabledImage(std::wstring_view name);
    void SetEnabled(bool enabled);
    bool Enabled() const noexcept { return m_enabled; }
    // Transparent: the parent paints the background; else the colour fills it.
    void SetTransparent(bool transparent);
    void SetBackgroundColor(COLORREF color);

    CBkgImage& Image() noexcept { return m_image; }
    CBkgImage& DisabledImage() noexcept { return m_disabledImage; }

    // The disabled look: the tint and alpha of the monochrome.
    GrayTint Tint;
    float Alpha = 1.0f;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool Load(CBkgImage& image, std::wstring_view name);
    void Paint();

    CBkgImage m_image;
    CBkgImage m_disabledImage;
    COLORREF m_backgroundColor = 0xFFFFFF;
    bool m_transparent = false;
    bool m_enabled = true;
};
