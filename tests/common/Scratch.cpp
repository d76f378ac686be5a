/*
 * Creates registry keys and folders for a test and removes them when the owning object is
 * destroyed. ScratchKey and ScratchDir each delete any leftover tree of the same name before
 * creating theirs, so a crashed run does not leak into the next one. Key writes go through
 * CreatePath, which creates missing parents and throws on failure.
 */
#include "common/Scratch.h"
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <stdexcept>

namespace {

std::wstring RootName(HKEY root)
{
    if (root == HKEY_LOCAL_MACHINE)
        return L"HKEY_LOCAL_MACHINE";
    if (root == HKEY_USERS)
        return L"HKEY_USERS";
    if (root == HKEY_CLASSES_ROOT)
        return L"HKEY_CLASSES_ROOT";
    // Any other root gets the HKEY_CURRENT_USER label.
    return L"HKEY_CURRENT_USER";
}

UniqueRegKey CreatePath(HKEY parent, const std::wstring& path)
{
    UniqueRegKey key;
    LONG rc = ::RegCreateKeyExW(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
    if (rc != ERROR_SUCCESS)
        throw std::runtime_error("RegCreateKeyExW failed");
    return key;
}

} // namespace

ScratchKey::ScratchKey(const std::wstring& name, HKEY root)
    : m_root(root), m_subPath(L"Software\\KelvaneTests\\" + name)
{
    ::RegDeleteTreeW(m_root, m_subPath.c_str());
    m_key = CreatePath(m_root, m_subPath);
}

ScratchKey::~ScratchKey()
{
    // The handle is closed before the tree is deleted, so the key being removed is not held open.
    m_key.reset();
    ::RegDeleteTreeW(m_root, m_subPath.c_str());
}

std::wstring ScratchKey::FullPath() const
{
    return RootName(m_root) + L"\\" + m_subPath;
}

void ScratchKey::SetRaw(const std::wstring& relPath, const std::wstring& name, DWORD type, const void* data,
                        DWORD size) const
{
    // relPath may name keys that do not exist yet; CreatePath creates them below the scratch key.
    UniqueRegKey key = CreatePath(m_key.get(), relPath);
    if (::RegSetValueExW(key.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size) != ERROR_SUCCESS)
        throw std::runtime_error("RegSetValueExW failed");
}

void ScratchKey::SetString(const std::wstring& relPath, const std::wstring& name, const std::wstring& value,
                           DWORD type) const
{
    // The size counts the terminating NUL: "ab" gives (2 + 1) * 2 = 6 bytes.
    SetRaw(relPath, name, type, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void ScratchKey::SetDword(const std::wstring& relPath, const std::wstring& name, DWORD value) const
{
    SetRaw(relPath, name, REG_DWORD, &value, sizeof value);
}

void ScratchKey::CreateSubKey(const std::wstring& relPath) const
{
    CreatePath(m_key.get(), relPath);
}

void DeleteTree(const std::wstring& path)
{
    // A missing path is left alone.
    if (!::PathFileExistsW(path.c_str()))
        return;
    std::wstring from = path;
    // SHFileOperationW reads pFrom as a list ended by an empty string, so a second NUL must follow
    // the path.
    from.push_back(L'\0'); // double terminator
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    ::SHFileOperationW(&op);
}

ScratchDir::ScratchDir(const std::wstring& name) : m_path(L"C:\\KelvaneTests\\" + name)
{
    DeleteTree(m_path);
    ::SHCreateDirectoryExW(nullptr, m_path.c_str(), nullptr);
}

ScratchDir::~ScratchDir()
{
    DeleteTree(m_path);
}

std::wstring ScratchDir::CreateDir(const std::wstring& relPath) const
{
    std::wstring full = m_path + L"\\" + relPath;
    ::SHCreateDirectoryExW(nullptr, full.c_str(), nullptr);
    return full;
}

std::wstring ScratchDir::CreateFile(const std::wstring& relPath, const std::string& content) const
{
    std::wstring full = m_path + L"\\" + relPath;
    // The parent folder is created first: "sub\a.txt" makes m_path\sub.
    std::wstring folder = full.substr(0, full.find_last_of(L'\\'));
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    UniqueHandle file(::CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
    if (!file)
        throw std::runtime_error("CreateFileW failed");
    DWORD written = 0;
    // CREATE_ALWAYS truncates an existing file, so empty content leaves an empty file without any
    // write.
    if (!content.empty())
        ::WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    return full;
}
