/*
 * Routes settings message boxes through one process-wide replaceable function. The scoped object
 * swaps a replacement in and restores the previous one on destruction, so nested scopes unwind in
 * order.
 */
#include "ui/SettingsMessageBox.h"
#include "config/Installation.h"
#include <utility>

namespace {
SettingsMessageBoxFunction& Replacement()
{
    static SettingsMessageBoxFunction box;
    return box;
}
} // namespace

int SettingsMessageBox(HWND owner, const std::wstring& text, UINT type)
{
    // An empty function tests false and falls through to MessageBoxW.
    if (const SettingsMessageBoxFunction& box = Replacement())
        return box(owner, text, type);
    return ::MessageBoxW(owner, text.c_str(), Installation().ProgramName.c_str(), type);
}

ScopedSettingsMessageBox::ScopedSettingsMessageBox(SettingsMessageBoxFunction box)
    : m_previous(std::exchange(Replacement(), std::move(box)))
{
}

ScopedSettingsMessageBox::~ScopedSettingsMessageBox()
{
    Replacement() = std::move(m_previous);
}
