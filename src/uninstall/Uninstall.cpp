// Uninstall.exe: starts the Windows installer to remove the product under the
// brand it was installed with, and exits at once with code 0.
#include "InstallerCommand.h"
#include <shellapi.h>

namespace {

constexpr char kErrorCaption[] = "Error on launching Uninstall.exe";

class CRegistryUninstallKey final : public IUninstallKey {
public:
    CRegistryUninstallKey() = default;
    CRegistryUninstallKey(const CRegistryUninstallKey&) = delete;
    CRegistryUninstallKey& operator=(const CRegistryUninstallKey&) = delete;
    ~CRegistryUninstallKey()
    {
        if (m_key != nullptr)
            ::RegCloseKey(m_key);
    }

    LONG Open(const char* subkeyPath) override
    {
        return ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkeyPath, 0, KEY_QUERY_VALUE, &m_key);
    }
    LONG QueryValue(const char* name, BYTE* data, DWORD* size) override
    {
        return ::RegQueryValueExA(m_key, name, nullptr, nullptr, data, size);
    }

private:
    HKEY m_key = nullptr;
};

// The program's own version block; the internal name names the product.
class CVersionBlock {
public:
    CVersionBlock()
    {
        char path[MAX_PATH];
        DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
        if (length == 0 || length >= MAX_PATH)
            return;
        DWORD ignored = 0;
        DWORD size = ::GetFileVersionInfoSizeA(path, &ignored);
        if (size == 0)
            return;
        m_data = ::HeapAlloc(::GetProcessHeap(), 0, size);
        if (m_data != nullptr && !::GetFileVersionInfoA(path, 0, size, m_data)) {
            ::HeapFree(::GetProcessHeap(), 0, m_data);
            m_data = nullptr;
        }
    }
    CVersionBlock(const CVersionBlock&) = delete;
    CVersionBlock& operator=(const CVersionBlock&) = delete;
    ~CVersionBlock()
    {
        if (m_data != nullptr)
            ::HeapFree(::GetProcessHeap(), 0, m_data);
    }

    // Null when there is no block or no internal name.
    const char* InternalName() const
    {
        void* value = nullptr;
        UINT length = 0;
        if (m_data == nullptr ||
            !::VerQueryValueA(m_data, "\\StringFileInfo\\000004b0\\InternalName", &value, &length) ||
            value == nullptr)
            return nullptr;
        return static_cast<const char*>(value);
    }

private:
    void* m_data = nullptr;
};

// ERROR_SUCCESS when the folder name fits; the result ends in a backslash or is empty.
DWORD GetTempFolder(char (&tempDir)[kTempDirCapacity])
{
    DWORD length = ::GetTempPathA(kTempDirCapacity, tempDir);
    if (length >= kTempDirCapacity)
        return ERROR_INSUFFICIENT_BUFFER;
    tempDir[length] = '\0';
    return ERROR_SUCCESS;
}

// False with the error to show when the installer could not be started.
bool StartInstaller(DWORD& error)
{
    char systemDir[kSystemDirCapacity];
    UINT length = ::GetSystemDirectoryA(systemDir, kSystemDirCapacity);
    if (length == 0) {
        error = ::GetLastError();
        return false;
    }
    CFixedText<kInstallerPathCapacity> installer;
    if (length >= kSystemDirCapacity || !installer.Append(systemDir) || !installer.Append("\\msiexec.exe")) {
        error = ERROR_INSUFFICIENT_BUFFER;
        return false;
    }

    char tempDir[kTempDirCapacity];
    error = GetTempFolder(tempDir);
    if (error != ERROR_SUCCESS)
        return false;
    ::CreateDirectoryA(LogFolder(tempDir), nullptr);  // an existing folder is fine

    CVersionBlock version;
    UninstallRequest request;
    request.internalName = version.InternalName();
    request.arguments = SkipProgramName(::GetCommandLineA());
    request.tempDir = tempDir;
    CInstallerParameters parameters;
    {
        CRegistryUninstallKey key;
        error = BuildInstallerParameters(request, key, parameters);
    }
    if (error != ERROR_SUCCESS)
        return false;

    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    // No error box from the shell: ours is the one report, and the shell's
    // box can reset the last error before the call returns.
    info.fMask = SEE_MASK_NO_CONSOLE | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "open";
    info.lpFile = installer.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = systemDir;
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExA(&info)) {
        error = ::GetLastError();
        return false;
    }
    if (info.hProcess != nullptr)
        ::CloseHandle(info.hProcess);
    return true;
}

void ShowLaunchError(DWORD error)
{
    char digits[kErrorTextCapacity];
    char* p = digits + sizeof digits;
    *--p = '\0';
    do {
        *--p = static_cast<char>('0' + error % 10);
        error /= 10;
    } while (error != 0);
    ::MessageBoxA(::GetForegroundWindow(), p, kErrorCaption, MB_ICONINFORMATION);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    DWORD error = ERROR_SUCCESS;
    if (!StartInstaller(error))
        ShowLaunchError(error);
    return 0;
}
