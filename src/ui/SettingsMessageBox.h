#pragma once
// The message boxes of the settings and schedule pages (questions, failures),
// titled with the program's name, through one replaceable function: a window
// test answers them instead of a user.
#include "base/Windows.h"
#include <functional>
#include <string>

using SettingsMessageBoxFunction = std::function<int(HWND owner, const std::wstring& text, UINT type)>;

// Shows the box (or asks the installed replacement); returns the button.
int SettingsMessageBox(HWND owner, const std::wstring& text, UINT type);

// Installs a replacement for its lifetime.
class ScopedSettingsMessageBox {
public:
    explicit ScopedSettingsMessageBox(SettingsMessageBoxFunction box);
    ~ScopedSettingsMessageBox();
    ScopedSettingsMessageBox(const ScopedSettingsMessageBox&) = delete;
    ScopedSettingsMessageBox& operator=(const ScopedSettingsMessageBox&) = delete;

private:
    SettingsMessageBoxFunction m_previous;
};
