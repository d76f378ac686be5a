#pragma once
// An icon drawn at its own size on white. The icon belongs to whoever set it.
#include "ui/Window.h"

class CStaticIcon : public CWindow {
public:
    HICON Icon() const noexcept { return m_icon; }
    // Through the control's own messages.
    HICON SetIcon(HICON icon) { return reinterpret_cast<HICON>(::SendMessageW(m_hwnd, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0)); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HICON m_icon = nullptr;
};
