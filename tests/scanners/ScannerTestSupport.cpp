/*
 * Registry fixtures plant keys and values for scanner tests and remove them in their destructors,
 * and helpers filter and print a scanner's reported problems. PlantedKey wipes its subtree when it
 * is made and when it goes, so data left by an earlier run cannot reach a test. PlantedValues
 * remembers each name it sets and deletes only those, unless it created the key itself.
 * ValueOverride keeps one value's raw type and bytes and writes them back, or deletes the value,
 * at the end. Every setter reopens its key through CreatePath, so subkeys named by a relative path
 * are created on first use.
 */
#include "ScannerTestSupport.h"
#include "base/Text.h"
#include "registry/RegRoots.h"
#include <sddl.h>
#include <algorithm>
#include <cstdio>
#include <tuple>
#include <stdexcept>

namespace {

// Creates the key, or opens it if present, with full access and throws on failure, so a fixture
// never goes on without its key.
UniqueRegKey CreatePath(HKEY parent, const std::wstring& path)
{
    UniqueRegKey key;
    LONG rc = ::RegCreateKeyExW(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
    if (rc != ERROR_SUCCESS)
        throw std::runtime_error("RegCreateKeyExW failed");
    return key;
}

// An empty relative path gives the base path unchanged: ("Software\\X", "") gives "Software\\X",
// and ("Software\\X", "A") gives "Software\\X\\A".
std::wstring Join(const std::wstring& a, const std::wstring& b)
{
    return b.empty() ? a : a + L"\\" + b;
}

// Builds REG_MULTI_SZ data: each string with its own terminator, then one more for the list. For
// {"a", "bc"} that is a\0bc\0\0, 6 wide characters or 12 bytes. An empty list gives one
// terminator, 2 bytes.
std::vector<BYTE> MultiData(std::initializer_list<std::wstring> strings)
{
    std::wstring all;
    for (const std::wstring& s : strings) {
        all += s;
        all.push_back(L'\0');
    }
    all.push_back(L'\0');
    const BYTE* p = reinterpret_cast<const BYTE*>(all.data());
    return std::vector<BYTE>(p, p + all.size() * sizeof(wchar_t));
}

} // namespace

// The delete runs before the create so the key always starts empty; its result is ignored, so a
// missing key is fine.
PlantedKey::PlantedKey(HKEY root, std::wstring path) : m_root(root), m_path(std::move(path))
{
    ::RegDeleteTreeW(m_root, m_path.c_str());
    CreatePath(m_root, m_path);
}

// Both results are ignored, so the destructor does not throw when the key is already gone.
PlantedKey::~PlantedKey()
{
    ::RegDeleteTreeW(m_root, m_path.c_str());
    ::RegDeleteKeyW(m_root, m_path.c_str());
}

// For example, root HKEY_LOCAL_MACHINE, path "Software\\KvTest" and relPath "Sub" give
// RootFullName's name followed by "\\Software\\KvTest\\Sub".
std::wstring PlantedKey::FullPath(const std::wstring& relPath) const
{
    return RootFullName(m_root) + L"\\" + Join(m_path, relPath);
}

// The byte count includes the terminating null: (size + 1) * 2. A caller may pass REG_EXPAND_SZ
// instead of the REG_SZ default.
void PlantedKey::SetString(const std::wstring& relPath, const std::wstring& name, const std::wstring& value,
                           DWORD type) const
{
    UniqueRegKey key = CreatePath(m_root, Join(m_path, relPath));
    ::RegSetValueExW(key.get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void PlantedKey::SetMulti(const std::wstring& relPath, const std::wstring& name,
                          std::initializer_list<std::wstring> strings) const
{
    UniqueRegKey key = CreatePath(m_root, Join(m_path, relPath));
    std::vector<BYTE> data = MultiData(strings);
    ::RegSetValueExW(key.get(), name.c_str(), 0, REG_MULTI_SZ, data.data(), static_cast<DWORD>(data.size()));
}

void PlantedKey::SetDword(const std::wstring& relPath, const std::wstring& name, DWORD value) const
{
    UniqueRegKey key = CreatePath(m_root, Join(m_path, relPath));
    ::RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

void PlantedKey::CreateSubKey(const std::wstring& relPath) const
{
    CreatePath(m_root, Join(m_path, relPath));
}

// Whether the key could be opened beforehand decides how much the destructor removes; a failed
// open counts as "created here".
PlantedValues::PlantedValues(HKEY root, std::wstring path) : m_root(root), m_path(std::move(path))
{
    UniqueRegKey existing;
    m_createdKey = ::RegOpenKeyExW(m_root, m_path.c_str(), 0, KEY_READ, existing.put()) != ERROR_SUCCESS;
    CreatePath(m_root, m_path);
}

PlantedValues::~PlantedValues()
{
    // A key this object created goes entirely, together with anything else written under it.
    if (m_createdKey) {
        ::RegDeleteTreeW(m_root, m_path.c_str());
        ::RegDeleteKeyW(m_root, m_path.c_str());
        return;
    }
    // Otherwise only the names planted here are deleted, so the system's own values in the key
    // stay.
    UniqueRegKey key = CreatePath(m_root, m_path);
    for (const std::wstring& name : m_names)
        ::RegDeleteValueW(key.get(), name.c_str());
}

std::wstring PlantedValues::FullPath() const
{
    return RootFullName(m_root) + L"\\" + m_path;
}

// The name is recorded before the write, and a name set twice is recorded twice. A failed write
// throws.
void PlantedValues::Set(const std::wstring& name, DWORD type, const void* data, DWORD size)
{
    UniqueRegKey key = CreatePath(m_root, m_path);
    m_names.push_back(name);
    if (::RegSetValueExW(key.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size) != ERROR_SUCCESS)
        throw std::runtime_error("RegSetValueExW failed");
}

void PlantedValues::SetString(const std::wstring& name, const std::wstring& value, DWORD type)
{
    Set(name, type, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void PlantedValues::SetMulti(const std::wstring& name, std::initializer_list<std::wstring> strings)
{
    std::vector<BYTE> data = MultiData(strings);
    Set(name, REG_MULTI_SZ, data.data(), static_cast<DWORD>(data.size()));
}

ValueOverride::ValueOverride(HKEY root, std::wstring path, std::wstring name)
    : m_root(root), m_path(std::move(path)), m_name(std::move(name))
{
    DWORD size = 0;
    // The first call passes no buffer and only learns the type and size; if the value is absent,
    // m_existed stays false and the destructor deletes the value instead of restoring it.
    if (::RegGetValueW(m_root, m_path.c_str(), m_name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &m_type, nullptr, &size) !=
        ERROR_SUCCESS)
        return;
    m_data.resize(size);
    // RRF_NOEXPAND keeps REG_EXPAND_SZ text unexpanded, so the restore writes back exactly the
    // stored bytes. The second resize trims to the size actually returned.
    m_existed = ::RegGetValueW(m_root, m_path.c_str(), m_name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &m_type,
                               m_data.data(), &size) == ERROR_SUCCESS;
    m_data.resize(size);
}

ValueOverride::~ValueOverride()
{
    UniqueRegKey key = CreatePath(m_root, m_path);
    if (m_existed)
        ::RegSetValueExW(key.get(), m_name.c_str(), 0, m_type, m_data.data(), static_cast<DWORD>(m_data.size()));
    else
        ::RegDeleteValueW(key.get(), m_name.c_str());
}

// The snapshot from the constructor is left untouched, so any number of Set or Remove calls still
// ends with the value as it was before the test.
void ValueOverride::Set(DWORD type, const std::wstring& text)
{
    UniqueRegKey key = CreatePath(m_root, m_path);
    ::RegSetValueExW(key.get(), m_name.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void ValueOverride::Remove()
{
    UniqueRegKey key = CreatePath(m_root, m_path);
    ::RegDeleteValueW(key.get(), m_name.c_str());
}

// The file must begin with a drive letter and colon, because substr(2) drops them for the variable
// form: "C:\\A\\b.exe" gives "%SystemDrive%\\A\\b.exe", and the slash form is "C:/A/b.exe".
std::vector<std::wstring> LiveSpellings(const std::wstring& file)
{
    std::wstring slashes = file;
    std::replace(slashes.begin(), slashes.end(), L'\\', L'/');
    return {
        file,
        L"\"" + file + L"\"",
        L"\"" + file + L"\" /min -x \"an argument\"",
        file + L" /background",
        L"%SystemDrive%" + file.substr(2),
        slashes,
        ToLower(file),
        ToUpper(file) + L" -Q",
    };
}

std::wstring UserHivePath()
{
    UniqueHandle token;
    ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put());
    // A fixed 256-byte buffer holds the TOKEN_USER; GetTokenInformation fails, and this throws, if
    // it needs more.
    BYTE buffer[256];
    DWORD size = 0;
    if (!::GetTokenInformation(token.get(), TokenUser, buffer, sizeof buffer, &size))
        throw std::runtime_error("GetTokenInformation failed");
    wchar_t* sid = nullptr;
    ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid);
    // The SID string stays in UniqueLocal's hands until the function returns, after the path has
    // been built from it.
    UniqueLocal owned(sid);
    return std::wstring(L"HKEY_USERS\\") + sid;
}

std::vector<ReportedProblem> ProblemsStartingWith(IScanner& scanner, const std::wstring& prefix)
{
    std::vector<ReportedProblem> out;
    for (ReportedProblem& p : ReportedProblems(scanner))
        if (p.key.size() >= prefix.size() && EqualsNoCase(std::wstring_view(p.key).substr(0, prefix.size()), prefix))
            out.push_back(std::move(p));
    return out;
}

std::vector<ReportedProblem> PlantedProblems(IScanner& scanner, const std::wstring& prefix, const std::wstring& text)
{
    std::vector<ReportedProblem> out;
    // Upper-casing both sides makes the search ignore case; the text may appear anywhere in the
    // key path or the value name.
    const std::wstring needle = ToUpper(text);
    for (ReportedProblem& p : ProblemsStartingWith(scanner, prefix))
        if (ToUpper(p.key).find(needle) != std::wstring::npos || ToUpper(p.value).find(needle) != std::wstring::npos)
            out.push_back(std::move(p));
    // Sorting by key then value gives a fixed order to compare with a test's expected list.
    std::sort(out.begin(), out.end(), [](const ReportedProblem& a, const ReportedProblem& b) {
        return std::tie(a.key, a.value) < std::tie(b.key, b.value);
    });
    return out;
}

void PrintProblems(IScanner& scanner, const char* title)
{
    std::vector<ReportedProblem> all = ReportedProblems(scanner);
    std::printf("[ survey ] %s: %zu problem(s)\n", title, all.size());
    for (const ReportedProblem& p : all)
        std::printf("[ survey ]   key=%s | value=%s | data=%s | code=0x%08X\n", ToUtf8(p.key).c_str(),
                    ToUtf8(p.value).c_str(), ToUtf8(p.data).c_str(), p.code);
}
