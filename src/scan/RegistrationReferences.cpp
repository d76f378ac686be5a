/*
 * Records which COM registrations refer to which others during a scan, and answers afterwards who
 * refers to a given registration key. A scanner calls BeginRegistration before each registration
 * and Note for each reference it finds. The registration enters the index only at its first
 * reference, and its index is appended to the referrer list of the named key. RegistrationOfPath
 * and RegistrationKeyOf map a registry path to the registration that holds it and to that
 * registration's key.
 */
#include "scan/RegistrationReferences.h"
#include "base/Text.h"

std::wstring RegistrationKey(RegistrationKind kind, std::wstring_view name)
{
    // The digit is the enum's value, so Class gives '0' and ProgId '3'; ReferencedKeys filters on
    // this same digit.
    std::wstring key(1, static_cast<wchar_t>(L'0' + static_cast<int>(kind)));
    key += ToUpper(name);
    return key;
}

namespace {

// Every category other than the three listed maps to Class, the class-key scanner's included.
RegistrationKind KindOfCategory(REGPROBLEM_TYPE category)
{
    switch (category) {
    case REGPROBLEM_COM:
        return RegistrationKind::Interface;
    case REGPROBLEM_TYPELIB:
        return RegistrationKind::TypeLib;
    case REGPROBLEM_FILE_ASSOC:
        return RegistrationKind::ProgId;
    default:
        return RegistrationKind::Class;
    }
}

// Trailing backslashes are dropped first, so "...\CLSID\{X}\" yields "{X}"; a path without a
// backslash is returned whole.
std::wstring_view LastSegment(std::wstring_view path)
{
    while (!path.empty() && path.back() == L'\\')
        path.remove_suffix(1);
    size_t slash = path.rfind(L'\\');
    return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

} // namespace

std::wstring RegistrationKeyOf(const RegistrationAt& registration)
{
    return RegistrationKey(KindOfCategory(registration.category), LastSegment(registration.path));
}

bool RegistrationOfPath(std::wstring_view path, RegistrationAt& registration)
{
    // Offsets are found in an upper-case copy and then applied to the original path, so the result
    // keeps its own case. This relies on ToUpper keeping the length.
    static const std::wstring kClasses = L"\\SOFTWARE\\CLASSES\\";
    const std::wstring upper = ToUpper(path);
    size_t at = upper.find(kClasses);
    if (at == std::wstring::npos)
        return false;
    size_t start = at + kClasses.size();
    auto segmentEnd = [&](size_t from) {
        size_t end = upper.find(L'\\', from);
        return end == std::wstring::npos ? upper.size() : end;
    };
    size_t end = segmentEnd(start);
    const std::wstring_view first = std::wstring_view(upper).substr(start, end - start);
    if (first.empty() || first == L"WOW6432NODE") // the 32-bit view is not walked by the scanners
        return false;
    // Example: "HKEY_LOCAL_MACHINE\Software\Classes\CLSID\{X}\InprocServer32" takes the CLSID
    // branch and extends the end over "{X}". It yields the class-key category with path
    // "...\Classes\CLSID\{X}", while "...\Classes\txtfile\shell" yields the file-association
    // category with "...\Classes\txtfile".
    REGPROBLEM_TYPE category = REGPROBLEM_FILE_ASSOC;
    if (first == L"CLSID")
        category = REGPROBLEM_INVALID_CLASS_KEY;
    else if (first == L"INTERFACE")
        category = REGPROBLEM_COM;
    else if (first == L"TYPELIB")
        category = REGPROBLEM_TYPELIB;
    if (category != REGPROBLEM_FILE_ASSOC) {
        if (end >= upper.size())
            return false; // the collection itself, not one registration
        end = segmentEnd(end + 1);
    } else if (first.front() == L'.' || first.front() == L'{') {
        return false; // extensions and GUID-named keys are no ProgIds
    }
    registration.category = category;
    registration.path = std::wstring(path.substr(0, end));
    return true;
}

uint32_t CRegistrationReferences::IndexOf(REGPROBLEM_TYPE category, std::wstring_view path)
{
    // The category letter keeps equal paths of different categories apart. A path seen again, in
    // any case, returns its first index and keeps its first spelling.
    std::wstring key(1, static_cast<wchar_t>(L'A' + category));
    key += ToUpper(path);
    auto [it, added] = m_byPath.emplace(std::move(key), static_cast<uint32_t>(m_registrations.size()));
    if (added)
        m_registrations.push_back({category, std::wstring(path)});
    return it->second;
}

void CRegistrationReferences::BeginRegistration(REGPROBLEM_TYPE category, std::wstring_view path)
{
    m_currentCategory = category;
    m_currentPath.assign(path);
    // Entry into the index waits until Note, so registrations that refer to nothing never fill it.
    m_current = UINT32_MAX;
}

void CRegistrationReferences::Note(std::wstring_view key)
{
    // Nothing is noted before a registration has begun, or when it began with an empty path.
    if (m_currentPath.empty())
        return;
    if (m_current == UINT32_MAX)
        m_current = IndexOf(m_currentCategory, m_currentPath);
    // operator[] creates the list at a key's first reference, so every key ever noted has an entry
    // for ReferencedKeys to list.
    std::vector<uint32_t>& referrers = m_referrers[std::wstring(key)];
    // A registration names the same target from several entries at most a
    // few times: a look at the last one keeps the list short.
    if (!referrers.empty() && referrers.back() == m_current)
        return;
    referrers.push_back(m_current);
}

std::vector<std::wstring> CRegistrationReferences::ReferencedKeys(RegistrationKind kind) const
{
    const wchar_t digit = static_cast<wchar_t>(L'0' + static_cast<int>(kind));
    std::vector<std::wstring> keys;
    // The order follows the unordered map and is therefore unspecified.
    for (const auto& [key, referrers] : m_referrers)
        if (!key.empty() && key.front() == digit)
            keys.push_back(key);
    return keys;
}

std::vector<RegistrationAt> CRegistrationReferences::Referrers(std::wstring_view key) const
{
    std::vector<RegistrationAt> out;
    auto it = m_referrers.find(std::wstring(key));
    // An unknown key gives an empty list; each stored index maps back to its registration, which
    // is copied out.
    if (it != m_referrers.end())
        for (uint32_t index : it->second)
            out.push_back(m_registrations[index]);
    return out;
}
