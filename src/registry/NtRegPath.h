#pragma once
// A textual key path (HKEY_LOCAL_MACHINE\Software\Vendor\Product) split into
// root, parent and leaf; the root is opened at once.
#include "registry/NtRegKey.h"
#include <string>
#include <string_view>

class CNtRegPath {
public:
    // Parses path; a recognised root is opened at once (throws as OpenRootKey).
    explicit CNtRegPath(std::wstring_view path, ACCESS_MASK access = KEY_ALL_ACCESS);
    CNtRegPath(const CNtRegPath&) = delete;
    CNtRegPath& operator=(const CNtRegPath&) = delete;

    const CNtRegKey& Root() const noexcept { return m_root; }
    HKEY RootValue() const noexcept { return m_rootValue; }
    const std::wstring& RootText() const noexcept { return m_rootText; }
    const std::wstring& ParentPath() const noexcept { return m_parentPath; }
    const std::wstring& LeafName() const noexcept { return m_leafName; }
    ACCESS_MASK Access() const noexcept { return m_access; }
    // True when the path names a root and nothing below it.
    bool IsRootOnly() const noexcept { return m_rootOnly; }

    // ParentPath\LeafName, or LeafName alone; empty for a root-only path
    // (the key is the root itself).
    std::wstring RelativePath() const;
    // Opens the key with Access; throws CErrorCodeException (NT status).
    void OpenKey(CNtRegKey& key) const;
    // Creates (or opens) the key; true when it was made. Throws as Create.
    bool CreateKey(CNtRegKey& key) const;
    // "HKLM" and the like, whichever form the path used; "" without a root.
    std::wstring RootAbbrev() const;

private:
    NTSTATUS OpenWith(CNtRegKey& key, ACCESS_MASK access) const;
    friend bool KeyExists(std::wstring_view path, CNtRegKey* key);

    CNtRegKey m_root;
    HKEY m_rootValue = nullptr;
    std::wstring m_rootText;
    std::wstring m_parentPath;
    std::wstring m_leafName;
    ACCESS_MASK m_access;
    bool m_rootOnly = false;
};

// True when the key opens for reading; key (optional) receives it. Throws
// only when the root itself cannot be opened.
bool KeyExists(std::wstring_view path, CNtRegKey* key = nullptr);
// True when the key opens and holds the value.
bool ValueExists(std::wstring_view path, std::wstring_view valueName);
