/*
 * Keeps the index of hive files set aside in the old hives folder, along with their names.
 * OldHives.txt is UTF-16 with a byte order mark, holding one CRLF-terminated record per line. Each
 * record has five tab-separated fields: id, time, key, hive file and old hive file. Reading
 * tolerates a missing file and skips malformed lines. Appending creates the file when needed.
 * TakeOldHiveFileName checks candidate names against the index and the disk.
 */
#include "defrag/OldHivesIndex.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "base/LoggingExceptions.h"
#include <shlwapi.h>

std::wstring OldHivesIndexPath(const std::wstring& oldHivesFolder)
{
    return oldHivesFolder + L"\\OldHives.txt";
}

std::wstring OldHiveFileName(const std::wstring& oldHivesFolder, int id)
{
    return FormatText(L"%ls\\OldHive_%d.dat", oldHivesFolder.c_str(), id);
}

namespace {

// Any failure yields empty text, which ReadOldHivesIndex turns into no records. Files over 64 MiB
// are not read.
std::wstring ReadUtf16File(const std::wstring& path)
{
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file)
        return {};
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart > (64 << 20))
        return {};
    // An odd trailing byte is dropped by the division.
    std::wstring text(static_cast<size_t>(size.QuadPart) / sizeof(wchar_t), L'\0');
    DWORD read = 0;
    if (!text.empty() &&
        !::ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &read, nullptr))
        return {};
    // The text is trimmed to the bytes actually read.
    text.resize(read / sizeof(wchar_t));
    if (!text.empty() && text.front() == 0xFEFF)
        text.erase(0, 1);
    return text;
}

// At least one part is always returned. "" gives {""}, and "a\tb\t" gives {"a", "b", ""}.
std::vector<std::wstring> Split(std::wstring_view text, wchar_t separator)
{
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::wstring_view::npos ? end : end - start));
        if (end == std::wstring_view::npos)
            return parts;
        start = end + 1;
    }
}

bool ParseRecord(const std::wstring& line, OldHiveRecord& record)
{
    std::vector<std::wstring> fields = Split(line, L'\t');
    // The id must be 1 to 9 digits with no sign. stoi therefore cannot overflow, since 999,999,999
    // is below 2,147,483,647.
    if (fields.size() != 5 || fields[0].empty() || fields[0].size() > 9 ||
        fields[0].find_first_not_of(L"0123456789") != std::wstring::npos)
        return false;
    record.Id = std::stoi(fields[0]);
    record.Time = fields[1];
    record.Key = fields[2];
    record.HiveFile = fields[3];
    record.OldHiveFile = fields[4];
    return true;
}

} // namespace

std::vector<OldHiveRecord> ReadOldHivesIndex(const std::wstring& oldHivesFolder)
{
    std::vector<OldHiveRecord> records;
    for (std::wstring& line : Split(ReadUtf16File(OldHivesIndexPath(oldHivesFolder)), L'\n')) {
        // Lines written with CRLF lose their carriage return here.
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        OldHiveRecord record;
        if (ParseRecord(line, record))
            records.push_back(std::move(record));
    }
    return records;
}

void AppendOldHivesIndex(const std::wstring& oldHivesFolder, const OldHiveRecord& record)
{
    const std::wstring path = OldHivesIndexPath(oldHivesFolder);
    // FILE_APPEND_DATA makes every write land at the end, and OPEN_ALWAYS creates a missing index.
    UniqueHandle file(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32, L"writing the OldHives index");
    LARGE_INTEGER size{};
    ::GetFileSizeEx(file.get(), &size);
    // The byte order mark is written only when the file is still empty.
    std::wstring text = size.QuadPart == 0 ? std::wstring(1, wchar_t{0xFEFF}) : std::wstring();
    text += FormatText(L"%d\t%ls\t%ls\t%ls\t%ls\r\n", record.Id, record.Time.c_str(), record.Key.c_str(),
                       record.HiveFile.c_str(), record.OldHiveFile.c_str());
    DWORD written = 0;
    const DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (!::WriteFile(file.get(), text.data(), bytes, &written, nullptr) || written != bytes)
        throw CErrorCodeException(::GetLastError(), ERRKIND_WIN32, L"writing the OldHives index");
}

std::wstring TakeOldHiveFileName(const std::wstring& oldHivesFolder, int& number,
                                 const std::vector<OldHiveRecord>& index)
{
    for (;;) {
        // The counter moves past every tried id, so the caller's next call starts after the
        // returned one.
        const int id = number++;
        std::wstring name = OldHiveFileName(oldHivesFolder, id);
        bool listed = false;
        for (const OldHiveRecord& record : index)
            listed = listed || record.Id == id || EqualsNoCase(record.OldHiveFile, name);
        if (!listed && !::PathFileExistsW(name.c_str()))
            return name;
    }
}
