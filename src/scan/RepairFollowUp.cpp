/*
 * Works out what a finished repair changed and starts the follow-up scan over it.
 * MakeFollowUpScope walks every fixed problem whose resolver deleted a key or a value and feeds
 * the paths to CScopeBuilder. The builder records keys that may have emptied (in HKEY_USERS form),
 * COM registrations touched (in HKEY_CURRENT_USER form) and registration containers that went
 * whole. Finish turns those containers into referred registrations that no longer exist.
 * CreateFollowUpScan checks that the current scan may be followed up and hands the scope and the
 * shared reference index to a new scan.
 */
#include "scan/RepairFollowUp.h"
#include "backup/KeyPaths.h"
#include "base/Text.h"
#include "registry/RegRoots.h"
#include "scan/Resolvers.h"
#include <set>
#include <unordered_set>

namespace {

// The current user's hive below HKEY_USERS ("S-1-5-21-..."); empty when the
// process token cannot tell.
std::wstring CurrentUserHive()
{
    try {
        // When the lookup throws, the hive stays empty. AsUsersPath then drops HKEY_CURRENT_USER
        // paths, and AsCurrentUserPath leaves HKEY_USERS paths as they are.
        std::wstring native = RootNativePath(HKEY_CURRENT_USER); // \Registry\User\<sid>
        size_t slash = native.rfind(L'\\');
        return slash == std::wstring::npos ? std::wstring() : native.substr(slash + 1);
    } catch (const CErrorCodeException&) {
        return {};
    }
}

std::wstring ParentPath(std::wstring_view path)
{
    // Trailing backslashes are ignored, so "A\B\" gives "A"; a path without a backslash gives an
    // empty string.
    while (!path.empty() && path.back() == L'\\')
        path.remove_suffix(1);
    size_t slash = path.rfind(L'\\');
    return slash == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, slash));
}

// Collects one repair's changes. Call KeyChanged and ItemChanged for each deleted item, then call
// Finish once, since it moves the collected state out.
class CScopeBuilder {
public:
    CScopeBuilder() : m_hive(CurrentUserHive()) {}

    // A key whose content changed: the item below it was deleted.
    void KeyChanged(std::wstring_view path)
    {
        std::wstring users = AsUsersPath(path);
        // Duplicates are caught case-insensitively through the upper-case set, while the list
        // keeps the first spelling; paths that do not map below HKEY_USERS are skipped.
        if (!users.empty() && m_keys.insert(ToUpper(users)).second)
            m_scope.changedKeys.push_back(std::move(users));
    }
    // A key or value path that is gone or changed, for the COM registrations.
    void ItemChanged(std::wstring_view path)
    {
        const std::wstring current = AsCurrentUserPath(path);
        RegistrationAt registration;
        // A path inside a registration records that registration once per category and
        // case-insensitive path. Any other path may be a whole container that went.
        if (RegistrationOfPath(current, registration)) {
            if (m_listed.insert(std::to_wstring(registration.category) + ToUpper(registration.path)).second)
                m_registrations.push_back(std::move(registration));
        }
        else
            NoteContainer(current);
    }

    FollowUpScope Finish(std::shared_ptr<const CRegistrationReferences> references)
    {
        // Without a reference index, emptied containers add nothing. Otherwise each referred key
        // of a container kind loses its digit to give the name, and it counts as gone when neither
        // classes view holds it.
        if (references)
            for (RegistrationKind kind : m_containerKinds)
                for (std::wstring& key : references->ReferencedKeys(kind))
                    if (!ExistsInClassesView(kind, std::wstring_view(key).substr(1)))
                        m_scope.goneKeys.push_back(std::move(key));
        m_scope.registrations = std::move(m_registrations);
        m_scope.references = std::move(references);
        return std::move(m_scope);
    }

private:
    // The empty-key scanner walks the hives below HKEY_USERS.
    std::wstring AsUsersPath(std::wstring_view path) const
    {
        // A root with no relative part gives nothing. Only HKEY_USERS paths, and HKEY_CURRENT_USER
        // paths while the hive is known, are kept.
        SplitKeyPath split = SplitPath(path);
        if (split.relative.empty())
            return {};
        if (split.root == HKEY_USERS)
            return L"HKEY_USERS\\" + split.relative;
        if (split.root == HKEY_CURRENT_USER && !m_hive.empty())
            return L"HKEY_USERS\\" + m_hive + L"\\" + split.relative;
        return {};
    }
    // The COM scanners name the user's classes below HKEY_CURRENT_USER.
    std::wstring AsCurrentUserPath(std::wstring_view path) const
    {
        SplitKeyPath split = SplitPath(path);
        if (split.root != HKEY_USERS || m_hive.empty())
            return std::wstring(path);
        const std::wstring upper = ToUpper(split.relative), hive = ToUpper(m_hive);
        // rfind from position 0 tests for a prefix, and 9 is the length of "_CLASSES\". So
        // "HKEY_USERS\<sid>_Classes\CLSID\{X}" becomes
        // "HKEY_CURRENT_USER\Software\Classes\CLSID\{X}", while paths in other users' hives stay
        // as they are.
        if (upper.rfind(hive + L"_CLASSES\\", 0) == 0)
            return L"HKEY_CURRENT_USER\\Software\\Classes\\" + split.relative.substr(hive.size() + 9);
        if (upper.rfind(hive + L"\\", 0) == 0)
            return L"HKEY_CURRENT_USER\\" + split.relative.substr(hive.size() + 1);
        return std::wstring(path);
    }

    // An empty container of registrations went whole (...\Software\Classes,
    // or its CLSID, Interface or TypeLib key): what was in it is known only
    // by what referred to it, so each registration of those kinds that was
    // referred to and is now missing counts as changed.
    void NoteContainer(const std::wstring& path)
    {
        const std::wstring upper = ToUpper(path);
        auto endsWith = [&](std::wstring_view tail) {
            return upper.size() >= tail.size() && upper.compare(upper.size() - tail.size(), tail.size(), tail) == 0;
        };
        // Only the Classes key itself holds ProgIds directly, so it alone adds the ProgId kind.
        // The tests match the end of the path case-insensitively.
        if (endsWith(L"\\SOFTWARE\\CLASSES")) {
            for (RegistrationKind kind : {RegistrationKind::Class, RegistrationKind::Interface, RegistrationKind::TypeLib,
                                          RegistrationKind::ProgId})
                m_containerKinds.insert(kind);
        } else if (endsWith(L"\\SOFTWARE\\CLASSES\\CLSID")) {
            m_containerKinds.insert(RegistrationKind::Class);
        } else if (endsWith(L"\\SOFTWARE\\CLASSES\\INTERFACE")) {
            m_containerKinds.insert(RegistrationKind::Interface);
        } else if (endsWith(L"\\SOFTWARE\\CLASSES\\TYPELIB")) {
            m_containerKinds.insert(RegistrationKind::TypeLib);
        }
    }
    static bool ExistsInClassesView(RegistrationKind kind, std::wstring_view name)
    {
        // kPlaces follows the order of RegistrationKind, with ProgIds directly under Classes. The
        // user's classes are tried before the machine's, and a key opening in either counts as
        // existing.
        static const wchar_t* const kPlaces[] = {L"CLSID\\", L"Interface\\", L"TypeLib\\", L""};
        const std::wstring relative = kPlaces[static_cast<int>(kind)] + std::wstring(name);
        for (const wchar_t* root : {L"HKEY_CURRENT_USER\\Software\\Classes\\", L"HKEY_LOCAL_MACHINE\\Software\\Classes\\"}) {
            CNtRegKey key;
            if (OpenKeyExact(root + relative, KEY_READ, key) == STATUS_SUCCESS)
                return true;
        }
        return false;
    }

    std::wstring m_hive;
    std::set<RegistrationKind> m_containerKinds;
    FollowUpScope m_scope;
    std::unordered_set<std::wstring> m_keys;
    std::vector<RegistrationAt> m_registrations;
    std::unordered_set<std::wstring> m_listed;
};

} // namespace

FollowUpScope MakeFollowUpScope(CNewRegScan& repaired)
{
    CScopeBuilder builder;
    // Categories without a scanner are skipped, and only problems marked fixed count.
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        IScanner* scanner = repaired.Scanner(c);
        if (!scanner)
            continue;
        ProblemIteratorPtr problems = scanner->GetProblems();
        while (problems->Next()) {
            const CNewRegProblem& problem = *problems->Current();
            if (!problem.Has(CNewRegProblem::ProblemFixed))
                continue;
            // A deleted key can empty its parent and can belong to a registration, and a deleted
            // value can empty its own key. Problems with any other resolver, such as file moves,
            // add nothing.
            if (const auto* key = dynamic_cast<const CDeleteKeyResolver*>(problem.Resolver())) {
                builder.KeyChanged(ParentPath(key->Path()));
                builder.ItemChanged(key->Path());
            } else if (dynamic_cast<const CDeleteValueResolver*>(problem.Resolver())) {
                builder.KeyChanged(problem.KeyPath());
                builder.ItemChanged(problem.KeyPath());
            }
        }
    }
    return builder.Finish(repaired.References());
}

CNewRegScan* CreateFollowUpScan(UINT_PTR notifyTarget, LogBatchPtr batch, DWORD notifyFlags)
{
    CNewRegScan* repaired = CurrentScan();
    // There is no follow-up without a current scan, while it runs, or unless its state flags carry
    // ScanNoResolve.
    if (!repaired || repaired->GetState() == CBaseThread::StateRunning ||
        !(repaired->StateFlags() & CNewRegScan::ScanNoResolve))
        return nullptr;
    ScanSelection selection{};
    // The follow-up keeps the repaired scan's category selection.
    for (int c = 0; c < kProblemCategoryCount; ++c)
        selection[c] = repaired->IsSelected(c);
    auto scope = std::make_shared<const FollowUpScope>(MakeFollowUpScope(*repaired));
    // The reference index is passed on besides the scope's const pointer, so the new scan and the
    // scope share one object.
    std::shared_ptr<CRegistrationReferences> references = repaired->References();
    return CreateScan(notifyTarget, selection, std::move(batch), notifyFlags, std::move(scope),
                      std::move(references));
}
