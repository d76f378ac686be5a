/*
 * Out-of-line helpers of the control wrappers.
 */
#include "ui/Controls.h"

std::wstring WindowText(HWND window)
{
    const int length = ::GetWindowTextLengthW(window);
    // One extra character for the terminator; the string is then cut to what was copied, empty on
    // failure.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(window, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

RECT CControl::ClientRect() const
{
    RECT r{};
    ::GetClientRect(m_hwnd, &r);
    return r;
}

RECT CControl::RectInParent() const
{
    RECT r{};
    ::GetWindowRect(m_hwnd, &r);
    ::MapWindowPoints(HWND_DESKTOP, Parent(), reinterpret_cast<POINT*>(&r), 2);
    return r;
}
