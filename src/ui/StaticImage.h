#pragma once
// A named brand picture stretched over a static control, on the dialog's
// background. A picture the brand cannot supply removes the control, so the
// page shows nothing in its place.
#include "ui/BkgImage.h"
#include "ui/TransStatic.h"
#include <string_view>

class CStaticImage : public CTransStatic {
public:
    // The background comes from the parent dialog; the picture is loaded for
    // the window's DPI. False, and the window destroyed, when it cannot be.
    bool SetImage(std::wstring_view name);
    // Resizes the window, without moving it, to the picture's size at the
    // window's DPI (the source rectangle's when set).
    void SizeToImage();
    // Keeps the width and sets the height to the picture's proportions
    // (fitWidth), or keeps the height and sets the width; not moved.
    void KeepAspect(bool fitWidth);

    CBkgImage& Image() noexcept { return m_image; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawContent(HDC dc, SIZE size) override;

private:
    void Resize(SIZE size);
    CBkgImage m_image;
};
