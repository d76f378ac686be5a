/*
 * Implements the host window for the UI list tests. The constructor registers the window class
 * once and passes the object's address through CreateWindowExW. Proc uses that address to find the
 * object, hand each WM_NOTIFY to onNotify and record it. PumpMessages drains the queue. SaveShot
 * copies the window's screen area into a 32-bit DIB, checks that more than one colour was drawn,
 * and writes it as a PNG with GDI+.
 */
#include "TestWindow.h"
#include "base/GdiplusSession.h"
#include "common/BuildTree.h"
#include <objidl.h>
#include <gdiplus.h>
#include <memory>
#include <set>

namespace {
const wchar_t kClass[] = L"KvUiListsTestWindow";
} // namespace

TestWindow::TestWindow(int width, int height)
{
    // A function-local static registers the class on the first construction only; later windows
    // reuse it.
    static const ATOM atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &TestWindow::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClass;
        return ::RegisterClassExW(&wc);
    }();
    (void)atom;
    m_hwnd = ::CreateWindowExW(0, kClass, L"uilists", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 20, 20, width, height,
                               nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    ::SetForegroundWindow(m_hwnd);
    PumpMessages();
}

TestWindow::~TestWindow()
{
    if (m_hwnd)
        ::DestroyWindow(m_hwnd);
    PumpMessages();
}

LRESULT CALLBACK TestWindow::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // The creation parameter is the TestWindow passed to CreateWindowExW. Storing it in
    // GWLP_USERDATA lets later messages find the object, while messages that arrive earlier see
    // null and go straight to DefWindowProcW.
    if (msg == WM_NCCREATE)
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    auto* self = reinterpret_cast<TestWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && msg == WM_NOTIFY) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
        if (self->onNotify)
            self->onNotify(*hdr);
        // Reads the pointer-sized field that follows NMHDR and one further pointer, which is the
        // third field of the notification record.
        const void* data = *reinterpret_cast<void* const*>(reinterpret_cast<const BYTE*>(hdr) + sizeof(NMHDR) + sizeof(void*));
        self->notifications.push_back({hdr->idFrom, hdr->code, data});
        return 0;
    }
    // Clearing m_hwnd keeps the destructor from destroying a window that is already gone.
    if (self && msg == WM_NCDESTROY)
        self->m_hwnd = nullptr;
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

void PumpMessages()
{
    // Three rounds with a 1 ms sleep between them give messages posted while others are handled,
    // timers included, a chance to be handled too.
    for (int round = 0; round < 3; ++round) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(1);
    }
}

bool SaveShot(HWND hwnd, const std::wstring& name)
{
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME | RDW_ERASE);
    PumpMessages();
    RECT rect{};
    ::GetWindowRect(hwnd, &rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // A negative height makes the DIB top-down, so its rows match the GDI+ bitmap's positive
    // stride of width * 4 bytes.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    ::BitBlt(dc, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    ::GdiFlush();
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);

    std::set<DWORD> colours;
    // The loop stops as soon as two colours are seen, and the mask drops the top byte so only RGB
    // counts.
    for (int i = 0; i < width * height && colours.size() < 2; ++i)
        colours.insert(static_cast<const DWORD*>(bits)[i] & 0xFFFFFF);
    bool saved = false;
    if (colours.size() > 1) {
        // GDI+ is started on the first saved shot and stays up for the rest of the process.
        static UniqueGdiplus session = StartGdiplus();
        const std::wstring folder = BuildTreePath(KV_SHOTS_DIR_HOST);
        ::CreateDirectoryW(BuildTreePath(KV_SHOTS_ROOT_HOST).c_str(), nullptr);
        ::CreateDirectoryW(folder.c_str(), nullptr);
        CLSID png{0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
        {
            // The GDI+ bitmap wraps the DIB's bits without owning them, so its scope ends before
            // DeleteObject frees them.
            Gdiplus::Bitmap image(width, height, width * 4, PixelFormat32bppRGB, static_cast<BYTE*>(bits));
            saved = image.Save((folder + L"\\" + name + L".png").c_str(), &png, nullptr) == Gdiplus::Ok;
        }
    }
    ::DeleteObject(bitmap);
    return saved;
}
