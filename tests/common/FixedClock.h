#pragma once
// One fixed local time for tests whose output carries the clock (install it
// with SetClockForTesting): Tuesday 5 March 2013, 14:07:09.
#include "base/Windows.h"

inline SYSTEMTIME FixedClock()
{
    SYSTEMTIME t{};
    t.wYear = 2013;
    t.wMonth = 3;
    t.wDay = 5;
    t.wDayOfWeek = 2;
    t.wHour = 14;
    t.wMinute = 7;
    t.wSecond = 9;
    return t;
}
