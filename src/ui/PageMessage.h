#pragma once
// A message box a page shows over the main window (a failed change, an
// operation that could not start). Tests replace it to read what a page says
// without a modal loop.
#include "base/Windows.h"
#include <string>

using PageMessageFunction = int (*)(HWND owner, const std::wstring& text, UINT type);

// MessageBoxW over the main window (when one is registered) with the
// program's name as title; returns the button pressed.
int ShowPageMessage(const std::wstring& text, UINT type = MB_OK | MB_ICONWARNING);

class ScopedPageMessage {
public:
    explicit ScopedPageMessage(PageMessageFunction show);
    ~ScopedPageMessage();
    ScopedPageMessage(const ScopedPageMessage&) = delete;
    ScopedPageMessage& operator=(const ScopedPageMessage&) = delete;

private:
    PageMessageFunction m_previous;
};
