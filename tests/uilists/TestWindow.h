#pragma once
// A top-level window to host a control under test: records the WM_NOTIFY
// messages it gets; screenshots through the UI harness.
#include "base/Windows.h"
#include <functional>
#include <string>
#include <vector>

struct RecordedNotify {
    UINT_PTR id;
    UINT code;
    const void* data; // the third field of the record (NMHTMLLIST::data)
};

class TestWindow {
public:
    TestWindow(int width, int height);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND Hwnd() const noexcept { return m_hwnd; }
    std::vector<RecordedNotify> notifications;
    // Called for every WM_NOTIFY before it is recorded.
    std::function<void(const NMHDR&)> onNotify;

private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    HWND m_hwnd = nullptr;
};

// Handles every pending message (timers included).
void PumpMessages();
// Saves ui-shots/uilists/<control>-<state>@<dpi>.png of the window's client
// area; a capture of one colour fails the test (and gives false).
bool SaveShot(HWND hwnd, const std::wstring& control, const std::wstring& state);
