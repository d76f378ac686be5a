#include "TestWindow.h"
#include "uicommon/UiHarness.h"

namespace {
const wchar_t kClass[] = L"KvUiListsTestWindow";
} // namespace

TestWindow::TestWindow(int width, int height)
{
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
    if (msg == WM_NCCREATE)
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    auto* self = reinterpret_cast<TestWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && msg == WM_NOTIFY) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
        if (self->onNotify)
            self->onNotify(*hdr);
        const void* data = *reinterpret_cast<void* const*>(reinterpret_cast<const BYTE*>(hdr) + sizeof(NMHDR) + sizeof(void*));
        self->notifications.push_back({hdr->idFrom, hdr->code, data});
        return 0;
    }
    if (self && msg == WM_NCDESTROY)
        self->m_hwnd = nullptr;
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

void PumpMessages()
{
    for (int round = 0; round < 3; ++round) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(1);
    }
}

bool SaveShot(HWND hwnd, const std::wstring& control, const std::wstring& state)
{
    const uitest::Capture capture = uitest::CaptureClient(hwnd);
    uitest::ExpectShot(capture, L"uilists", control, state);
    return !capture.Empty() && !capture.OneColour();
}
