/*
 * Loads a named picture for the window's DPI and stretches it over the whole client area in
 * DrawContent. The sizing helpers change only the window's size, never its position. A failed load
 * destroys the window, and a DPI change reloads the picture under the same name.
 */
#include "ui/StaticImage.h"
#include "ui/BaseDlg.h"
#include "ui/Dpi.h"
#include <cmath>

bool CStaticImage::SetImage(std::wstring_view name)
{
    BackgroundSource = CBaseDlg::FromHandle(Parent());
    if (!m_image.SetImage(name, WindowDpi(m_hwnd)) || m_image.IsEmpty()) {
        ::DestroyWindow(m_hwnd);
        return false;
    }
    Invalidate();
    return true;
}

void CStaticImage::Resize(SIZE size)
{
    ::SetWindowPos(m_hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CStaticImage::SizeToImage()
{
    if (!m_image.IsEmpty())
        Resize(m_image.ScaledSize(WindowDpi(m_hwnd)));
}

void CStaticImage::KeepAspect(bool fitWidth)
{
    const SIZE image = m_image.Size();
    // A picture with no size leaves the window as it is, which also avoids dividing by zero.
    if (image.cx <= 0 || image.cy <= 0)
        return;
    RECT window{};
    ::GetWindowRect(m_hwnd, &window);
    SIZE size{window.right - window.left, window.bottom - window.top};
    if (fitWidth)
        size.cy = std::lround(static_cast<double>(size.cx) * image.cy / image.cx);
    else
        size.cx = std::lround(static_cast<double>(size.cy) * image.cx / image.cy);
    Resize(size);
}

void CStaticImage::DrawContent(HDC dc, SIZE size)
{
    if (!m_image.IsEmpty())
        m_image.DrawStretched(dc, RECT{0, 0, size.cx, size.cy});
}

LRESULT CStaticImage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DPICHANGED_AFTERPARENT && !m_image.IsEmpty()) {
        // The variant drawn for the new resolution; the source rectangle is logical and stays.
        const RECT source = m_image.SourceRect();
        const std::wstring name = m_image.Name();
        if (m_image.SetImage(name, WindowDpi(m_hwnd)))
            m_image.SetSourceRect(source);
        Invalidate();
    }
    // The message reaches the base class whether or not the picture was reloaded.
    return CTransStatic::WindowProc(message, wParam, lParam);
}
