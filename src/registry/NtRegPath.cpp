/*
 * Splits a textual key path into root text, parent path and leaf, opening a recognised root in the
 * constructor, and turns these parts into native open or create calls relative to the root handle.
 * OpenWith is the shared private step: OpenKey throws on its status, while KeyExists opens for
 * reading and reports only success. ValueExists chains KeyExists with a value-info query.
 */
#include "registry/NtRegPath.h"
#include "registry/RegRoots.h"
#include "base/Text.h"
#include "base/LoggingExceptions.h"

namespace {

constexpr std::wstring_view kBlanksAndSeparators = L" \t\\";

std::wstring_view TrimLeft(std::wstring_view s, std::wstring_view chars)
{
    size_t first = s.find_first_not_of(chars);
    return first == std::wstring_view::npos ? std::wstring_view{} : s.substr(first);
}

std::wstring_view TrimRight(std::wstring_view s, std::wstring_view chars)
{
    size_t last = s.find_last_not_of(chars);
    return last == std::wstring_view::npos ? std::wstring_view{} : s.substr(0, last + 1);
}

} // namespace

CNtRegPath::CNtRegPath(std::wstring_view path, ACCESS_MASK access) : m_access(access)
{
    // Blanks and backslashes are trimmed at both ends.
    std::wstring_view work = TrimLeft(TrimRight(path, kBlanksAndSeparators), kBlanksAndSeparators);
    size_t rest = 0;
    m_rootValue = ParseRoot(work, rest);
    if (m_rootValue) {
        // Assigning the HKEY opens a fresh handle to the root's native object and can throw.
        m_root = m_rootValue;
        // With a recognised root, rest still 0 after parsing marks a path that names only the
        // root.
        m_rootOnly = rest == 0;
        m_rootText = m_rootOnly ? work : work.substr(0, rest);
    }
    // Example without a root: "Software\Vendor\Product" has rest 0 and its last separator at 15,
    // so the leaf is "Product" and the parent is "Software\Vendor".
    size_t lastSeparator = work.rfind(L'\\');
    m_leafName = lastSeparator == std::wstring_view::npos ? work : work.substr(lastSeparator + 1);
    // A separator before rest belongs to the root text, so it yields no parent path.
    if (lastSeparator != std::wstring_view::npos && lastSeparator >= rest)
        m_parentPath = TrimLeft(TrimRight(work.substr(rest, lastSeparator - rest), kBlanksAndSeparators),
                                kBlanksAndSeparators);
}

std::wstring CNtRegPath::RelativePath() const
{
    if (m_rootOnly)
        return {};
    if (m_parentPath.empty())
        return m_leafName;
    return m_parentPath + L"\\" + m_leafName;
}

NTSTATUS CNtRegPath::OpenWith(CNtRegKey& key, ACCESS_MASK access) const
{
    // A root-only path names the root: an empty name relative to it opens
    // a new handle to the root itself.
    if (m_rootOnly)
        return key.Open(m_root.Handle(), L"", access);
    // Without a recognised root, m_root has no handle, so the relative path is opened as an
    // absolute native path. An empty relative path fails in OpenSubKey without a native call.
    return key.OpenSubKey(m_root.Handle(), RelativePath(), access);
}

void CNtRegPath::OpenKey(CNtRegKey& key) const
{
    // Opens with the access given to the constructor.
    NTSTATUS status = OpenWith(key, m_access);
    if (status != STATUS_SUCCESS)
        throw CErrorCodeException(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
}

bool CNtRegPath::CreateKey(CNtRegKey& key) const
{
    bool created = false;
    // Create throws on failure, so this line returns only after a successful create or open.
    key.Create(m_root.Handle(), RelativePath(), &created);
    return created;
}

std::wstring CNtRegPath::RootAbbrev() const
{
    return ::RootAbbrev(m_rootValue);
}

bool KeyExists(std::wstring_view path, CNtRegKey* key)
{
    // The constructor can throw when the root cannot be opened. The key itself is opened only for
    // reading, whatever access is passed here.
    CNtRegPath parsed(path, KEY_ALL_ACCESS);
    CNtRegKey opened;
    if (parsed.OpenWith(opened, KEY_READ) != STATUS_SUCCESS)
        return false;
    // The caller's key is replaced only on success; on failure it is left untouched.
    if (key)
        *key = std::move(opened);
    return true;
}

bool ValueExists(std::wstring_view path, std::wstring_view valueName)
{
    CNtRegKey key;
    // Null type and size outputs ask only whether the value can be queried.
    return KeyExists(path, &key) && key.QueryValueInfo(valueName, nullptr, nullptr) == STATUS_SUCCESS;
}
