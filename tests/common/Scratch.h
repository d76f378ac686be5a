#pragma once
// Scratch places for tests: a registry key and a folder of their own that
// are emptied on creation and removed on destruction.
#include "base/Unique.h"
#include <string>

// HKEY_CURRENT_USER\Software\KelvaneTests\<name> (or below another root).
class ScratchKey {
public:
    explicit ScratchKey(const std::wstring& name, HKEY root = HKEY_CURRENT_USER);
    ~ScratchKey();
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;

    HKEY Root() const noexcept { return m_root; }
    HKEY Key() const noexcept { return m_key.get(); }
    // "Software\KelvaneTests\<name>"
    const std::wstring& SubPath() const noexcept { return m_subPath; }
    // "HKEY_CURRENT_USER\Software\KelvaneTests\<name>"
    std::wstring FullPath() const;

    // Helpers that write below the key; relative paths are created as needed.
    void SetString(const std::wstring& relPath, const std::wstring& name, const std::wstring& value,
                   DWORD type = REG_SZ) const;
    void SetDword(const std::wstring& relPath, const std::wstring& name, DWORD value) const;
    void SetRaw(const std::wstring& relPath, const std::wstring& name, DWORD type, const void* data,
                DWORD size) const;
    void CreateSubKey(const std::wstring& relPath) const;

private:
    HKEY m_root;
    std::wstring m_subPath;
    UniqueRegKey m_key;
};

// C:\KelvaneTests\<name>
class ScratchDir {
public:
    explicit ScratchDir(const std::wstring& name);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::wstring& Path() const noexcept { return m_path; }
    // Creates a file (and its folders) below the scratch folder; returns its full path.
    std::wstring CreateFile(const std::wstring& relPath, const std::string& content = {}) const;
    std::wstring CreateDir(const std::wstring& relPath) const;

private:
    std::wstring m_path;
};

// Deletes a folder tree (never to the recycle bin).
void DeleteTree(const std::wstring& path);
