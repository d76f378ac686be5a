/*
 * Page messages go through a replaceable function pointer that defaults to MessageBoxW over the
 * main window. ScopedPageMessage swaps in another function for its lifetime and then restores the
 * one before it.
 */
#include "ui/PageMessage.h"
#include "ui/MainWindow.h"
#include "config/Installation.h"

namespace {

int MessageBoxOver(HWND owner, const std::wstring& text, UINT type)
{
    const std::wstring& title = Installation().ProgramName;
    // An empty program name passes a null title, so MessageBoxW uses its default caption.
    return ::MessageBoxW(owner, text.c_str(), title.empty() ? nullptr : title.c_str(), type);
}

PageMessageFunction g_show = &MessageBoxOver;

} // namespace

int ShowPageMessage(const std::wstring& text, UINT type)
{
    IMainWindow* window = MainWindow();
    return g_show(window ? window->Handle() : nullptr, text, type);
}

// Each scope restores what it replaced, so nested scopes unwind in reverse order.
ScopedPageMessage::ScopedPageMessage(PageMessageFunction show) : m_previous(g_show)
{
    g_show = show;
}

ScopedPageMessage::~ScopedPageMessage()
{
    g_show = m_previous;
}
