#pragma once
// Builds the Windows installer's command for removing the product. Kept apart
// from the program so that the rules can be tested without starting anything.
#include <windows.h>
#include <cstddef>
#include <cstring>
#include <string_view>

// Working buffers, in bytes with the terminator (system ANSI code page).
inline constexpr std::size_t kSystemDirCapacity = 200;
inline constexpr std::size_t kInstallerPathCapacity = 220;
inline constexpr std::size_t kParametersCapacity = 300;
inline constexpr std::size_t kSubkeyCapacity = 150;
inline constexpr std::size_t kProductCodeCapacity = 100;
inline constexpr std::size_t kBrandCapacity = 100;
inline constexpr std::size_t kTempDirCapacity = 260;
inline constexpr std::size_t kErrorTextCapacity = 40;

inline constexpr char kDefaultProductName[] = "Kelvane";
inline constexpr char kUninstallKeyPath[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Always terminated text of at most N - 1 bytes. An append that would not
// fit changes nothing and returns false, so nothing is ever cut short.
template <std::size_t N>
class CFixedText {
public:
    CFixedText() noexcept { m_text[0] = '\0'; }
    bool Append(std::string_view part) noexcept
    {
        if (part.size() >= N - m_length)
            return false;
        std::memcpy(m_text + m_length, part.data(), part.size());
        m_length += part.size();
        m_text[m_length] = '\0';
        return true;
    }
    void Clear() noexcept
    {
        m_length = 0;
        m_text[0] = '\0';
    }
    const char* c_str() const noexcept { return m_text; }
    std::string_view View() const noexcept { return {m_text, m_length}; }

private:
    char m_text[N];
    std::size_t m_length = 0;
};

using CInstallerParameters = CFixedText<kParametersCapacity>;

// Read access to the product's uninstall key below HKEY_LOCAL_MACHINE.
class IUninstallKey {
public:
    // Opens the key; a Win32 error code.
    virtual LONG Open(const char* subkeyPath) = 0;
    // RegQueryValueExA on the opened key: data and size in and out.
    virtual LONG QueryValue(const char* name, BYTE* data, DWORD* size) = 0;

protected:
    ~IUninstallKey() = default;
};

struct UninstallRequest {
    const char* internalName = nullptr;  // null: the version block has none
    const char* arguments = "";          // the command line without the program's name
    const char* tempDir = "";            // GetTempPathA's result, with its trailing backslash
};

// "Kelvane" when there is no internal name, else the internal name before
// " Uninstaller" (or " uninstaller"), else the whole internal name.
std::string_view ProductNameFromInternalName(const char* internalName) noexcept;

// The arguments of a command line: what follows the program's name (quoted
// or not) and the blanks after it, as WinMain's command line.
const char* SkipProgramName(const char* commandLine) noexcept;

// The folder of the installer's log: the temporary folder, or "C:\Temp\"
// when there is none.
const char* LogFolder(const char* tempDir) noexcept;

// The installer's parameters: "/i ", product code, brand property, dialog
// mode and the quoted log path. ERROR_SUCCESS, or the error shown instead of
// starting the installer: ERROR_INSUFFICIENT_BUFFER when data does not fit
// its buffer, ERROR_INVALID_DATA when it could change the command's meaning.
DWORD BuildInstallerParameters(const UninstallRequest& request, IUninstallKey& key,
                               CInstallerParameters& parameters) noexcept;
