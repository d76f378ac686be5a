/*
 * Binds a control object to an existing window by subclassing it with the object as reference data
 * and storing the object in a window property, so FromHandle can find it again. Attach checks the
 * window, refuses one bound to a different object, leaves any window it held before, and only then
 * subclasses. Every message passes through SubclassProc, which calls the virtual WindowProc, falls
 * back to default processing if that throws, and detaches at WM_NCDESTROY, so the object keeps no
 * handle to a destroyed window.
 */
#include "ui/Window.h"
#include "base/LoggingExceptions.h"
#include "logs/DebuggingLog.h"

namespace {
// One subclass id for every control object of the program.
constexpr UINT_PTR kSubclassId = 0x4B56; // "KV"
// The object of a window, for lookups (the import library of the common
// controls lacks GetWindowSubclass).
constexpr wchar_t kControlProperty[] = L"Kelvane.Control";
} // namespace

CWindow::~CWindow()
{
    Detach();
}

void CWindow::Attach(HWND window)
{
    if (!window || !::IsWindow(window))
        throw CErrorCodeException(ERROR_INVALID_WINDOW_HANDLE, ERRKIND_WIN32, L"No window to bind a control to");
    // Attaching to the window already held does nothing, so OnAttached is not run twice.
    if (m_hwnd == window)
        return;
    CWindow* bound = FromHandle(window);
    if (bound && bound != this)
        throw CErrorCodeException(ERROR_ALREADY_EXISTS, ERRKIND_WIN32, L"The window is bound to another control");
    // An object holds at most one window: the old one loses its subclass and property before the
    // new one gets them.
    Detach();
    if (!::SetWindowSubclass(window, &CWindow::SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this)))
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32, L"The control could not be subclassed");
    ::SetPropW(window, kControlProperty, this);
    // m_hwnd is set only after subclassing succeeded, so a throw above leaves the object detached.
    m_hwnd = window;
    OnAttached();
}

void CWindow::Detach() noexcept
{
    if (!m_hwnd)
        return;
    ::RemoveWindowSubclass(m_hwnd, &CWindow::SubclassProc, kSubclassId);
    ::RemovePropW(m_hwnd, kControlProperty);
    m_hwnd = nullptr;
}

CWindow* CWindow::FromHandle(HWND window) noexcept
{
    return window ? static_cast<CWindow*>(::GetPropW(window, kControlProperty)) : nullptr;
}

bool CWindow::OnReflectedMessage(UINT, WPARAM, LPARAM, LRESULT&)
{
    return false;
}

LRESULT CWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefProc(message, wParam, lParam);
}

LRESULT CWindow::DefProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefSubclassProc(m_hwnd, message, wParam, lParam);
}

LRESULT CALLBACK CWindow::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR refData)
{
    auto* self = reinterpret_cast<CWindow*>(refData);
    LRESULT result = 0;
    bool failed = false;
    try {
        result = self->WindowProc(message, wParam, lParam);
    } catch (...) {
        // A C++ exception must not cross into the system's code.
        LogCaughtException(GetRootBatch().get(), L"control window procedure");
        failed = true;
    }
    if (failed)
        result = ::DefSubclassProc(window, message, wParam, lParam);
    // The handle comparison makes sure the object is still bound to this window before it lets go
    // of it.
    if (message == WM_NCDESTROY && self->m_hwnd == window)
        self->Detach();
    return result;
}
