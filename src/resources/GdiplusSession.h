#pragma once
// GDI+ for the lifetime of an object: the program holds one from start-up
// to exit, tests one per program. objidl.h must come before gdiplus.h.
#include "base/Windows.h"
#include <objidl.h>
#include <gdiplus.h>

class CGdiplusSession {
public:
    CGdiplusSession();
    ~CGdiplusSession();
    CGdiplusSession(const CGdiplusSession&) = delete;
    CGdiplusSession& operator=(const CGdiplusSession&) = delete;

    // The start-up status; images cannot be decoded unless it is Ok.
    Gdiplus::Status Status() const noexcept { return m_status; }

private:
    ULONG_PTR m_token = 0;
    Gdiplus::Status m_status = Gdiplus::GdiplusNotInitialized;
};
