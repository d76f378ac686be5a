#pragma once
// Resolution helpers. Each window is drawn for its own DPI (the monitor's
// under per-monitor awareness, else the screen's); sizes the program states
// in 96-DPI pixels are scaled by DPI / 96.
#include "base/Windows.h"

constexpr UINT kDefaultDpi = 96;

// The screen's horizontal DPI (LOGPIXELSX); 96 when no screen DC can be had.
UINT ScreenDpi();
// The screen's vertical DPI (LOGPIXELSY); 96 when no screen DC can be had.
UINT ScreenDpiY();
// GetDpiForWindow where the system has it, else the screen's.
UINT WindowDpi(HWND window);

// value * dpi / 96, rounded (MulDiv).
inline int ScaleForDpi(int value, UINT dpi) { return ::MulDiv(value, static_cast<int>(dpi), kDefaultDpi); }
inline int ScaleForWindow(int value, HWND window) { return ScaleForDpi(value, WindowDpi(window)); }

// A font height for a size in tenths of a point at the given DPI (negative:
// character height, as CreateFontIndirectW wants it).
inline LONG FontHeightForDpi(int tenthsOfPoint, UINT dpi) { return -::MulDiv(static_cast<int>(dpi), tenthsOfPoint, 720); }

// The pixels that 65536 horizontal and vertical dialog units make, recorded
// at the first initialisation of a skinned dialog; pages convert their own
// dialog units with them. Zero until recorded.
struct DialogUnitMetrics {
    LONG x = 0;
    LONG y = 0;
    POINT ToPixels(POINT units) const
    {
        return {static_cast<LONG>(::MulDiv(units.x, x, 65536)), static_cast<LONG>(::MulDiv(units.y, y, 65536))};
    }
};
const DialogUnitMetrics& RecordedDialogUnitMetrics();
// Records the metrics from this dialog, once per process.
void RecordDialogUnitMetrics(HWND dialog);
// Dialog units of this dialog (its font and DPI) in pixels.
RECT DialogUnitsToPixels(HWND dialog, RECT units);
