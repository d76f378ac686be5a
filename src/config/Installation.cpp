/*
 * Keeps the process-wide installation record, fills it from the XML description beside the
 * program, and chooses the data folder. Installation() creates the record on first use with only
 * ProgramFolder set. ReadInstallationFile reads into a copy and commits it only when the id
 * matches, every required element is present, and both names pass IsPlainName. LoadInstallation
 * then calls InitDataFolder, so the settings key path and the data folder both follow from the
 * same brand and program name.
 */
#include "config/Installation.h"
#include "base/Text.h"
#include "base/Windows.h"
#include "base/LoggingExceptions.h"
#include "resources/Localization.h"
#include "resources/ReadOnlyXMLTree.h"
#include <shlobj.h>
#include <algorithm>

namespace {

// Brand and program name become a registry key name and folder names: each
// must be one plain path component.
bool IsPlainName(const std::wstring& name)
{
    // Rejects empty names, "." and "..", reserved path characters and control characters. For
    // example, "My Brand" passes and "A/B" fails.
    if (name.empty() || name == L"." || name == L"..")
        return false;
    return name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos &&
           std::none_of(name.begin(), name.end(), [](wchar_t c) { return c < 0x20; });
}

bool ReadText(const CReadOnlyXMLTree& tree, const wchar_t* path, std::wstring& value)
{
    // A missing element gives false. A present value is trimmed, so a whitespace-only element
    // counts as present with an empty value.
    if (!tree.GetValue(path, value))
        return false;
    value = Trim(value);
    return true;
}

} // namespace

CInstallation& Installation()
{
    static CInstallation installation = [] {
        CInstallation i;
        i.ProgramFolder = ModuleFolder();
        return i;
    }();
    // Language file errors are shown under the program's name.
    static const bool titled = (SetLanguageErrorTitle(&installation.ProgramName), true);
    (void)titled;
    return installation;
}

std::wstring ProgramFilePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // When the buffer is too small, the call fills it completely and returns its size, so n
        // equal to the size means retry with double the room. For example, a 300-character path
        // gives 260 first, then 300 with a 520-character buffer.
        DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring ModuleFolder()
{
    const std::wstring path = ProgramFilePath();
    size_t slash = path.find_last_of(L'\\');
    // A path with no backslash gives an empty folder.
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool ReadInstallationFile(const std::wstring& path, CInstallation& out)
{
    CReadOnlyXMLTree tree;
    if (FAILED(tree.ParseFile(path)))
        return false;
    try {
        std::wstring id;
        if (!tree.GetValue(L"application:id", id) || id != L"KVREG")
            return false;
        // Works on a copy so a partial read leaves out untouched, while fields not read here, such
        // as ProgramFolder and DataFolder, carry over.
        CInstallation read = out;
        if (!ReadText(tree, L"application/configuration/version", read.Version) ||
            !ReadText(tree, L"application/configuration/PartnerID", read.PartnerID) ||
            !ReadText(tree, L"application/configuration/UProductID", read.UProductID) ||
            !ReadText(tree, L"application/configuration/TProductID", read.TProductID) ||
            !ReadText(tree, L"application/configuration/program", read.ProgramName) ||
            !ReadText(tree, L"application/configuration/brand", read.Brand))
            return false;
        if (!IsPlainName(read.ProgramName) || !IsPlainName(read.Brand))
            return false;
        // NoVersion2 is true when the version2 element is absent.
        read.NoVersion2 = !tree.Exists(L"application/configuration/version2");
        read.SettingsKeyPath = L"SOFTWARE\\" + read.Brand + L"\\KVREG\\";
        out = std::move(read);
        return true;
    } catch (const CMessageException&) {
        // The document element is not "application".
        return false;
    }
}

bool LoadInstallation(const std::wstring& path)
{
    CInstallation& installation = Installation();
    if (!ReadInstallationFile(path, installation))
        return false;
    // The data folder is chosen only after a successful read; on failure the record, including
    // DataFolder, is unchanged.
    InitDataFolder(installation);
    return true;
}

bool LoadInstallation()
{
    return LoadInstallation(Installation().ProgramFolder + L"\\Sanquor.cts");
}

void InitDataFolder(CInstallation& installation)
{
    wchar_t common[MAX_PATH] = {};
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common))) {
        std::wstring folder = std::wstring(common) + L"\\" + installation.Brand + L"\\" + installation.ProgramName;
        int rc = ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        DWORD attributes = ::GetFileAttributesW(folder.c_str());
        bool isFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        // An existing folder also counts as success, but only if the path really is a folder and
        // not a file with that name.
        if ((rc == ERROR_SUCCESS || rc == ERROR_ALREADY_EXISTS || rc == ERROR_FILE_EXISTS) && isFolder) {
            installation.DataFolder = folder;
            return;
        }
    }
    // Used when the common folder is unknown or the folder could not be made.
    installation.DataFolder = installation.ProgramFolder;
}
