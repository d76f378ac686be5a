#pragma once
// A top-level window to host a control under test: records the WM_NOTIFY
// messages it gets, pumps messages, and saves screenshots of a window as it
// shows on the screen (PrintWindow draws no child controls under Wine).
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
// Redraws the window and saves what the screen shows of it as
// ui-shots/uilists/<name>.png in the build tree. False when the capture has
// one colour only (nothing was drawn) or could not be saved.
bool SaveShot(HWND hwnd, const std::wstring& name);
