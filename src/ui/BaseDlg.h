#pragma once
// The skinned dialog every window and page of the program is made of: a
// name in the theme's location paths, a brand picture stretched over the
// client area (or the picture of another dialog continued under this one),
// the background hand-off to its controls, and the binding of controls to
// their objects and the theme. Enter and Escape do nothing unless a
// subclass handles IDOK or IDCANCEL itself.
#include "ui/BackgroundPaint.h"
#include "ui/BkgImage.h"
#include "ui/Dialog.h"
#include "ui/Window.h"
#include "brand/LocationPath.h"
#include "base/Unique.h"
#include <string>
#include <string_view>
#include <vector>

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
#ifndef WM_DPICHANGED_AFTERPARENT
#define WM_DPICHANGED_AFTERPARENT 0x02E3
#endif

class CTabPageHolder;

class CBaseDlg : public Dialog {
public:
    // The picture is loaded when the window exists, for the window's DPI.
    CBaseDlg(int templateId, HWND parent, std::wstring pageName, std::wstring backgroundImageName = {});

    // A modeless dialog (a page inside its parent); null on failure.
    HWND Create(int templateId, HWND parent);
    HWND Create() { return Create(m_templateId, m_parent); }
    // Runs the dialog modally over the parent given at construction.
    INT_PTR DoModal() { return RunModal(m_parent, m_templateId); }

    // The dialog's name in location paths ("dlgMainWindow", "pgOverView").
    std::wstring PageName;
    // Empty when the brand has no such picture.
    CBkgImage BackgroundImage;
    // Paints this dialog's background instead (main pages: their parent).
    CBaseDlg* BackgroundSource = nullptr;

    // Paints the background into the context (also for UM_PAINT_BACKGROUND).
    virtual void PaintBackground(WPARAM flags, BackgroundPaintContext& context);
    // The path of this dialog: its parent skinned dialog's path when it is a
    // child window, then its own PageName after '/'.
    virtual void BuildLocation(LocationPath& path) const;

    // Subclasses the dialog item `id` to `control`; a themed control is
    // attached to the application's theme under `name`. Throws
    // CErrorCodeException when the item is missing.
    void Bind(CWindow& control, int id, std::wstring_view name = {});
    // Attaches every bound themed control again (after the theme changed).
    void ReattachThemes();

    const std::wstring& BackgroundImageName() const noexcept { return m_imageName; }
    void SetBackgroundImageName(std::wstring name);
    // Whether a picture is drawn (there is one and high contrast is off).
    bool ShowsPicture() const;
    int TemplateId() const noexcept { return m_templateId; }
    // The window's DPI (96 before it exists).
    UINT Dpi() const;

    // The skinned dialog of a window, or null.
    static CBaseDlg* FromHandle(HWND window) noexcept;

    // Page holders of this dialog see its keyboard first (Ctrl+Tab).
    void AddKeyboardHolder(CTabPageHolder* holder);
    void RemoveKeyboardHolder(CTabPageHolder* holder) noexcept;
    bool PreTranslateMessage(MSG& message) override;

protected:
    void BeforeInit() override;
    bool DefaultMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool DefaultCommand(int id, int code, HWND control) override;
    // After the window's DPI changed (the background picture is reloaded
    // already) and once before OnInit: fonts, other pictures. Overrides call
    // their base's.
    virtual void OnDpiChanged(UINT /*dpi*/) {}

    // The brush the window class registers (GCL_HBRBACKGROUND), else the
    // dialog face colour's.
    HBRUSH ClassBrush() const;

private:
    void LoadBackgroundImage();
    // Draws the part of the picture under `destination`, the picture laid
    // over `view` (both in dc's coordinates), from the scaled copy.
    void DrawPicture(HDC dc, const RECT& view, const RECT& destination);
    void EraseBackground(HDC dc);
    void DpiChanged(UINT dpi);

    struct Binding {
        CWindow* control;
        std::wstring name;
    };
    int m_templateId;
    HWND m_parent;
    std::wstring m_imageName;
    std::vector<Binding> m_bindings;
    std::vector<CTabPageHolder*> m_holders;
    // The picture stretched once to the client size: every paint copies
    // from it, so a page edge shows the same pixels as the dialog around it.
    UniqueBitmap m_scaled;
    SIZE m_scaledSize{};
    bool m_scaledOpaque = false;
};
