#pragma once
// A GDI+ session: started once per run, shut down after every GDI+ object
// of the run is gone.
#include "base/Unique.h"

struct GdiplusTokenTraits {
    using Handle = ULONG_PTR;
    static Handle Invalid() noexcept { return 0; }
    static bool IsValid(Handle h) noexcept { return h != 0; }
    static void Close(Handle h) noexcept;
};
using UniqueGdiplus = Unique<GdiplusTokenTraits>;

// Throws CErrorCodeException (the GDI+ status, kind none) when GDI+ cannot start.
UniqueGdiplus StartGdiplus();
