/*
 * Paints the icon itself: STM_SETICON stores the handle and returns the previous one, the
 * background is filled white, and painting draws at the top-left.
 */
#include "ui/StaticIcon.h"
#include "base/Unique.h"

LRESULT CStaticIcon::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case STM_SETICON: {
        HICON previous = m_icon;
        m_icon = reinterpret_cast<HICON>(wParam);
        Invalidate(true);
        return reinterpret_cast<LRESULT>(previous);
    }
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(m_icon);
    case WM_ERASEBKGND: {
        const RECT client = ClientRect();
        ::FillRect(reinterpret_cast<HDC>(wParam), &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        return 1;
    }
    case WM_PAINT: {
        PaintDC dc(m_hwnd);
        if (m_icon)
            ::DrawIconEx(dc.get(), 0, 0, m_icon, 0, 0, 0, nullptr, DI_NORMAL);
        return 0;
    }
    default:
        return CWindow::WindowProc(message, wParam, lParam);
    }
}
