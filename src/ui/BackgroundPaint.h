#pragma once
// The hand-off by which a control has its dialog paint the piece of
// background that lies under it.
#include "base/Windows.h"
#include <objidl.h>
#include <gdiplus.h>

class CBaseDlg;

struct BackgroundPaintContext {
    // Where to paint (the shared buffer or the control's own erase context).
    HDC dc = nullptr;
    // GDI+ graphics on dc, made by the requester for the one request.
    Gdiplus::Graphics* graphics = nullptr;
    // The area to fill, in screen coordinates.
    RECT paint{};
    // Added to a screen coordinate to give a coordinate in dc.
    POINT offset{};
};

// Has the window behind `control` paint `area` (client coordinates of the
// control) into dc, whose (0, 0) lies at `dcOrigin` of the control's client
// area: the area's top-left for a buffer, (0, 0) for the control's own DC.
// Asks `source` directly when given, else sends UM_PAINT_BACKGROUND to the
// control's parent. False when nobody painted.
bool PaintBackgroundBehind(HWND control, HDC dc, const RECT& area, POINT dcOrigin, CBaseDlg* source = nullptr,
                           WPARAM flags = 0);
