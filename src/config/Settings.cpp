/*
 * Reads and writes the program's settings under the registry key built from the installation's
 * brand, in HKLM or HKCU. Integers are stored as decimal strings and parsed back when read. Every
 * read and write first needs a non-empty key path, so before an installation or brand is set,
 * reads return defaults and writes fail. ReadLanguageCode layers the user value over the machine
 * value over "EN".
 */
#include "config/Settings.h"
#include "config/Installation.h"
#include "base/Unique.h"
#include "base/LoggingExceptions.h"
#include <cerrno>
#include <climits>
#include <cwchar>

namespace {

std::wstring KeyPath(const wchar_t* subkey)
{
    // The key path ends in a backslash, so a subkey is appended directly, giving for example
    // "SOFTWARE\<brand>\KVREG\Misc".
    std::wstring path = SettingsKeyPath();
    if (subkey && *subkey)
        path += subkey;
    return path;
}

// Reads a string value; throws CMessageException("Invalid registry type") for
// any type but REG_SZ and REG_EXPAND_SZ. False when the key or value is absent.
bool ReadString(const wchar_t* subkey, HKEY root, const wchar_t* name, std::wstring& out)
{
    if (SettingsKeyPath().empty())
        return false; // no installation loaded: every setting reads as its default
    UniqueRegKey key;
    if (::RegOpenKeyExW(root, KeyPath(subkey).c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return false;
    for (;;) {
        // The first query only asks for the value's type and size in bytes.
        DWORD type = 0, bytes = 0;
        if (::RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS)
            return false;
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            throw CMessageException(L"Invalid registry type");
        // Leaves room for one extra character, because stored data need not end with a terminator.
        std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        LONG rc = ::RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
        if (rc == ERROR_MORE_DATA)
            continue; // the value grew between the two calls
        if (rc != ERROR_SUCCESS)
            return false;
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            throw CMessageException(L"Invalid registry type");
        // size now holds the bytes actually read. The text is cut at the first NUL, which drops
        // the terminator and anything after an embedded NUL.
        text.resize(size / sizeof(wchar_t));
        size_t end = text.find(L'\0');
        if (end != std::wstring::npos)
            text.resize(end);
        out = std::move(text);
        return true;
    }
}

} // namespace

void SetSettingsBrand(std::wstring_view brand)
{
    Installation().Brand = brand;
    Installation().SettingsKeyPath = L"SOFTWARE\\" + std::wstring(brand) + L"\\KVREG\\";
}

const std::wstring& SettingsKeyPath()
{
    return Installation().SettingsKeyPath;
}

std::wstring ReadSettingString(const wchar_t* subkey, HKEY root, const wchar_t* name, std::wstring_view defaultValue)
{
    std::wstring text;
    try {
        // An empty stored string is treated like an absent one, so the default applies.
        if (ReadString(subkey, root, name, text) && !text.empty())
            return text;
    } catch (const CMessageException&) {
        // A value of another type is treated as absent: the default applies.
    }
    return std::wstring(defaultValue);
}

bool ParseSettingInt(std::wstring_view text, int& value)
{
    std::wstring copy(text);
    if (copy.empty())
        return false;
    errno = 0;
    wchar_t* end = nullptr;
    long long parsed = std::wcstoll(copy.c_str(), &end, 10);
    // Rejects values outside the int range; for example, "3000000000" fails and leaves value
    // untouched.
    if (errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

int ReadSettingInt(HKEY root, const wchar_t* name, int defaultValue)
{
    int value;
    // An absent value reads as an empty string, which fails to parse, so the default is returned.
    return ParseSettingInt(ReadSettingString(nullptr, root, name, L""), value) ? value : defaultValue;
}

bool WriteSettingString(const wchar_t* subkey, HKEY root, const wchar_t* name, std::wstring_view text)
{
    if (SettingsKeyPath().empty())
        return false;
    UniqueRegKey key;
    // Creates the key when it is missing.
    if (::RegCreateKeyExW(root, KeyPath(subkey).c_str(), 0, nullptr, 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE,
                          nullptr, key.put(), nullptr) != ERROR_SUCCESS)
        return false;
    std::wstring value(text);
    // The byte count includes the terminating NUL.
    return ::RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool WriteSettingInt(HKEY root, const wchar_t* name, int value)
{
    return WriteSettingString(nullptr, root, name, std::to_wstring(value));
}

bool DeleteSetting(HKEY root, const wchar_t* name)
{
    if (SettingsKeyPath().empty())
        return false;
    UniqueRegKey key;
    // Deletes only from the top settings key, never from a subkey.
    if (::RegOpenKeyExW(root, SettingsKeyPath().c_str(), 0, KEY_SET_VALUE, key.put()) != ERROR_SUCCESS)
        return false;
    return ::RegDeleteValueW(key.get(), name) == ERROR_SUCCESS;
}

int ReadSetting(const IntSetting& setting)
{
    return ReadSettingInt(setting.machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, setting.name,
                          setting.defaultValue);
}

bool WriteSetting(const IntSetting& setting, int value)
{
    return WriteSettingInt(setting.machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, setting.name, value);
}

std::wstring ReadLanguageCode()
{
    // The machine value defaults to "EN" and in turn becomes the default for the user value.
    std::wstring machine = ReadSettingString(L"Misc", HKEY_LOCAL_MACHINE, L"Lang", L"EN");
    return ReadSettingString(L"Misc", HKEY_CURRENT_USER, L"Lang", machine);
}
