/*
 * Base of the program's dialogs: binds template controls to wrapper objects and their themes,
 * paints a background, and follows DPI and high-contrast changes. DefaultMessage is where
 * WM_ERASEBKGND, UM_PAINT_BACKGROUND and the DPI messages come in; they lead to PaintBackground,
 * which paints from BackgroundSource, a scaled picture or the class brush, or to DpiChanged, which
 * reloads the picture before OnDpiChanged. The scaled bitmap is cached by client size and dropped
 * each time the picture reloads. PreTranslateMessage offers each message to the registered tab
 * page holders in order until one takes it.
 */
#include "ui/BaseDlg.h"
#include "ui/Dpi.h"
#include "ui/HighContrast.h"
#include "ui/TabPageHolder.h"
#include "ui/ThemedObject.h"
#include "base/LoggingExceptions.h"
#include "base/WindowMessages.h"
#include "brand/BrandDataXMLParser.h"
#include <algorithm>

CBaseDlg::CBaseDlg(int templateId, HWND parent, std::wstring pageName, std::wstring backgroundImageName)
    : PageName(std::move(pageName)), m_templateId(templateId), m_parent(parent), m_imageName(std::move(backgroundImageName))
{
}

HWND CBaseDlg::Create(int templateId, HWND parent)
{
    // The arguments here replace the template and parent given to the constructor.
    m_templateId = templateId;
    m_parent = parent;
    return CreateModeless(parent, templateId);
}

CBaseDlg* CBaseDlg::FromHandle(HWND window) noexcept
{
    return dynamic_cast<CBaseDlg*>(Dialog::FromHandle(window));
}

UINT CBaseDlg::Dpi() const
{
    // Before the window exists, kDefaultDpi is used.
    return m_hwnd ? WindowDpi(m_hwnd) : kDefaultDpi;
}

void CBaseDlg::SetBackgroundImageName(std::wstring name)
{
    m_imageName = std::move(name);
    LoadBackgroundImage();
    if (m_hwnd)
        ::InvalidateRect(m_hwnd, nullptr, TRUE);
}

void CBaseDlg::LoadBackgroundImage()
{
    // The cached scaled bitmap belongs to the previous picture or DPI, so it is dropped first; the
    // picture is released when there is no name, no window yet, or a failed load.
    m_scaled.reset();
    if (m_imageName.empty() || !m_hwnd)
        BackgroundImage.Release();
    else if (!BackgroundImage.SetImage(m_imageName, Dpi()))
        BackgroundImage.Release();
}

bool CBaseDlg::ShowsPicture() const
{
    // High contrast hides the picture even when it is loaded.
    return !BackgroundImage.IsEmpty() && !IsHighContrast();
}

void CBaseDlg::BeforeInit()
{
    // The picture needs the window, so it is loaded here at the window's DPI, and then
    // OnDpiChanged runs with that same DPI.
    RecordDialogUnitMetrics(m_hwnd);
    LoadBackgroundImage();
    OnDpiChanged(Dpi());
}

void CBaseDlg::BuildLocation(LocationPath& path) const
{
    // Only a child (not WS_POPUP) dialog whose parent is a CBaseDlg continues its parent's path; a
    // popup starts a new path with its own PageName.
    const bool child = (::GetWindowLongPtrW(m_hwnd, GWL_STYLE) & WS_POPUP) == 0;
    CBaseDlg* parent = child ? FromHandle(::GetParent(m_hwnd)) : nullptr;
    if (parent)
        parent->BuildLocation(path);
    else
        path.Clear();
    path.Append(PageName, L'/');
}

void CBaseDlg::Bind(CWindow& control, int id, std::wstring_view name)
{
    HWND item = Item(id);
    // A missing control id throws, naming the id and the page.
    if (!item)
        throw CErrorCodeException(ERROR_CONTROL_ID_NOT_FOUND, ERRKIND_WIN32,
                                  L"No control " + std::to_wstring(id) + L" in dialog " + PageName);
    control.Attach(item);
    // Binding the same control again only updates its name, so ReattachThemes themes each control
    // once.
    auto bound = std::find_if(m_bindings.begin(), m_bindings.end(),
                              [&](const Binding& binding) { return binding.control == &control; });
    if (bound != m_bindings.end())
        bound->name = std::wstring(name);
    else
        m_bindings.push_back({&control, std::wstring(name)});
    if (auto* themed = dynamic_cast<CThemedObject*>(&control))
        themed->AttachTheme(&CBrandDataXMLParser::ApplicationTheme(), name);
}

void CBaseDlg::AddKeyboardHolder(CTabPageHolder* holder)
{
    m_holders.push_back(holder);
}

void CBaseDlg::RemoveKeyboardHolder(CTabPageHolder* holder) noexcept
{
    m_holders.erase(std::remove(m_holders.begin(), m_holders.end(), holder), m_holders.end());
}

bool CBaseDlg::PreTranslateMessage(MSG& message)
{
    // The first holder that takes the message stops the search; later holders never see it.
    for (CTabPageHolder* holder : m_holders)
        if (holder->TranslateKey(message))
            return true;
    return false;
}

void CBaseDlg::ReattachThemes()
{
    for (const Binding& binding : m_bindings) {
        if (auto* themed = dynamic_cast<CThemedObject*>(binding.control))
            themed->AttachTheme(&CBrandDataXMLParser::ApplicationTheme(), binding.name);
    }
}

HBRUSH CBaseDlg::ClassBrush() const
{
    auto brush = reinterpret_cast<HBRUSH>(::GetClassLongPtrW(m_hwnd, GCLP_HBRBACKGROUND));
    // The system's dialog class registers none: the dialog face colour then.
    return brush ? brush : ::GetSysColorBrush(COLOR_BTNFACE);
}

void CBaseDlg::PaintBackground(WPARAM flags, BackgroundPaintContext& context)
{
    RECT view{};
    ::GetClientRect(m_hwnd, &view);
    ::MapWindowPoints(m_hwnd, HWND_DESKTOP, reinterpret_cast<POINT*>(&view), 2);
    ::OffsetRect(&view, context.offset.x, context.offset.y);
    RECT destination = context.paint;
    ::OffsetRect(&destination, context.offset.x, context.offset.y);

    const bool picture = ShowsPicture();
    // A background source paints first, except in high contrast; the class brush is used only when
    // there is neither a source nor a picture, and the picture is drawn on top.
    if (BackgroundSource && !IsHighContrast()) {
        BackgroundSource->PaintBackground(flags, context);
    } else if (!picture) {
        RECT fill{};
        if (::IntersectRect(&fill, &view, &destination))
            ::FillRect(context.dc, &fill, ClassBrush());
    }
    if (picture)
        DrawPicture(context.dc, view, destination);
}

void CBaseDlg::DrawPicture(HDC dc, const RECT& view, const RECT& destination)
{
    const SIZE size{view.right - view.left, view.bottom - view.top};
    // The picture is rendered again only when the client size changes.
    if (!m_scaled || size.cx != m_scaledSize.cx || size.cy != m_scaledSize.cy) {
        m_scaled.reset(BackgroundImage.RenderScaled(size.cx, size.cy, m_scaledOpaque));
        m_scaledSize = size;
    }
    RECT part{};
    if (!m_scaled || !::IntersectRect(&part, &view, &destination))
        return;
    UniqueMemoryDC source(::CreateCompatibleDC(dc));
    SelectedObject selected(source.get(), m_scaled.get());
    const int width = part.right - part.left, height = part.bottom - part.top;
    // part is in DC coordinates; subtracting view's origin gives the matching offset inside the
    // scaled bitmap.
    const int fromX = part.left - view.left, fromY = part.top - view.top;
    if (m_scaledOpaque) {
        ::BitBlt(dc, part.left, part.top, width, height, source.get(), fromX, fromY, SRCCOPY);
    } else {
        // AC_SRC_ALPHA blends with the bitmap's per-pixel alpha, which AlphaBlend expects to be
        // premultiplied.
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        ::AlphaBlend(dc, part.left, part.top, width, height, source.get(), fromX, fromY, width, height, blend);
    }
}

void CBaseDlg::EraseBackground(HDC dc)
{
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    PaintBackgroundBehind(m_hwnd, dc, client, POINT{0, 0}, this, 0);
}

void CBaseDlg::DpiChanged(UINT dpi)
{
    LoadBackgroundImage();
    OnDpiChanged(dpi);
    ::InvalidateRect(m_hwnd, nullptr, TRUE);
}

bool CBaseDlg::DefaultMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case WM_ERASEBKGND:
        EraseBackground(reinterpret_cast<HDC>(wParam));
        result = 1;
        return true;
    case UM_PAINT_BACKGROUND:
        // A null context is left to the default handling.
        if (!lParam)
            return false;
        PaintBackground(wParam, *reinterpret_cast<BackgroundPaintContext*>(lParam));
        result = 1;
        return true;
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        // The window moves to the suggested rectangle first, so DpiChanged's work happens at the
        // new size; HIWORD is the new vertical DPI.
        if (suggested)
            ::SetWindowPos(m_hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                           suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        DpiChanged(HIWORD(wParam));
        result = 0;
        return true;
    }
    case WM_DPICHANGED_AFTERPARENT:
        // After the parent's change, the DPI is read back from this window.
        DpiChanged(Dpi());
        result = 0;
        return true;
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
        // High contrast may have been switched.
        ::InvalidateRect(m_hwnd, nullptr, TRUE);
        // Returning false lets the default handling continue.
        return false;
    default:
        return false;
    }
}

bool CBaseDlg::DefaultCommand(int id, int, HWND)
{
    // Enter and Escape arrive as IDOK and IDCANCEL: they do nothing here.
    return id == IDOK || id == IDCANCEL;
}
