/*
 * Reads a file whole as bytes, and reinterprets those bytes as UTF-16 text by copying them into
 * wide characters.
 */
#include "common/TestFiles.h"
#include "base/Unique.h"
#include <cstring>

std::string ReadFileBytes(const std::wstring& path)
{
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    std::string bytes;
    if (!file)
        return bytes;
    char buffer[65536];
    DWORD read = 0;
    // Stops at end of file (zero bytes read) or on a failed read, keeping whatever was read before
    // it.
    while (::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read)
        bytes.append(buffer, read);
    return bytes;
}

std::wstring ReadUtf16File(const std::wstring& path)
{
    std::string bytes = ReadFileBytes(path);
    // An odd last byte is dropped: a 5-byte file gives 2 characters from its first 4 bytes.
    std::wstring text(bytes.size() / 2, L'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return text;
}
