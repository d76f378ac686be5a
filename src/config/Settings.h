#pragma once
// The settings store: string values under "SOFTWARE\<brand>\KVREG\" in
// HKEY_LOCAL_MACHINE (machine-wide) and HKEY_CURRENT_USER (per user).
// Integers are decimal text. Reads never fail: anything absent, empty, of
// another registry type or out of range yields the caller's default.
#include "base/Windows.h"
#include <string>
#include <string_view>

// The key path: the installation's (built when it is loaded); tests set a brand.
void SetSettingsBrand(std::wstring_view brand);
const std::wstring& SettingsKeyPath();

std::wstring ReadSettingString(const wchar_t* subkey, HKEY root, const wchar_t* name, std::wstring_view defaultValue);
int ReadSettingInt(HKEY root, const wchar_t* name, int defaultValue);
bool WriteSettingString(const wchar_t* subkey, HKEY root, const wchar_t* name, std::wstring_view text);
bool WriteSettingInt(HKEY root, const wchar_t* name, int value);
bool DeleteSetting(HKEY root, const wchar_t* name);

// Parses a stored integer: leading blanks and a sign allowed, digits up to
// the first other character ("abc" is 0); false when the text is empty or
// the number lies outside the 32-bit signed range.
bool ParseSettingInt(std::wstring_view text, int& value);

// The catalogue: every value the program keeps, with its root and default.
struct IntSetting {
    const wchar_t* name;
    bool machine; // HKEY_LOCAL_MACHINE, else HKEY_CURRENT_USER
    int defaultValue;
};
int ReadSetting(const IntSetting& setting);
bool WriteSetting(const IntSetting& setting, int value);

namespace Setting {
inline constexpr IntSetting RunOnStartup{L"RunOnStartup", true, 1};
inline constexpr IntSetting SplashScreen{L"SplashScreen", true, 1};
inline constexpr IntSetting CloseAfterRepair{L"ColseARepair", true, 0};
inline constexpr IntSetting MinimizeOnScan{L"MinOnScan", true, 0};
inline constexpr IntSetting AutoRepair{L"AutoRepair", true, 0};
inline constexpr IntSetting RestorePoint{L"RestorePoint", true, 1};
inline constexpr IntSetting AutoUpdates{L"AutoUpdates", true, 1};
inline constexpr IntSetting PromptUpdates{L"PromptUpdates", true, 1};
inline constexpr IntSetting PromptUpdatesInUpdateDialog{L"PromptUpdates", true, 0};
inline constexpr IntSetting StartScan{L"StartScan", true, 0};
inline constexpr IntSetting UserStartScan{L"StartScan", false, 0};
inline constexpr IntSetting AltGraphics{L"AltGraphics", true, 0};
inline constexpr IntSetting ExternalLinks{L"ExternalLinks", true, -1};
inline constexpr IntSetting ForceNewLayout{L"ForceNewLayout", true, 0};
inline constexpr IntSetting StartupDelay{L"StartupDelay", true, 180};
inline constexpr IntSetting FLRevision{L"FLRevision", true, 0};
inline constexpr IntSetting SyncScheduled{L"SyncScheduled", false, 0};
inline constexpr IntSetting ValidateLanguages{L"ValidateLanguages", false, 0};
} // namespace Setting

// "Lang" in the subkey "Misc": the machine's (default "EN"), then the user's
// with the machine's as default.
std::wstring ReadLanguageCode();
// The per-user "DebuggingLog" path (empty when none).
inline constexpr const wchar_t* kDebuggingLogSetting = L"DebuggingLog";
