/*
 * Starts GDI+ and holds its token in Unique, so GdiplusShutdown runs when the owner releases it; a
 * failed start throws with the GDI+ status.
 */
#include "base/GdiplusSession.h"
#include "base/LoggingExceptions.h"
#include <objidl.h>
#include <gdiplus.h>

void GdiplusTokenTraits::Close(Handle h) noexcept
{
    Gdiplus::GdiplusShutdown(h);
}

UniqueGdiplus StartGdiplus()
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    const Gdiplus::Status status = Gdiplus::GdiplusStartup(&token, &input, nullptr);
    if (status != Gdiplus::Ok)
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NONE, L"GDI+ could not be started");
    return UniqueGdiplus(token);
}
