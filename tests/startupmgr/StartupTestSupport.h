#pragma once
// Planting startup entries in the prefix's real Run keys, startup folders
// and record store, and taking a picture of everything the startup manager
// may touch so that a test can compare it byte for byte.
#include "app/StartupManager.h"
#include <map>
#include <string>
#include <vector>

// In every planted name; the planted entries are found and removed by it.
inline constexpr wchar_t kMarker[] = L"smtest";

inline constexpr wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kRunOnce[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
inline constexpr wchar_t kRun32[] = L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kRunOnce32[] = L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
inline constexpr wchar_t kStore[] = L"SOFTWARE\\Microsoft\\Shared Tools\\MSConfig";
inline constexpr wchar_t kApproved[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved";

// Every registry value and file the startup manager may touch, by a
// readable name, with type and bytes (files: their content).
using StartupPicture = std::map<std::wstring, std::vector<BYTE>>;
StartupPicture TakeStartupPicture();
// The entries that differ, for a failure message.
std::string PictureDifference(const StartupPicture& before, const StartupPicture& after);

std::wstring StartupFolder(bool common);
std::wstring PssFolder();
// A folder of programs the planted entries start (its path avoids the
// product's name, which the exclusion lists hide from scans).
std::wstring ProgramFolder();
// A copy of the installed KelvaneCmd.exe in ProgramFolder: a program with a
// version resource (company "Velmark", description kOurDescription).
std::wstring CopyOfOurProgram(const std::wstring& fileName);
inline constexpr wchar_t kOurDescription[] = L"Kelvane command-line registry cleaner";

// Values, records and files planted by a test; the destructor removes them
// and everything else carrying the marker in the startup places.
class Planted {
public:
    Planted();
    ~Planted();
    Planted(const Planted&) = delete;
    Planted& operator=(const Planted&) = delete;

    void Raw(HKEY root, const std::wstring& path, const std::wstring& name, DWORD type, const void* data,
             DWORD size);
    void Text(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& text,
              DWORD type = REG_SZ);
    // A record key below the store ("startupreg\name") with the values.
    void Record(const std::wstring& below, const std::vector<RecordValue>& values);
    std::wstring File(const std::wstring& folder, const std::wstring& name, const std::string& content = "@echo off\r\n");
    std::wstring Shortcut(const std::wstring& folder, const std::wstring& name, const std::wstring& target,
                          const std::wstring& arguments);

private:
    struct Value {
        HKEY root;
        std::wstring path;
        std::wstring name;
    };
    std::vector<Value> m_values;
    std::vector<std::wstring> m_records;
};

// The loaded item of that source and name (nullptr when not listed); the
// n-th when several share them.
TRefPtr<CStartupManager::Item> FindItem(const std::vector<TRefPtr<CStartupManager::Item>>& items,
                                        StartupSource source, const std::wstring& name, int nth = 1);

// A value of a record as the Win32 functions read it.
struct ReadValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    bool found = false;
};
ReadValue ReadRegValue(HKEY root, const std::wstring& path, const std::wstring& name);
std::wstring AsText(const ReadValue& value);
bool KeyPresent(HKEY root, const std::wstring& path);
std::vector<BYTE> BytesOf(const std::wstring& text, bool terminated = true);
