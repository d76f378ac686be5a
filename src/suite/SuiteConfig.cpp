/*
 * Reads the library's settings: the folder of this DLL locates Sanquor.cts, which names the
 * machine registry key, and UpdateURL and UpdateTimeout are read from that key. Any missing piece
 * leaves the default SuiteConfig, whose empty baseUrl later makes CServiceUrl::Parse fail with
 * SQ_E_NO_URL.
 */
#include "suite/SuiteConfig.h"
#include "config/Installation.h"
#include "config/Settings.h"
#include <vector>

namespace {

// The value's text, or empty when absent or not a string.
std::wstring ReadMachineString(const std::wstring& keyPath, const wchar_t* name)
{
    DWORD bytes = 0;
    // The first call only sizes the value. Fewer than two bytes means not even a terminator, which
    // is treated as absent.
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, keyPath.c_str(), name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
            ERROR_SUCCESS ||
        bytes < sizeof(wchar_t))
        return {};
    // One extra character gives room for a terminator. If the value grows between the two calls,
    // the second call fails and empty is returned.
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1);
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, keyPath.c_str(), name, RRF_RT_REG_SZ, nullptr, text.data(), &bytes) !=
        ERROR_SUCCESS)
        return {};
    return std::wstring(text.data());
}

} // namespace

std::wstring SuiteModuleFolder()
{
    HMODULE self = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&SuiteModuleFolder), &self);
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A length equal to the buffer size means the path was truncated, so the buffer doubles
        // (260, then 520) and the call repeats.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

SuiteConfig ReadSuiteConfig()
{
    SuiteConfig config;
    CInstallation installation;
    if (!ReadInstallationFile(SuiteModuleFolder() + L"\\Sanquor.cts", installation))
        return config;
    // The settings key path ends in a backslash that RegGetValueW does not want.
    std::wstring key = installation.SettingsKeyPath;
    if (!key.empty() && key.back() == L'\\')
        key.pop_back();
    config.baseUrl = ReadMachineString(key, L"UpdateURL");
    int seconds = 0;
    // Only 1 to 600 seconds replace the default: 45 becomes 45000 ms, while 0 or 601 leaves the
    // default in place.
    if (ParseSettingInt(ReadMachineString(key, L"UpdateTimeout"), seconds) && seconds >= 1 && seconds <= 600)
        config.stallTimeoutMs = static_cast<DWORD>(seconds) * 1000;
    return config;
}
