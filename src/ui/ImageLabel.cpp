/*
 * Paints a label that shows one scaled image. It fills the background with the window behind when
 * transparent, else with a solid colour, then draws the enabled image, a separate disabled image,
 * or a gray tint of the enabled image. Painting goes through a buffered DC, and both images are
 * reloaded at the new DPI after a DPI change.
 */
#include "ui/ImageLabel.h"
#include "ui/BackgroundPaint.h"
#include "ui/BaseDlg.h"
#include "ui/Dpi.h"
#include "ui/HighContrast.h"

bool CImageLabel::Load(CBkgImage& image, std::wstring_view name)
{
    const bool loaded = image.SetImage(name, m_hwnd ? WindowDpi(m_hwnd) : ScreenDpi());
    if (m_hwnd)
        Invalidate();
    // Succeeds only when loading reports success and the image is not empty; the label repaints
    // either way.
    return loaded && !image.IsEmpty();
}

bool CImageLabel::SetImage(std::wstring_view name)
{
    return Load(m_image, name);
}

bool CImageLabel::SetDisabledImage(std::wstring_view name)
{
    return Load(m_disabledImage, name);
}

void CImageLabel::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (m_hwnd)
        Invalidate();
}

void CImageLabel::SetTransparent(bool transparent)
{
    m_transparent = transparent;
    if (m_hwnd)
        Invalidate();
}

void CImageLabel::SetBackgroundColor(COLORREF color)
{
    m_backgroundColor = color;
    if (m_hwnd)
        Invalidate();
}

void CImageLabel::Paint()
{
    PaintDC target(m_hwnd);
    const RECT client = ClientRect();
    // A zero-sized client area is skipped before any buffer is made.
    if (client.right <= client.left || client.bottom <= client.top)
        return;
    BufferedPaint paint(target.get(), client);
    const HDC dc = paint.Dc();
    if (!m_transparent || !PaintBackgroundBehind(m_hwnd, dc, client, POINT{0, 0})) {
        // High contrast replaces the set colour with the system button face.
        UniqueBrush brush(::CreateSolidBrush(IsHighContrast() ? ::GetSysColor(COLOR_BTNFACE) : m_backgroundColor));
        ::FillRect(dc, &client, brush.get());
    }
    if (!m_image.IsEmpty()) {
        const RECT place = ImageLabelImageRect(client, m_image.ScaledSize(WindowDpi(m_hwnd)));
        if (m_enabled)
            m_image.DrawStretched(dc, place);
        else if (!m_disabledImage.IsEmpty())
            m_disabledImage.DrawStretched(dc, place);
        else
            m_image.DrawTintedGray(place, dc, Tint.red, Tint.green, Tint.blue, Alpha);
    }
    paint.Copy();
}

LRESULT CImageLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        // Paint fills the whole client area itself, so erasing is skipped.
        return 1;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_UPDATEUISTATE:
        return 0;
    case WM_DPICHANGED_AFTERPARENT: {
        const UINT dpi = WindowDpi(m_hwnd);
        for (CBkgImage* image : {&m_image, &m_disabledImage}) {
            if (!image->IsEmpty()) {
                // The name is copied out before SetImage reloads the same image object.
                const std::wstring name = image->Name();
                image->SetImage(name, dpi);
            }
        }
        Invalidate();
        return DefProc(message, wParam, lParam);
    }
    default:
        return CWindow::WindowProc(message, wParam, lParam);
    }
}
