/*
 * Supports the COM scanner tests with three tools. PlantedClasses writes keys and values below
 * Software\Classes of HKLM or HKCU. The first time it touches a registration it deletes whatever
 * is there and notes the container keys that are missing. On destruction it deletes the
 * registrations and those containers again, in reverse order. Validate opens one planted key by
 * its full path, runs the chosen validator on it, and flattens the problems and their repair
 * texts. All live OpenCounter objects share one NtOpenKey hook, installed by the first counter and
 * removed with the last.
 */
#include "ComTestSupport.h"
#include "base/Text.h"
#include "common/NtRegistryHook.h"
#include "registry/NtRegPath.h"
#include <algorithm>
#include <memory>
#include <stdexcept>

// The number fills the last group as 12 upper-case hex digits: 400 (0x190) gives
// {4B5E1A00-0000-4000-8000-000000000190}.
std::wstring TestGuid(int n)
{
    return FormatText(L"{4B5E1A00-0000-4000-8000-%012X}", n);
}

namespace {

// Any root other than HKEY_LOCAL_MACHINE is named as the current user's.
const wchar_t* RootText(HKEY root)
{
    return root == HKEY_LOCAL_MACHINE ? L"HKEY_LOCAL_MACHINE" : L"HKEY_CURRENT_USER";
}

// The registration a path lies in: "CLSID\{x}" and the like (also in the
// 32-bit view, "Wow6432Node\CLSID\{x}"), or the first name.
std::wstring RegistrationOf(const std::wstring& relPath)
{
    std::wstring view;
    std::wstring rest = relPath;
    // The 12-character prefix is only split off when something follows it, and it is put back in
    // front of the result.
    if (rest.size() > 12 && EqualsNoCase(rest.substr(0, 12), L"Wow6432Node\\")) {
        view = rest.substr(0, 12);
        rest.erase(0, 12);
    }
    // With no backslash, or under any other first name, the registration is the first name, so
    // "KvTest.Repair\shell\open\command" gives "KvTest.Repair". Under CLSID, Interface or TypeLib
    // it runs to the second backslash, so "CLSID\{x}\InprocServer32" gives "CLSID\{x}".
    size_t first = rest.find(L'\\');
    std::wstring head = rest.substr(0, first);
    if (first == std::wstring::npos ||
        !(EqualsNoCase(head, L"CLSID") || EqualsNoCase(head, L"Interface") || EqualsNoCase(head, L"TypeLib")))
        return view + head;
    return view + rest.substr(0, rest.find(L'\\', first + 1));
}

} // namespace

std::wstring ClassesPath(HKEY root, const std::wstring& relPath)
{
    return std::wstring(RootText(root)) + L"\\Software\\Classes\\" + relPath;
}

// Registrations are removed newest first, each with its whole subtree. Containers were noted from
// Software\Classes downward, so walking them backwards tries the deepest first and lets each
// parent empty before its turn. RegDeleteKeyW leaves alone any container that still has subkeys.
PlantedClasses::~PlantedClasses()
{
    for (auto it = m_planted.rbegin(); it != m_planted.rend(); ++it)
        ::RegDeleteTreeW(it->root, (L"Software\\Classes\\" + it->path).c_str());
    // Containers that planting made go again once nothing else is in them.
    for (auto it = m_containers.rbegin(); it != m_containers.rend(); ++it)
        ::RegDeleteKeyW(it->root, it->path.c_str());
}

// This must run before the registration's key is created, since only containers that fail to open
// are noted. It checks Software\Classes, then each prefix of the registration that ends before a
// backslash, but not the registration itself, which m_planted covers. For "Wow6432Node\CLSID\{x}"
// those prefixes are Wow6432Node and Wow6432Node\CLSID. A container already noted for this root is
// skipped, so repeated registrations add no duplicates.
void PlantedClasses::NoteContainers(HKEY root, const std::wstring& registration)
{
    // Software\Classes and every key between it and the registration.
    std::wstring container = L"Software\\Classes";
    for (size_t at = 0;; ++at) {
        UniqueRegKey key;
        bool known = std::any_of(m_containers.begin(), m_containers.end(), [&](const Registration& r) {
            return r.root == root && EqualsNoCase(r.path, container);
        });
        if (!known && ::RegOpenKeyExW(root, container.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
            m_containers.push_back({root, container});
        // The loop's ++at moves past the last backslash found, so this search finds the next one.
        at = registration.find(L'\\', at);
        if (at == std::wstring::npos)
            return;
        container = L"Software\\Classes\\" + registration.substr(0, at);
    }
}

// Only the first touch of a registration per root (compared without case) deletes what is there
// and records it. Later writes into the same registration keep what earlier ones planted. The key
// is then created or opened with full access, and a failure throws.
UniqueRegKey PlantedClasses::Create(HKEY root, const std::wstring& relPath)
{
    std::wstring registration = RegistrationOf(relPath);
    bool known = std::any_of(m_planted.begin(), m_planted.end(), [&](const Registration& r) {
        return r.root == root && EqualsNoCase(r.path, registration);
    });
    if (!known) {
        // Start clean even after a crashed run left something behind.
        ::RegDeleteTreeW(root, (L"Software\\Classes\\" + registration).c_str());
        NoteContainers(root, registration);
        m_planted.push_back({root, registration});
    }
    UniqueRegKey key;
    if (::RegCreateKeyExW(root, (L"Software\\Classes\\" + relPath).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          key.put(), nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("RegCreateKeyExW failed");
    return key;
}

void PlantedClasses::Key(HKEY root, const std::wstring& relPath)
{
    Create(root, relPath);
}

void PlantedClasses::Str(HKEY root, const std::wstring& relPath, const std::wstring& name, const std::wstring& value,
                         DWORD type)
{
    // The size counts the terminating null: "Test" is (4 + 1) * 2 = 10 bytes.
    Raw(root, relPath, name, type, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void PlantedClasses::Raw(HKEY root, const std::wstring& relPath, const std::wstring& name, DWORD type,
                         const void* data, DWORD size)
{
    // An empty name writes the key's default value.
    UniqueRegKey key = Create(root, relPath);
    if (::RegSetValueExW(key.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size) != ERROR_SUCCESS)
        throw std::runtime_error("RegSetValueExW failed");
}

LogBatchPtr ComTestBatch()
{
    return GetNullBatch();
}

// Throws unless the key was planted first. A structure outside the four cases leaves the status at
// RSS_NOT_FOUND with no problems.
Validation Validate(CRegStructValidators& validators, Structure structure, HKEY root, const std::wstring& relPath)
{
    Validation result;
    const std::wstring path = ClassesPath(root, relPath);
    CNtRegKey key;
    if (!KeyExists(path, &key))
        throw std::runtime_error("planted key missing");
    CSingleKeyIterator single(key, path, ComTestBatch());
    RegProblemList problems;
    CLogBatch* batch = ComTestBatch().get();
    switch (structure) {
    case Structure::Clsid:
        result.status = validators.IsClsidGuidValid(single, &problems, nullptr, batch);
        break;
    case Structure::ProgId:
        result.status = validators.InspectProgId(single, problems, batch);
        break;
    case Structure::Interface:
        result.status = validators.InspectInterface(single, problems, batch);
        break;
    case Structure::TypeLib:
        result.status = validators.InspectTypeLib(single, &problems, batch);
        break;
    }
    // problems and repairs are filled in step, so repairs[i] is the resolver text for problems[i].
    for (const auto& p : problems) {
        result.problems.push_back({p->KeyPath(), p->ValueName(), p->Data(), p->Category(), p->Code()});
        result.repairs.push_back(p->Resolver()->Describe());
    }
    return result;
}

namespace {

// The counters alive; the hook is in place while there is one.
std::vector<OpenCounter*> g_counters;
std::unique_ptr<ScopedNtRegistryHook> g_hook;

// The real NtOpenKey runs first and its status is returned unchanged. The name comes from the
// counted string, whose Length is in bytes; it is upper-cased once and handed to every live
// counter.
NTSTATUS NTAPI CountingOpen(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES oa)
{
    NTSTATUS status = ScopedNtRegistryHook::Real().NtOpenKey(handle, access, oa);
    const std::wstring name = ToUpper(std::wstring_view(oa->ObjectName->Buffer, oa->ObjectName->Length / sizeof(wchar_t)));
    for (OpenCounter* counter : g_counters)
        counter->Note(name, status);
    return status;
}

} // namespace

// Only the first live counter installs the hook, copying the real entry points and replacing
// NtOpenKey alone. The text is upper-cased here so Note can compare it with the upper-cased name.
OpenCounter::OpenCounter(std::wstring text) : m_text(ToUpper(text))
{
    if (g_counters.empty()) {
        NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
        table.NtOpenKey = &CountingOpen;
        g_hook = std::make_unique<ScopedNtRegistryHook>(table);
    }
    g_counters.push_back(this);
}

// Counters may end in any order; the hook is removed when the last one ends.
OpenCounter::~OpenCounter()
{
    g_counters.erase(std::find(g_counters.begin(), g_counters.end(), this));
    if (g_counters.empty())
        g_hook.reset();
}

// This is a plain substring match, so the text "KvTest.Chain10" also counts KvTest.Chain100 and
// KvTest.Chain101. Every matching call is an attempt; only STATUS_SUCCESS counts as an open.
void OpenCounter::Note(const std::wstring& upperName, NTSTATUS status)
{
    if (upperName.find(m_text) == std::wstring::npos)
        return;
    ++m_attempts;
    if (status == STATUS_SUCCESS)
        ++m_opens;
}

// server.dll is written with the content "MZ"; gone.dll is only a path and is never created.
ComFiles::ComFiles() : dir(L"ComFiles")
{
    existing = dir.CreateFile(L"server.dll", "MZ");
    missing = dir.Path() + L"\\gone.dll";
}
