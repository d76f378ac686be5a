#include "exclusions/DataFolders.h"
#include "base/Windows.h"

std::wstring InstalledProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// PENDING: replaced by the installation module's data folder when it lands.
std::wstring InstalledDataFolder()
{
    return InstalledProgramFolder();
}
