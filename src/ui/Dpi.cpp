/*
 * Answers DPI queries: the screen's from device caps, a window's through GetDpiForWindow when
 * user32 exports it, falling back to the screen value. It also records the dialog-unit scale of
 * the first dialog that maps successfully.
 */
#include "ui/Dpi.h"
#include "base/Unique.h"

namespace {

UINT ScreenCaps(int index)
{
    WindowDC screen(nullptr);
    if (!screen)
        return kDefaultDpi;
    const int value = ::GetDeviceCaps(screen.get(), index);
    // A missing screen DC or a non-positive answer gives kDefaultDpi.
    return value > 0 ? static_cast<UINT>(value) : kDefaultDpi;
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);

GetDpiForWindowFn DpiForWindowEntry()
{
    // Looked up at run time: older systems have no per-window DPI.
    static const GetDpiForWindowFn entry = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    return entry;
}

DialogUnitMetrics g_metrics;

} // namespace

UINT ScreenDpi()
{
    return ScreenCaps(LOGPIXELSX);
}

UINT ScreenDpiY()
{
    return ScreenCaps(LOGPIXELSY);
}

UINT WindowDpi(HWND window)
{
    if (window) {
        if (GetDpiForWindowFn entry = DpiForWindowEntry()) {
            const UINT dpi = entry(window);
            // Zero, as for an invalid window, falls through to the screen DPI.
            if (dpi != 0)
                return dpi;
        }
    }
    return ScreenDpi();
}

const DialogUnitMetrics& RecordedDialogUnitMetrics()
{
    return g_metrics;
}

void RecordDialogUnitMetrics(HWND dialog)
{
    if (g_metrics.x != 0)
        return;
    // Mapping 65536 units gives pixels scaled by 2^16: at 1.5 pixels per unit, x becomes 98304. A
    // failed mapping leaves x at 0, so a later call tries again.
    RECT r{0, 0, 65536, 65536};
    if (::MapDialogRect(dialog, &r)) {
        g_metrics.x = r.right;
        g_metrics.y = r.bottom;
    }
}

RECT DialogUnitsToPixels(HWND dialog, RECT units)
{
    ::MapDialogRect(dialog, &units);
    return units;
}
