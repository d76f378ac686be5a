/*
 * One process-wide pointer holds the registered main window.
 */
#include "ui/MainWindow.h"

namespace {
IMainWindow* g_mainWindow = nullptr;
}

IMainWindow* MainWindow() noexcept
{
    return g_mainWindow;
}

void SetMainWindow(IMainWindow* window) noexcept
{
    g_mainWindow = window;
}
