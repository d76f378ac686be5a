/*
 * Wraps Win32 handles and device-context state in owners tied to a scope. Unique holds one handle
 * and takes its empty value, validity test and close call from a traits struct, so each alias
 * differs only in those three. It is move-only, and reset closes the old handle before storing the
 * new one. WindowDC, PaintDC, SelectedObject, SavedDC and ScopeExit pair an action in the
 * constructor with its undo in the destructor and cannot be copied.
 */
#pragma once
// One RAII owner for every handle family; a traits class says what is
// invalid and how to close. Predefined registry roots, GetModuleHandle
// results and stock GDI objects are never put into an owner.
#include "base/Windows.h"
#include <utility>

template <class Traits>
class Unique {
public:
    using Handle = typename Traits::Handle;

    Unique() noexcept = default;
    explicit Unique(Handle h) noexcept : m_h(h) {}
    // The source is left holding Traits::Invalid(), so its destructor closes nothing.
    Unique(Unique&& o) noexcept : m_h(o.release()) {}
    Unique& operator=(Unique&& o) noexcept
    {
        // Self-move keeps the handle: release empties m_h first, so reset finds nothing to close
        // and stores the same value back.
        reset(o.release());
        return *this;
    }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    ~Unique() { reset(); }

    Handle get() const noexcept { return m_h; }
    // Validity comes from the traits' test, not a comparison with Invalid(): an owner of
    // INVALID_HANDLE_VALUE under KernelHandleTraits tests false.
    explicit operator bool() const noexcept { return Traits::IsValid(m_h); }
    // The caller becomes responsible for closing the returned handle.
    Handle release() noexcept { return std::exchange(m_h, Traits::Invalid()); }
    void reset(Handle h = Traits::Invalid()) noexcept
    {
        if (Traits::IsValid(m_h))
            Traits::Close(m_h);
        m_h = h;
    }
    // For out-parameter APIs: any held handle is closed first, then the API writes straight into
    // m_h.
    Handle* put() noexcept
    {
        reset();
        return &m_h;
    }

private:
    Handle m_h = Traits::Invalid();
};

struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() noexcept { return nullptr; }
    // Both null and INVALID_HANDLE_VALUE count as invalid because kernel APIs report failure with
    // one or the other, depending on the call.
    static bool IsValid(Handle h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { ::CloseHandle(h); }
};

struct FindHandleTraits {
    using Handle = HANDLE;
    // FindFirstFileW reports failure with INVALID_HANDLE_VALUE, so that is the empty state here.
    static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { ::FindClose(h); }
};

struct RegKeyTraits {
    using Handle = HKEY;
    static Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ::RegCloseKey(h); }
};

struct ModuleTraits {
    using Handle = HMODULE;
    static Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ::FreeLibrary(h); }
};

struct LocalMemTraits {
    using Handle = HLOCAL;
    static Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ::LocalFree(h); }
};

// GDI objects made by the program (never stock objects).
template <class H>
struct GdiObjectTraits {
    using Handle = H;
    static Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ::DeleteObject(h); }
};

// Memory device contexts (CreateCompatibleDC).
struct MemoryDCTraits {
    using Handle = HDC;
    static Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ::DeleteDC(h); }
};

// Icons and cursors the program created or loaded without LR_SHARED.
struct IconTraits {
    using Handle = HICON;
    static Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ::DestroyIcon(h); }
};

struct MenuTraits {
    using Handle = HMENU;
    static Handle Invalid() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { ::DestroyMenu(h); }
};

using UniqueHandle = Unique<KernelHandleTraits>;
using UniqueFind = Unique<FindHandleTraits>;
using UniqueRegKey = Unique<RegKeyTraits>;
using UniqueModule = Unique<ModuleTraits>;
using UniqueLocal = Unique<LocalMemTraits>;
using UniqueBitmap = Unique<GdiObjectTraits<HBITMAP>>;
using UniqueFont = Unique<GdiObjectTraits<HFONT>>;
using UniqueBrush = Unique<GdiObjectTraits<HBRUSH>>;
using UniquePen = Unique<GdiObjectTraits<HPEN>>;
using UniqueRegion = Unique<GdiObjectTraits<HRGN>>;
using UniqueMemoryDC = Unique<MemoryDCTraits>;
using UniqueIcon = Unique<IconTraits>;
using UniqueMenu = Unique<MenuTraits>;

// A window's device context from GetDC, released to its window.
class WindowDC {
public:
    // m_window is kept because ReleaseDC needs the window the DC came from. A failed GetDC leaves
    // m_dc null, and then nothing is released.
    explicit WindowDC(HWND window) noexcept : m_window(window), m_dc(::GetDC(window)) {}
    ~WindowDC()
    {
        if (m_dc)
            ::ReleaseDC(m_window, m_dc);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const noexcept { return m_dc; }
    explicit operator bool() const noexcept { return m_dc != nullptr; }

private:
    HWND m_window;
    HDC m_dc;
};

// BeginPaint .. EndPaint.
class PaintDC {
public:
    explicit PaintDC(HWND window) noexcept : m_window(window) { m_dc = ::BeginPaint(window, &m_paint); }
    // EndPaint runs unconditionally, pairing the BeginPaint made in the constructor.
    ~PaintDC() { ::EndPaint(m_window, &m_paint); }
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;
    HDC get() const noexcept { return m_dc; }
    const PAINTSTRUCT& Info() const noexcept { return m_paint; }

private:
    HWND m_window;
    PAINTSTRUCT m_paint{};
    HDC m_dc = nullptr;
};

// An object selected into a device context for a scope; the previous one
// comes back at the end.
class SelectedObject {
public:
    // A null object selects nothing and leaves m_previous null, so the destructor restores
    // nothing.
    SelectedObject(HDC dc, HGDIOBJ object) noexcept : m_dc(dc), m_previous(object ? ::SelectObject(dc, object) : nullptr) {}
    ~SelectedObject()
    {
        // HGDI_ERROR means the selection failed, so there is no earlier object to put back.
        if (m_previous && m_previous != HGDI_ERROR)
            ::SelectObject(m_dc, m_previous);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

// SaveDC .. RestoreDC: everything a drawing step changes in a device context.
class SavedDC {
public:
    // SaveDC returns 0 on failure. Otherwise that level is restored at scope end, which also drops
    // any states saved after it.
    explicit SavedDC(HDC dc) noexcept : m_dc(dc), m_state(::SaveDC(dc)) {}
    ~SavedDC()
    {
        if (m_state)
            ::RestoreDC(m_dc, m_state);
    }
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;

private:
    HDC m_dc;
    int m_state;
};

// Runs a function when the scope ends unless dismissed ("undo unless committed").
template <class F>
class ScopeExit {
public:
    explicit ScopeExit(F f) noexcept : m_f(std::move(f)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit()
    {
        // Runs at most once, and only if Dismiss was not called. F is moved in, so a lambda's
        // captures live as long as the guard.
        if (m_armed)
            m_f();
    }
    void Dismiss() noexcept { m_armed = false; }

private:
    F m_f;
    bool m_armed = true;
};
