/*
 * Paints a static control into an off-screen buffer: the background first (the source dialog's
 * picture or a flat colour), then the subclass content, then one copy to the screen.
 */
#include "ui/TransStatic.h"
#include "ui/BackgroundPaint.h"
#include "ui/BaseDlg.h"
#include "ui/HighContrast.h"

LRESULT CTransStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        // The background is painted once, in the buffer.
        return 1;
    case WM_PAINT:
        Paint();
        return 0;
    default:
        return CWindow::WindowProc(message, wParam, lParam);
    }
}

void CTransStatic::Paint()
{
    PaintDC target(m_hwnd);
    const RECT client = ClientRect();
    // An empty client area paints nothing.
    if (client.right <= client.left || client.bottom <= client.top)
        return;
    BufferedPaint paint(target.get(), client);
    PaintBackground(paint.Dc(), client);
    DrawContent(paint.Dc(), SIZE{client.right - client.left, client.bottom - client.top});
    paint.Copy();
}

void CTransStatic::PaintBackground(HDC dc, const RECT& area)
{
    // Falls back to the flat fill when there is no source or it fails to paint.
    if (BackgroundSource && PaintBackgroundBehind(m_hwnd, dc, area, POINT{area.left, area.top}, BackgroundSource))
        return;
    // In high contrast a brand colour gives way to the dialog face.
    const COLORREF color = IsHighContrast() ? ::GetSysColor(COLOR_BTNFACE) : BackgroundColor;
    UniqueBrush brush(::CreateSolidBrush(color));
    // The buffer starts at (0, 0), so the fill uses only the area's size.
    const RECT fill{0, 0, area.right - area.left, area.bottom - area.top};
    ::FillRect(dc, &fill, brush.get());
}

void CTransStatic::DrawContent(HDC, SIZE) {}
