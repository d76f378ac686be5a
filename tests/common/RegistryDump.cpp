/*
 * Writes a registry subtree as text in a fixed order: each key's header, then its values sorted by
 * name with type and hex data, then its subkeys sorted and dumped recursively. Sorting through
 * std::map and std::set makes the text independent of enumeration order.
 */
#include "common/RegistryDump.h"
#include "base/Text.h"
#include "base/Unique.h"
#include <map>
#include <set>
#include <vector>

namespace {

const wchar_t* RootLabel(HKEY root)
{
    if (root == HKEY_LOCAL_MACHINE)
        return L"HKEY_LOCAL_MACHINE";
    if (root == HKEY_CURRENT_USER)
        return L"HKEY_CURRENT_USER";
    if (root == HKEY_CLASSES_ROOT)
        return L"HKEY_CLASSES_ROOT";
    if (root == HKEY_USERS)
        return L"HKEY_USERS";
    return L"(root)";
}

} // namespace

void DumpRegistryTree(HKEY root, const std::wstring& path, std::wstring& out,
                      const std::function<bool(const std::wstring& path)>& skip)
{
    if (skip && skip(path))
        return;
    UniqueRegKey key;
    // A key that cannot be opened is written down rather than thrown, so a deleted key shows up as
    // a difference.
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
        out += L"(missing) " + path + L"\n";
        return;
    }
    out += L"[" + std::wstring(RootLabel(root)) + L"\\" + path + L"]\n";
    std::map<std::wstring, std::wstring> values;
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384];
        DWORD nameLength = 16384, type = 0, size = 0;
        // This call only asks for the data size; the second call fills a buffer two bytes larger.
        if (::RegEnumValueW(key.get(), i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::vector<BYTE> data(size + 2);
        nameLength = 16384;
        ::RegEnumValueW(key.get(), i, name, &nameLength, nullptr, &type, data.data(), &size);
        std::wstring line = FormatText(L"type %lu:", type);
        for (DWORD b = 0; b < size; ++b)
            line += FormatText(L"%02x", data[b]);
        // Keyed by the exact name, so the sort is case-sensitive and names that differ only in
        // case stay apart.
        values[std::wstring(name, nameLength)] = line;
    }
    for (const auto& [name, line] : values)
        out += L"  \"" + name + L"\"=" + line + L"\n";
    std::set<std::wstring> subkeys;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD length = 256;
        if (::RegEnumKeyExW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        subkeys.emplace(name, length);
    }
    for (const std::wstring& name : subkeys)
        DumpRegistryTree(root, path.empty() ? name : path + L"\\" + name, out, skip);
}
