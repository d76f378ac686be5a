#pragma once
// A static control painted through the shared buffer over the picture of its
// dialog (or a plain colour), so that what it shows sits on the dialog's
// background without a visible box. Subclasses draw their content.
#include "ui/ContainsStaticMemDC.h"
#include "ui/Window.h"

class CBaseDlg;

class CTransStatic : public CWindow, public CContainsStaticMemDC {
public:
    // The dialog that paints the background behind the control; none: the
    // background colour fills it.
    CBaseDlg* BackgroundSource = nullptr;
    COLORREF BackgroundColor = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Draws the content into the buffer, whose (0, 0) is the client's
    // top-left; the background is there already.
    virtual void DrawContent(HDC dc, SIZE size);
    // Fills the area (client coordinates, at the buffer's origin) with the
    // background: the source's picture or the background colour.
    virtual void PaintBackground(HDC dc, const RECT& area);

private:
    void Paint();
};
