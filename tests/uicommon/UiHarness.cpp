/*
 * Provides the helpers that window tests share. A global environment keeps GDI+ running for the
 * whole test run, and the run's dpi comes from a --ui-dpi= argument or the screen. Pump and
 * WaitUntil drive the message loop while tests wait, and the click, hover and key helpers send
 * input that then gets pumped through. Captures are copied from the screen and saved as PNG files
 * under ui-shots, with an index.html listing them all. TestBrandFolder points the brand data at a
 * temporary folder of generated images, and TestDialog records the commands and notifications a
 * dialog receives.
 */
#include "uicommon/UiHarness.h"
#include "common/BuildTree.h"
#include "base/FileSystem.h"
#include "base/GdiplusSession.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "brand/BrandData.h"
#include "ui/BkgImage.h"
#include "ui/Dpi.h"
#include <gtest/gtest.h>
#include <objidl.h>
#include <gdiplus.h>
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <shellapi.h>

namespace uitest {
namespace {

// Zero means not parsed yet; RunDpi fills it on first use.
UINT g_runDpi = 0;

class UiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_gdiplus = StartGdiplus(); }
    void TearDown() override { m_gdiplus.reset(); }

private:
    UniqueGdiplus m_gdiplus;
};

// Registered during static initialisation, so GDI+ is started before the first test and shut down
// after the last; gtest takes ownership of the environment.
[[maybe_unused]] ::testing::Environment* const kUiEnvironment =
    ::testing::AddGlobalTestEnvironment(new UiEnvironment);

UINT ParseRunDpi()
{
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    UINT dpi = 0;
    // The argument prefix is 9 characters long; if it is given more than once, the last one wins.
    for (int i = 1; argv && i < argc; ++i)
        if (std::wcsncmp(argv[i], L"--ui-dpi=", 9) == 0)
            dpi = static_cast<UINT>(std::wcstoul(argv[i] + 9, nullptr, 10));
    ::LocalFree(argv);
    // A missing, zero or unparsable value falls back to the screen dpi.
    return dpi ? dpi : ScreenDpi();
}

CLSID PngEncoder()
{
    UINT count = 0, size = 0;
    // The first call gives the encoder count and byte size, and the second fills a buffer of that
    // size.
    Gdiplus::GetImageEncodersSize(&count, &size);
    std::vector<uint8_t> buffer(size);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, encoders);
    for (UINT i = 0; i < count; ++i)
        if (std::wcscmp(encoders[i].MimeType, L"image/png") == 0)
            return encoders[i].Clsid;
    // When no PNG encoder is found, an all-zero CLSID is returned.
    return CLSID{};
}

std::wstring ShotsRoot()
{
    return BuildTreePath(KV_TEST_DIR_HOST) + L"\\ui-shots";
}

void MakeFolders(const std::wstring& path)
{
    // Creates every prefix of the path that ends at a backslash, then the whole path; errors are
    // ignored, so folders that already exist are passed over. For "C:\a\b" the calls are "C:",
    // "C:\a" and "C:\a\b".
    for (size_t i = 0; (i = path.find(L'\\', i + 1)) != std::wstring::npos;)
        ::CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
    ::CreateDirectoryW(path.c_str(), nullptr);
}

void CollectShots(const std::wstring& root, const std::wstring& relative, std::vector<std::wstring>& out)
{
    WIN32_FIND_DATAW data{};
    const std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        // Relative paths use forward slashes so they can be used as links in the HTML index
        // directly.
        const std::wstring rel = relative.empty() ? name : relative + L"/" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CollectShots(root, rel, out);
        else if (name.size() > 4 && name.substr(name.size() - 4) == L".png")
            out.push_back(rel);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
}

void WriteIndex()
{
    const std::wstring root = ShotsRoot();
    std::vector<std::wstring> shots;
    CollectShots(root, L"", shots);
    // Sorting groups the shots by their first folder, so each folder gets a single heading below.
    std::sort(shots.begin(), shots.end());
    std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>UI screenshots</title>"
                       "<style>figure{display:inline-block;margin:8px;vertical-align:top}"
                       "img{border:1px solid #888}</style></head><body>\n";
    std::wstring folder;
    for (const std::wstring& shot : shots) {
        // The heading is the first path segment, which is the test name SaveShot used.
        const std::wstring thisFolder = shot.substr(0, shot.find(L'/'));
        if (thisFolder != folder) {
            folder = thisFolder;
            html += "<h2>" + ToUtf8(folder) + "</h2>\n";
        }
        const std::string rel = ToUtf8(shot);
        html += "<figure><img src=\"" + rel + "\"><figcaption>" + rel + "</figcaption></figure>\n";
    }
    html += "</body></html>\n";
    // The whole index is rewritten from the files on disk each time it is written.
    ReplaceFileContent(root + L"\\index.html", html);
}

} // namespace

UINT RunDpi()
{
    if (!g_runDpi)
        g_runDpi = ParseRunDpi();
    return g_runDpi;
}

int Scaled(int value)
{
    // MulDiv scales from 96 dpi and rounds, so 4 becomes 6 at 144 dpi and 5 at 120 dpi.
    return ::MulDiv(value, static_cast<int>(RunDpi()), 96);
}

void Pump(DWORD ms)
{
    // The unsigned subtraction below stays correct across a GetTickCount wraparound.
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG message{};
        // Queued messages are drained at least once, even when ms is 0.
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // WM_QUIT is dropped so a quit posted during a test does not end a later loop.
            if (message.message == WM_QUIT)
                continue;
            // Dialog keyboard handling is tried first; only messages it does not take are
            // translated and dispatched.
            if (!TranslateDialogMessage(message)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
        }
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= ms)
            return;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(ms - elapsed, 20), QS_ALLINPUT);
    }
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    const DWORD start = ::GetTickCount();
    while (!condition()) {
        if (::GetTickCount() - start >= timeoutMs)
            return condition();
        Pump(20);
    }
    return true;
}

HWND Control(HWND dialog, int id)
{
    HWND control = ::GetDlgItem(dialog, id);
    // A missing control fails the test but is still returned as null.
    EXPECT_NE(control, nullptr) << "no control " << id;
    return control;
}

std::wstring Text(HWND window)
{
    const int length = static_cast<int>(::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
    // One more place for the NUL; the string is then cut back to the count WM_GETTEXT actually
    // copied.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = static_cast<int>(
        ::SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(length + 1), reinterpret_cast<LPARAM>(text.data())));
    text.resize(static_cast<size_t>(std::max(copied, 0)));
    return text;
}

bool IsChecked(HWND button)
{
    return ::SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool IsEnabled(HWND window)
{
    return ::IsWindowEnabled(window) != FALSE;
}

bool IsVisible(HWND window)
{
    return ::IsWindowVisible(window) != FALSE;
}

void BringToFront(HWND window)
{
    // The top-level window is activated, since a child cannot be made the foreground window.
    HWND root = ::GetAncestor(window, GA_ROOT);
    ::SetForegroundWindow(root);
    ::SetActiveWindow(root);
    // Waits up to a second for the activation to take effect, then pumps so the focus messages are
    // handled.
    WaitUntil([&] { return ::GetForegroundWindow() == root; }, 1000);
    Pump(50);
}

void Click(HWND control)
{
    ::SendMessageW(control, BM_CLICK, 0, 0);
    Pump(30);
}

namespace {

POINT CentreOf(HWND control)
{
    RECT r{};
    ::GetClientRect(control, &r);
    // Returns the centre in the control's client coordinates, as Hover and MouseClick expect.
    return {(r.right - r.left) / 2, (r.bottom - r.top) / 2};
}

void SendMouse(DWORD flags)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    // No position flags are set, so the button event happens wherever the cursor is now.
    input.mi.dwFlags = flags;
    ::SendInput(1, &input, sizeof input);
}

} // namespace

void MouseClick(HWND control)
{
    MouseClick(control, CentreOf(control));
}

void MouseClick(HWND control, POINT client)
{
    // The window is brought to the front first so the real mouse input reaches it rather than
    // whatever lies on top.
    BringToFront(control);
    // Moving the pointer there first both places the click and gives the control its hover message
    // before the press.
    Hover(control, client);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Pump(30);
    SendMouse(MOUSEEVENTF_LEFTUP);
    Pump(50);
}

void Hover(HWND control)
{
    Hover(control, CentreOf(control));
}

void Hover(HWND control, POINT client)
{
    ::ClientToScreen(control, &client);
    // A move of one pixel first: Wine reports a move only when the pointer
    // position changes.
    ::SetCursorPos(client.x + 1, client.y + 1);
    Pump(20);
    ::SetCursorPos(client.x, client.y);
    Pump(80);
}

void MoveAway()
{
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    Pump(80);
}

void PressKey(WORD virtualKey, unsigned modifiers)
{
    std::vector<WORD> held;
    if (modifiers & kCtrl)
        held.push_back(VK_CONTROL);
    if (modifiers & kShift)
        held.push_back(VK_SHIFT);
    if (modifiers & kAlt)
        held.push_back(VK_MENU);
    std::vector<INPUT> inputs;
    // Each key gets a virtual key code and a scan code, so handlers that read either one see the
    // key.
    auto key = [&](WORD vk, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    for (WORD vk : held)
        key(vk, false);
    key(virtualKey, false);
    key(virtualKey, true);
    // Modifiers are released in reverse order, and the whole sequence goes in one SendInput call,
    // so other input cannot land between the events.
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        key(*it, true);
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Pump(80);
}

bool Capture::OneColour() const
{
    // An empty capture counts as one colour; pixels.front() is only read when there is a pixel.
    return std::all_of(pixels.begin(), pixels.end(), [&](COLORREF c) { return c == pixels.front(); });
}

Capture Capture::Crop(const RECT& r) const
{
    Capture out;
    // The crop is clamped to the capture, and a rectangle with no overlap gives an empty capture.
    const int left = std::max<int>(r.left, 0), top = std::max<int>(r.top, 0);
    const int right = std::min<int>(r.right, width), bottom = std::min<int>(r.bottom, height);
    if (right <= left || bottom <= top)
        return out;
    out.width = right - left;
    out.height = bottom - top;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            out.pixels.push_back(At(x, y));
    return out;
}

Capture CaptureClient(HWND window)
{
    RECT client{};
    ::GetClientRect(window, &client);
    return CaptureClient(window, client);
}

Capture CaptureClient(HWND window, const RECT& part)
{
    ::RedrawWindow(::GetAncestor(window, GA_ROOT), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(50);
    ::GdiFlush();
    POINT origin{part.left, part.top};
    ::ClientToScreen(window, &origin);
    Capture capture;
    capture.width = part.right - part.left;
    capture.height = part.bottom - part.top;
    // An empty or inverted rectangle gives an empty capture.
    if (capture.width <= 0 || capture.height <= 0)
        return {};
    WindowDC screen(nullptr);
    UniqueMemoryDC memory(::CreateCompatibleDC(screen.get()));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = capture.width;
    // A negative height makes the DIB top-down, so raw[i] runs row by row from the top-left,
    // matching Capture's layout.
    info.bmiHeader.biHeight = -capture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap bitmap(::CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits)
        return {};
    {
        SelectedObject selected(memory.get(), bitmap.get());
        ::BitBlt(memory.get(), 0, 0, capture.width, capture.height, screen.get(), origin.x, origin.y, SRCCOPY);
        ::GdiFlush();
    }
    const auto* raw = static_cast<const uint32_t*>(bits);
    capture.pixels.resize(static_cast<size_t>(capture.width) * capture.height);
    // DIB pixels are 0x00RRGGBB, while COLORREF is 0x00BBGGRR, so the bytes are swapped:
    // 0x00FF0000 becomes RGB(0xFF, 0, 0).
    for (size_t i = 0; i < capture.pixels.size(); ++i) {
        const uint32_t bgr = raw[i];
        capture.pixels[i] = RGB((bgr >> 16) & 0xFF, (bgr >> 8) & 0xFF, bgr & 0xFF);
    }
    return capture;
}

Capture CaptureControl(HWND control)
{
    HWND parent = ::GetParent(control);
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return CaptureClient(parent, r);
}

std::wstring SaveShot(const Capture& capture, const std::wstring& test, const std::wstring& control,
                      const std::wstring& state)
{
    if (capture.Empty())
        return {};
    const std::wstring folder = ShotsRoot() + L"\\" + test;
    MakeFolders(folder);
    const std::wstring path = folder + L"\\" + control + L"-" + state + L"@" + std::to_wstring(RunDpi()) + L".png";
    Gdiplus::Bitmap image(capture.width, capture.height, PixelFormat32bppRGB);
    for (int y = 0; y < capture.height; ++y)
        for (int x = 0; x < capture.width; ++x) {
            const COLORREF c = capture.At(x, y);
            // Copies pixel by pixel into an opaque 32-bit bitmap for the PNG encoder.
            image.SetPixel(x, y, Gdiplus::Color(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    const CLSID png = PngEncoder();
    EXPECT_EQ(image.Save(path.c_str(), &png, nullptr), Gdiplus::Ok) << ToUtf8(path);
    // The index is rebuilt after every save, so it lists every shot taken so far.
    WriteIndex();
    return path;
}

void ExpectShot(const Capture& capture, const std::wstring& test, const std::wstring& control,
                const std::wstring& state)
{
    // An empty capture stops this helper before anything is saved or compared.
    ASSERT_FALSE(capture.Empty()) << ToUtf8(test + L"/" + control + L"-" + state) << ": nothing captured";
    SaveShot(capture, test, control, state);
    // A single-colour capture counts as a failure, even though the PNG has already been saved for
    // inspection.
    EXPECT_FALSE(capture.OneColour()) << ToUtf8(test + L"/" + control + L"-" + state)
                                      << ": the capture is a single colour";
}

bool WritePng(const std::wstring& path, int width, int height, const std::function<uint32_t(int x, int y)>& color)
{
    Gdiplus::Bitmap image(width, height, PixelFormat32bppARGB);
    Gdiplus::BitmapData data{};
    Gdiplus::Rect all(0, 0, width, height);
    if (image.LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return false;
    for (int y = 0; y < height; ++y) {
        // Rows are addressed by Stride rather than width * 4, since the locked buffer may pad its
        // rows.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride);
        for (int x = 0; x < width; ++x)
            row[x] = color(x, y);
    }
    image.UnlockBits(&data);
    const CLSID png = PngEncoder();
    return image.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

TestBrandFolder::TestBrandFolder(const std::wstring& name)
    : m_path(L"C:\\KelvaneTests\\" + name), m_previous(CBrandData::Instance().BrandFolder())
{
    // Fails when a cached background image from an earlier test is still alive.
    EXPECT_EQ(CBkgImage::CachedCount(), 0u) << "an image of an earlier test is still alive";
    MakeFolders(m_path);
    CBrandData::Instance().SetBrandFolder(m_path);
}

TestBrandFolder::~TestBrandFolder()
{
    // The brand data is pointed back first, then the folder's files are deleted, then the folder
    // itself; subfolders are not visited.
    CBrandData::Instance().SetBrandFolder(m_previous);
    WIN32_FIND_DATAW data{};
    HANDLE find = ::FindFirstFileW((m_path + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                ::DeleteFileW((m_path + L"\\" + data.cFileName).c_str());
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(m_path.c_str());
}

void TestBrandFolder::AddImage(const std::wstring& fileName, int width, int height,
                               const std::function<uint32_t(int x, int y)>& color)
{
    EXPECT_TRUE(WritePng(m_path + L"\\" + fileName, width, height, color)) << ToUtf8(fileName);
}

void TestBrandFolder::AddGradient(const std::wstring& fileName, int width, int height)
{
    AddImage(fileName, width, height, [=](int x, int y) {
        // Red ramps from 0 to 255 across x and green across y, with max(..., 1) keeping a width or
        // height of 1 from dividing by zero; blue repeats every 64 steps of x + y.
        const uint32_t r = static_cast<uint32_t>(x * 255 / std::max(width - 1, 1));
        const uint32_t g = static_cast<uint32_t>(y * 255 / std::max(height - 1, 1));
        const uint32_t b = static_cast<uint32_t>(((x + y) * 4) & 0xFF);
        return 0xFF000000u | (r << 16) | (g << 8) | b;
    });
}

void TestBrandFolder::AddSolid(const std::wstring& fileName, int width, int height, uint32_t argb)
{
    AddImage(fileName, width, height, [=](int, int) { return argb; });
}

TestDialog::TestDialog(int templateId, std::wstring pageName, std::wstring backgroundImage)
    : CBaseDlg(templateId, nullptr, std::move(pageName), std::move(backgroundImage))
{
}

TestDialog::~TestDialog() = default;

HWND TestDialog::Show(HWND parent)
{
    // The dialog has no parent when parent is null.
    HWND window = Create(TemplateId(), parent);
    EXPECT_NE(window, nullptr) << "dialog " << TemplateId() << " not created, error " << ::GetLastError();
    if (!window)
        return nullptr;
    ::ShowWindow(window, SW_SHOW);
    // Only a top-level dialog is brought to the front; a child shows inside its parent.
    if (!parent)
        BringToFront(window);
    Pump(50);
    return window;
}

bool TestDialog::OnInit()
{
    if (onInit)
        onInit(*this);
    return true;
}

bool TestDialog::OnCommand(int id, int code, HWND)
{
    // Every command id and notification code is recorded in arrival order for tests to inspect.
    commands.emplace_back(id, code);
    return false;
}

bool TestDialog::OnNotify(const NMHDR& header, LRESULT&)
{
    // Records the sender id and the notification code.
    notifications.emplace_back(header.idFrom, header.code);
    return false;
}

bool TestDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // Returns false when no hook is set.
    return onMessage && onMessage(message, wParam, lParam, result);
}

} // namespace uitest
