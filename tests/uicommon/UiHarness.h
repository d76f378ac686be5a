#pragma once
// Support for tests that drive real windows under Xvfb (test_ui, test_uistatic,
// test_uibuttons, test_uilists, ...).
//
// How a test folder uses it:
//   tests/<folder>/test.cmake:   kv_ui_test_program()
//     links kvuitestsupport, gives the program the GUI manifest (common
//     controls 6, per-monitor DPI) and registers three CTest entries,
//     <folder>@96, <folder>@144 and <folder>@192. Each sets
//     HKCU\Control Panel\Desktop\LogPixels in the shared prefix, runs the
//     program with --ui-dpi=<dpi> and holds the CTest resource lock
//     "display" (one window test at a time on the shared Xvfb).
//   Add test dialog templates in a .rc of the folder (target_sources in
//   test.cmake) and show them with TestDialog (or any CBaseDlg's Create).
//   By hand: build/wine-prefix setup, then
//     build/ui-test-run 144 build/tests/test_<folder>.exe --gtest_filter=...
//
// What it gives:
//   - GDI+ for the whole program, the run's DPI (RunDpi), a brand folder of
//     generated pictures (TestBrandFolder) so tests need no built-in art;
//   - message pumping through the program's own dialog step (keyboard
//     navigation as in the product), waiting for a condition;
//   - a control by id, clicks (BM_CLICK or a real mouse click via SendInput),
//     hover by SetCursorPos, keys by SendInput, reading text and state;
//   - screenshots: the window fully redrawn, copied from the screen DC
//     (PrintWindow draws no child controls under Wine) and saved as PNG at
//     <build>/tests/ui-shots/<test>/<control>-<state>@<dpi>.png, listed in
//     <build>/tests/ui-shots/index.html. ExpectShot fails a test whose
//     capture is a single colour;
//   - the layout check (uicommon/LayoutCheck.h): once a dialog or page is
//     shown, uitest::ExpectSoundLayout(hwnd) fails the test for a child
//     outside its parent, overlapping text controls or a cut text, in the
//     window and every visible page inside it. Call it in each page test;
//     the runs at 96 and 144 DPI must pass it. Controls meant to overlap:
//     ExpectSoundLayout(hwnd, {.overlapAllowed = {{IDC_A, IDC_B}}}).
#include "ui/BaseDlg.h"
#include "base/Windows.h"
#include <functional>
#include <string>
#include <vector>

namespace uitest {

// The DPI the run was started for (--ui-dpi=N), else the screen's.
UINT RunDpi();
// value scaled from 96 DPI to the run's DPI.
int Scaled(int value);

// Pumps every waiting message through the program's dialog step; then keeps
// pumping for `ms` more milliseconds.
void Pump(DWORD ms = 0);
// Pumps until the condition holds or `timeoutMs` passed; the final result.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 3000);

HWND Control(HWND dialog, int id);
std::wstring Text(HWND window);
bool IsChecked(HWND button);
bool IsEnabled(HWND window);
bool IsVisible(HWND window);

// Brings the top-level window of `window` to the front and waits for it.
void BringToFront(HWND window);
// BM_CLICK, then pumps.
void Click(HWND control);
// A real left click (SendInput) at a point of the control's client area
// (its centre when omitted), then pumps.
void MouseClick(HWND control);
void MouseClick(HWND control, POINT client);
// Moves the pointer over the control (its centre) and pumps, so that Wine
// sends the mouse move and, later, the leave.
void Hover(HWND control);
void Hover(HWND control, POINT client);
// Moves the pointer to the screen's bottom-right corner and pumps.
void MoveAway();
// A key press and release through SendInput, with modifiers; then pumps.
enum KeyModifiers : unsigned { kNoModifiers = 0, kCtrl = 1, kShift = 2, kAlt = 4 };
void PressKey(WORD virtualKey, unsigned modifiers = kNoModifiers);

// A picture of a window's client area as it is on the screen.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels; // row by row, top first

    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool Empty() const noexcept { return pixels.empty(); }
    // True when every pixel has the same colour.
    bool OneColour() const;
    // A part of the capture.
    Capture Crop(const RECT& r) const;
};

// Redraws the window and its children completely, then copies the client
// area (or `part` of it, client coordinates) from the screen.
Capture CaptureClient(HWND window);
Capture CaptureClient(HWND window, const RECT& part);
// The capture of a control within its top-level window (the control's
// rectangle cut out of the screen after a full redraw of the window).
Capture CaptureControl(HWND control);

// Saves the capture as <build>/tests/ui-shots/<test>/<control>-<state>@<dpi>.png
// and refreshes the index page; returns the Windows path.
std::wstring SaveShot(const Capture& capture, const std::wstring& test, const std::wstring& control,
                      const std::wstring& state);
// Saves and adds a test failure when the capture is empty or one colour.
void ExpectShot(const Capture& capture, const std::wstring& test, const std::wstring& control,
                const std::wstring& state);

// Writes a PNG (GDI+) of width x height whose pixel (x, y) is color(x, y)
// (0xAARRGGBB).
bool WritePng(const std::wstring& path, int width, int height, const std::function<uint32_t(int x, int y)>& color);

// A scratch brand folder for the test's lifetime: the process-wide brand
// data looks there (and the image cache is empty when it starts and ends).
class TestBrandFolder {
public:
    explicit TestBrandFolder(const std::wstring& name);
    ~TestBrandFolder();
    TestBrandFolder(const TestBrandFolder&) = delete;
    TestBrandFolder& operator=(const TestBrandFolder&) = delete;

    const std::wstring& Path() const noexcept { return m_path; }
    // A picture under a file name of the brand table ("MainAppBkgnd.png").
    void AddImage(const std::wstring& fileName, int width, int height,
                  const std::function<uint32_t(int x, int y)>& color);
    // A picture whose colours change smoothly in both directions, so that a
    // misplaced piece shows.
    void AddGradient(const std::wstring& fileName, int width, int height);
    void AddSolid(const std::wstring& fileName, int width, int height, uint32_t argb);

private:
    std::wstring m_path;
    std::wstring m_previous;
};

// A skinned dialog from a test template that records what reaches it.
class TestDialog : public CBaseDlg {
public:
    TestDialog(int templateId, std::wstring pageName, std::wstring backgroundImage = {});
    ~TestDialog() override;

    // Creates the dialog modeless (a child page when the parent is given and
    // the template says WS_CHILD), shows it, brings it forward, pumps.
    // Fails the test and returns null when it cannot be made.
    HWND Show(HWND parent = nullptr);

    // Called at initialisation (bind controls here).
    std::function<void(TestDialog&)> onInit;
    // WM_COMMAND: (id, code) of every command, in order.
    std::vector<std::pair<int, int>> commands;
    // WM_NOTIFY: (id, code) of every notification, in order.
    std::vector<std::pair<UINT_PTR, UINT>> notifications;
    // Called for every other message before the dialog's own handling; true
    // when handled (then `result` is returned).
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> onMessage;

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnNotify(const NMHDR& header, LRESULT& result) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

} // namespace uitest
