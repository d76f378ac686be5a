#pragma once
// Where the console program writes: standard output and standard error in
// UTF-8 (the C runtime's streams are not used), or a string for tests.
#include "base/Windows.h"
#include <string>
#include <string_view>

class IOutput {
public:
    virtual ~IOutput() = default;
    virtual void Write(std::string_view utf8) = 0;
    // A console window a person looks at (progress is shown only there).
    virtual bool IsConsole() const { return false; }

    void Write(std::wstring_view text);
    void Line(std::wstring_view text = {});
};

// A standard handle. A console gets the text through WriteConsoleW, so that
// it shows whatever the console's code page; files and pipes get UTF-8.
class CHandleOutput : public IOutput {
public:
    explicit CHandleOutput(DWORD stdHandle);
    void Write(std::string_view utf8) override;
    bool IsConsole() const override { return m_console; }
    using IOutput::Write;

private:
    HANDLE m_handle;
    bool m_console = false;
};

class CStringOutput : public IOutput {
public:
    void Write(std::string_view utf8) override { m_text += utf8; }
    using IOutput::Write;
    const std::string& Text() const noexcept { return m_text; }

private:
    std::string m_text;
};

// Text for people: UTF-8, with control characters shown as their visible
// pictures (U+2400...) and lone surrogates as U+FFFD, so that a registry
// name cannot move the cursor or break a line.
std::string ReadableText(std::wstring_view text);
