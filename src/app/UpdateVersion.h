#pragma once
// Version texts ("2.3.125") compared part by part as numbers: 2.3.99 is older
// than 2.3.125. Missing parts count as 0; a part that is not a number is
// compared as text without regard to case.
#include <string_view>

// <0, 0, >0 as a is older than, equal to, newer than b.
int CompareVersions(std::wstring_view a, std::wstring_view b);
// An update is offered: available is not empty and newer than current.
bool IsNewerVersion(std::wstring_view current, std::wstring_view available);
