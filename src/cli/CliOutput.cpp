/*
 * Turns wide text into UTF-8 and sends it on. The wide Write and Line convert with ToUtf8 and pass
 * the bytes to the derived byte Write. CHandleOutput decides once, when it is built, whether its
 * handle is a console: a console gets UTF-16 through WriteConsoleW, and anything else gets the
 * UTF-8 bytes through WriteFile. Both paths send pieces of at most 65536 units and stop quietly at
 * the first failed call.
 */
#include "cli/CliOutput.h"
#include "base/Text.h"
#include <algorithm>

void IOutput::Write(std::wstring_view text)
{
    Write(std::string_view(ToUtf8(text)));
}

void IOutput::Line(std::wstring_view text)
{
    std::string line = ToUtf8(text);
    line += '\n';
    Write(std::string_view(line));
}

CHandleOutput::CHandleOutput(DWORD stdHandle) : m_handle(::GetStdHandle(stdHandle))
{
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console handle, so a file or pipe that output is
    // redirected to leaves m_console false.
    m_console = m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(m_handle, &mode);
}

void CHandleOutput::Write(std::string_view utf8)
{
    if (m_handle == nullptr || m_handle == INVALID_HANDLE_VALUE || utf8.empty())
        return;
    constexpr size_t kChunk = 1 << 16;
    if (m_console) {
        std::wstring text = FromUtf8(utf8);
        for (size_t at = 0; at < text.size(); at += kChunk) {
            DWORD written = 0;
            const DWORD count = static_cast<DWORD>(std::min(kChunk, text.size() - at));
            if (!::WriteConsoleW(m_handle, text.data() + at, count, &written, nullptr))
                return;
        }
        return;
    }
    while (!utf8.empty()) {
        DWORD written = 0;
        const DWORD count = static_cast<DWORD>(std::min(kChunk, utf8.size()));
        if (!::WriteFile(m_handle, utf8.data(), count, &written, nullptr) || written == 0)
            return; // a closed pipe: nobody reads any more
        // WriteFile may write fewer bytes than it was asked for, so the loop sends the rest again.
        utf8.remove_prefix(written);
    }
}

std::string ReadableText(std::wstring_view text)
{
    std::wstring shown(text);
    for (wchar_t& c : shown) {
        // Codes 0x00 to 0x1F map onto U+2400 to U+241F; for example, a line feed 0x0A becomes
        // U+240A. DEL becomes U+2421.
        if (c < 0x20)
            c = static_cast<wchar_t>(0x2400 + c);
        else if (c == 0x7F)
            c = 0x2421;
    }
    return ToUtf8(shown);
}
