#pragma once
// The debugging log written into a scratch file for a test's lifetime and
// read back.
#include "common/Scratch.h"
#include <cstdint>
#include <string>
#include <vector>

struct LoggedMessage {
    std::wstring className;
    std::wstring text;
    uint32_t type = 0;
};

// Opens a debugging log into a scratch file for the test's lifetime.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every message written so far (waits until the writer caught up).
    std::vector<LoggedMessage> Messages();
    // The texts of the messages of one type.
    std::vector<std::wstring> Texts(uint32_t type);

private:
    ScratchDir m_dir;
    std::wstring m_file;
    int m_markers = 0;
};
