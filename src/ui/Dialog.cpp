/*
 * Implements the dialog layer's life cycle and message routing. A dialog is created from an
 * in-memory template with the object as creation parameter; Proc binds it at WM_INITDIALOG under
 * DWLP_USER and a window property, and unbinds it at WM_NCDESTROY before OnFinalMessage. Dispatch
 * tries the child's reflected handler, then the dialog's handler, then the default hook. RunModal
 * runs its own loop until End sets m_ended.
 */
#include "ui/Dialog.h"
#include "ui/LocalResource.h"
#include "ui/Window.h"
#include "logs/DebuggingLog.h"

namespace {
// The window property through which FromHandle finds the object; Proc reads DWLP_USER instead.
constexpr wchar_t kDialogProperty[] = L"Kelvane.Dialog";
} // namespace

// Unbinding before DestroyWindow makes Proc see no object for the destroy messages, so
// OnFinalMessage is not called from here.
Dialog::~Dialog()
{
    // A modeless dialog outliving its object: the window must not call a
    // destroyed object.
    if (m_hwnd && ::IsWindow(m_hwnd)) {
        ::RemovePropW(m_hwnd, kDialogProperty);
        ::SetWindowLongPtrW(m_hwnd, DWLP_USER, 0);
        ::DestroyWindow(m_hwnd);
    }
}

HWND Dialog::CreateFromTemplate(HWND owner, int templateId)
{
    const ResourceBytes found = FindDialogTemplate(templateId);
    if (!found) {
        ::SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The executable's module handle is the instance; `this` rides in the creation parameter and
    // reaches Proc with WM_INITDIALOG.
    return ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), static_cast<LPCDLGTEMPLATEW>(found.data), owner,
                                        &Dialog::Proc, reinterpret_cast<LPARAM>(this));
}

INT_PTR Dialog::RunModal(HWND owner, int templateId)
{
    m_modal = true;
    // Reset so a second run of the same object starts clean.
    m_ended = false;
    m_result = 0;
    // As the system's modal dialogs do: the owner's top-level window is
    // disabled while the dialog runs.
    HWND ownerRoot = owner ? ::GetAncestor(owner, GA_ROOT) : nullptr;
    // Owned by the owner's top-level window, not by the child window passed in.
    HWND hwnd = CreateFromTemplate(ownerRoot, templateId);
    if (!hwnd) {
        // Read at once, before later calls can change it; zero becomes ERROR_CANNOT_MAKE so the
        // caller always gets a reason.
        const DWORD error = ::GetLastError();
        m_modal = false;
        ::SetLastError(error ? error : ERROR_CANNOT_MAKE);
        return -1;
    }
    // Only an owner that was enabled is disabled, so the restore below never enables a window that
    // was disabled before.
    const bool disableOwner = ownerRoot && ::IsWindowEnabled(ownerRoot);
    // OnInit may already have called End: then the dialog is never shown and the loop is skipped.
    if (!m_ended) {
        if (disableOwner)
            ::EnableWindow(ownerRoot, FALSE);
        ::ShowWindow(hwnd, SW_SHOWNORMAL);
        ::UpdateWindow(hwnd);
        RunDialogMessageLoop([&] { return m_ended || !::IsWindow(hwnd); });
    }
    // The owner is enabled before the dialog is destroyed, so activation can return to it.
    if (disableOwner)
        ::EnableWindow(ownerRoot, TRUE);
    if (::IsWindow(hwnd))
        ::DestroyWindow(hwnd);
    m_modal = false;
    // -1 also when the loop stopped without End, because the window was destroyed or WM_QUIT
    // arrived.
    return m_ended ? m_result : -1;
}

HWND Dialog::CreateModeless(HWND owner, int templateId)
{
    m_modal = false;
    return CreateFromTemplate(owner, templateId);
}

void Dialog::End(INT_PTR result)
{
    // The modal loop checks m_ended between messages; destroying the window is left to RunModal.
    if (m_modal) {
        m_result = result;
        m_ended = true;
        // Wakes the loop if it waits.
        ::PostMessageW(m_hwnd, WM_NULL, 0, 0);
    } else if (m_hwnd) {
        ::DestroyWindow(m_hwnd);
    }
}

Dialog* Dialog::FromHandle(HWND window) noexcept
{
    return window ? static_cast<Dialog*>(::GetPropW(window, kDialogProperty)) : nullptr;
}

// The default handlers take nothing, so a message falls through to the next stage and finally to
// the system's dialog processing.
bool Dialog::PreTranslateMessage(MSG&)
{
    return false;
}

bool Dialog::OnCommand(int, int, HWND)
{
    return false;
}

bool Dialog::OnNotify(const NMHDR&, LRESULT&)
{
    return false;
}

bool Dialog::OnMessage(UINT, WPARAM, LPARAM, LRESULT&)
{
    return false;
}

bool Dialog::DefaultMessage(UINT, WPARAM, LPARAM, LRESULT&)
{
    return false;
}

bool Dialog::DefaultCommand(int, int, HWND)
{
    return false;
}

// Messages whose answer is the dialog procedure's return value itself: brushes, item indices, the
// focus flag of WM_INITDIALOG.
bool ReturnsResultDirectly(UINT message) noexcept
{
    switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

INT_PTR CALLBACK Dialog::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Dialog* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<Dialog*>(lParam);
        self->m_hwnd = hwnd;
        ::SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        ::SetPropW(hwnd, kDialogProperty, self);
    } else {
        // Messages such as WM_SETFONT arrive before WM_INITDIALOG: no object yet.
        self = reinterpret_cast<Dialog*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    }
    // FALSE lets the system's dialog manager process the message.
    if (!self)
        return FALSE;
    INT_PTR handled = FALSE;
    try {
        handled = self->Dispatch(message, wParam, lParam);
    } catch (...) {
        // A C++ exception must not cross into the system's code.
        LogCaughtException(GetRootBatch().get(), L"dialog procedure");
        handled = FALSE;
    }
    // After the message was dispatched, so WM_NCDESTROY handlers still see the handle.
    if (message == WM_NCDESTROY) {
        ::RemovePropW(hwnd, kDialogProperty);
        ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        self->m_hwnd = nullptr;
        // The last use of the object: it may delete itself here.
        try {
            self->OnFinalMessage();
        } catch (...) {
            LogCaughtException(GetRootBatch().get(), L"dialog procedure");
        }
    }
    return handled;
}

bool Dialog::ReflectToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    HWND child = nullptr;
    switch (message) {
    case WM_COMMAND:
        child = reinterpret_cast<HWND>(lParam);
        break;
    case WM_NOTIFY:
        child = reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
        break;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Menu items have no child window to reflect to.
        if (item->CtlType != ODT_MENU)
            child = item->hwndItem;
        break;
    }
    case WM_MEASUREITEM: {
        const auto* item = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
        if (item->CtlType != ODT_MENU)
            child = ::GetDlgItem(m_hwnd, static_cast<int>(item->CtlID));
        break;
    }
    // WM_CTLCOLORDLG is absent: its lParam is the dialog itself.
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        child = reinterpret_cast<HWND>(lParam);
        break;
    default:
        return false;
    }
    // Menu and accelerator commands have a null lParam; a message about the dialog itself is never
    // reflected.
    if (!child || child == m_hwnd)
        return false;
    CWindow* control = CWindow::FromHandle(child);
    // Only children bound to a CWindow object take part.
    return control && control->OnReflectedMessage(message, wParam, lParam, result);
}

INT_PTR Dialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    bool handled = false;
    switch (message) {
    case WM_INITDIALOG:
        BeforeInit();
        return OnInit() ? TRUE : FALSE;
    case WM_COMMAND:
        handled = ReflectToChild(message, wParam, lParam, result);
        if (!handled) {
            const int id = LOWORD(wParam), code = HIWORD(wParam);
            HWND control = reinterpret_cast<HWND>(lParam);
            // DefaultCommand runs only when OnCommand declines.
            handled = OnCommand(id, code, control) || DefaultCommand(id, code, control);
        }
        break;
    case WM_NOTIFY:
        handled = ReflectToChild(message, wParam, lParam, result) ||
                  OnNotify(*reinterpret_cast<const NMHDR*>(lParam), result) ||
                  DefaultMessage(message, wParam, lParam, result);
        break;
    default:
        handled = ReflectToChild(message, wParam, lParam, result) || OnMessage(message, wParam, lParam, result) ||
                  DefaultMessage(message, wParam, lParam, result);
        break;
    }
    if (!handled)
        return FALSE;
    // Other handled messages report their result through DWLP_MSGRESULT and return TRUE.
    if (ReturnsResultDirectly(message))
        return static_cast<INT_PTR>(result);
    if (m_hwnd)
        ::SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT, result);
    return TRUE;
}

bool TranslateDialogMessage(MSG& message)
{
    if (!message.hwnd)
        return false;
    HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
    // Visits the message's window, each parent, and the top-level window, then stops.
    for (HWND w = message.hwnd; w; w = (w == root) ? nullptr : ::GetParent(w)) {
        if (Dialog* dialog = Dialog::FromHandle(w)) {
            if (dialog->PreTranslateMessage(message))
                return true;
        }
    }
    // IsDialogMessageW runs only for a top-level dialog of this layer; other windows' messages
    // pass through.
    if (root && Dialog::FromHandle(root))
        return ::IsDialogMessageW(root, &message) != FALSE;
    return false;
}
