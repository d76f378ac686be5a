// Test stand-in for the system's installer: writes the command line it was
// started with and its current folder, one per line, to the file named by
// KV_RECORD_FILE. The file appears whole (written aside, then renamed).
#include <windows.h>
#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    wchar_t target[MAX_PATH];
    DWORD length = ::GetEnvironmentVariableW(L"KV_RECORD_FILE", target, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 1;
    char folder[MAX_PATH] = "";
    ::GetCurrentDirectoryA(MAX_PATH, folder);
    std::string record = std::string(::GetCommandLineA()) + "\n" + folder + "\n";

    std::wstring partial = std::wstring(target) + L".partial";
    HANDLE file = ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 2;
    DWORD written = 0;
    BOOL ok = ::WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    ::CloseHandle(file);
    if (!ok || !::MoveFileExW(partial.c_str(), target, MOVEFILE_REPLACE_EXISTING))
        return 3;
    return 0;
}
