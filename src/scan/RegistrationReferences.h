#pragma once
// The references between COM registrations that a scan's validators
// followed, kept so that a repair's follow-up can find the registrations
// whose verdict a deleted class, interface, type library or ProgId can have
// changed without walking the classes again. Filled on the scan thread; read
// once the scan and its repair are over.
#include "scan/RegProblemType.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// What a reference names, in the order of the key digit below.
enum class RegistrationKind { Class, Interface, TypeLib, ProgId };

// A registration's key in the index: the kind's digit and the upper-case
// name ("0{...}" for a class, "3TXTFILE" for a ProgId).
std::wstring RegistrationKey(RegistrationKind kind, std::wstring_view name);

// One registration a COM scanner validates: its scanner's category and its
// key path.
struct RegistrationAt {
    REGPROBLEM_TYPE category;
    std::wstring path;
    bool operator==(const RegistrationAt&) const = default;
};

// The registration that holds a key path below a classes root
// (...\Software\Classes\[Wow6432Node\]CLSID\{id}\..., Interface, TypeLib, or
// a ProgId's own key), as its scanner would present it. False for a path
// outside every registration.
bool RegistrationOfPath(std::wstring_view path, RegistrationAt& registration);
// The registration's key in the index.
std::wstring RegistrationKeyOf(const RegistrationAt& registration);

class CRegistrationReferences {
public:
    // The registration under test from now on (the scanners tell before each).
    void BeginRegistration(REGPROBLEM_TYPE category, std::wstring_view path);
    // A reference the registration under test makes itself (its own entries,
    // not those of the registrations it leads to): key as RegistrationKey.
    void Note(std::wstring_view key);

    // The registrations that refer to the registration with this key.
    std::vector<RegistrationAt> Referrers(std::wstring_view key) const;
    // Every registration of a kind that something refers to, by key.
    std::vector<std::wstring> ReferencedKeys(RegistrationKind kind) const;

private:
    uint32_t IndexOf(REGPROBLEM_TYPE category, std::wstring_view path);

    // The registration under test, entered in the index at its first reference.
    REGPROBLEM_TYPE m_currentCategory = REGPROBLEM_COM;
    std::wstring m_currentPath;
    std::vector<RegistrationAt> m_registrations;
    std::unordered_map<std::wstring, uint32_t> m_byPath;                    // category digit + upper path
    std::unordered_map<std::wstring, std::vector<uint32_t>> m_referrers;    // key -> registrations naming it
    uint32_t m_current = UINT32_MAX;
};
