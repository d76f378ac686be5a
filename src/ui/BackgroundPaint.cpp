/*
 * Fills a BackgroundPaintContext for a control and has its dialog paint the area. For example,
 * when dcOrigin lies at screen point (300, 200), the offset is (-300, -200), so screen point (310,
 * 205) lands at (10, 5) in dc.
 */
#include "ui/BackgroundPaint.h"
#include "ui/BaseDlg.h"
#include "base/WindowMessages.h"

bool PaintBackgroundBehind(HWND control, HDC dc, const RECT& area, POINT dcOrigin, CBaseDlg* source, WPARAM flags)
{
    BackgroundPaintContext context;
    context.dc = dc;
    context.paint = area;
    ::MapWindowPoints(control, HWND_DESKTOP, reinterpret_cast<POINT*>(&context.paint), 2);
    POINT origin = dcOrigin;
    ::ClientToScreen(control, &origin);
    context.offset = {-origin.x, -origin.y};
    Gdiplus::Graphics graphics(dc);
    if (graphics.GetLastStatus() != Gdiplus::Ok)
        return false;
    context.graphics = &graphics;
    if (source) {
        source->PaintBackground(flags, context);
        return true;
    }
    HWND parent = ::GetParent(control);
    return parent && ::SendMessageW(parent, UM_PAINT_BACKGROUND, flags, reinterpret_cast<LPARAM>(&context)) != 0;
}
