#pragma once
// Local time with a seam for tests, and the strftime-style formats the logs
// and settings use, always with English names whatever the user's locale.
#include "base/Windows.h"
#include <string>

SYSTEMTIME LocalNow();
// Replaces the clock (nullptr restores the real one). For tests.
void SetClockForTesting(SYSTEMTIME (*clock)());

// Supports %A %B %d %m %Y %H %M %S %p and %%; other characters are copied.
std::wstring FormatTime(const SYSTEMTIME& time, const wchar_t* format);
