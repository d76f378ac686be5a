/*
 * Runs the scanners of a repair's follow-up. The empty-key scanner looks only at the keys the
 * repair changed and climbs from each while the enclosing key holds nothing else. The COM scanners
 * validate only what a shared plan collects, found breadth-first from the changed registrations
 * and the referrers of removed keys, built by the first scanner to start and kept in the scope.
 * Each OnStartScan fills a list that NextTest, PerformTest and GetCurrentLocation then step
 * through with one index.
 */
#include "scanners/FollowUpScanners.h"
#include "base/Text.h"
#include "registry/NtRegPath.h"
#include "registry/RegexSearch.h"
#include "scan/Resolvers.h"
#include "scanners/RegScannerProgId.h"
#include "scanners/ScannerChains.h"
#include <algorithm>
#include <deque>
#include <unordered_set>

namespace {

constexpr REGPROBLEM_TYPE_NEW kEmptyKeyCode = 0x8A000001;

// Splits at every backslash and keeps empty pieces, so "HKEY_USERS\S\A" gives three segments and a
// trailing backslash adds an empty one.
std::vector<std::wstring_view> Segments(std::wstring_view path)
{
    std::vector<std::wstring_view> segments;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring_view::npos)
            end = path.size();
        segments.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

std::wstring ParentOf(const std::wstring& path)
{
    size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool IsBelow(const std::wstring& path, const std::wstring& ancestor)
{
    // Strictly below: the ancestor must be followed by a backslash, so "X\AB" is not below "X\A".
    return path.size() > ancestor.size() && path[ancestor.size()] == L'\\' &&
           EqualsNoCase(std::wstring_view(path).substr(0, ancestor.size()), ancestor);
}

} // namespace

// ---- empty keys ----

CFollowUpEmptyKeys::CFollowUpEmptyKeys(LogBatchPtr batch, const CWhiteListSifter& whitelist,
                                       const FollowUpScope& scope)
    : CRegScannerEmptyKeys(std::move(batch), whitelist), m_changed(scope.changedKeys),
      m_reported(ChildBatch(LogBatchRef(), L"Testing"))
{
}

bool CFollowUpEmptyKeys::IsExcluded(const std::wstring& path) const
{
    // Without a chain filter nothing is excluded; a fresh clone is rewound for each path, so no
    // filter state carries from one path to the next.
    const CWhiteListFilter* prototype = ChainFilter();
    if (!prototype)
        return false;
    std::unique_ptr<CWhiteListFilter> filter = prototype->Clone();
    filter->Rewind();
    return filter->Feed(path);
}

bool CFollowUpEmptyKeys::IsEmptyBeside(const std::wstring& path, std::wstring_view skip)
{
    CNtRegKey key;
    if (!KeyExists(path, &key) || IsExcluded(path))
        return false;
    ULONG subKeys = 0, values = 0;
    if (key.QueryInfo(&subKeys, &values, nullptr, nullptr) != STATUS_SUCCESS || values != 0)
        return false;
    std::vector<std::wstring> names;
    // All names are gathered before recursing; any enumeration error other than the end of the
    // list makes the key count as not empty.
    for (ULONG i = 0;; ++i) {
        std::wstring name;
        NTSTATUS status = key.EnumSubKeyName(i, name);
        if (status == STATUS_NO_MORE_ENTRIES)
            break;
        if (status != STATUS_SUCCESS)
            return false;
        names.push_back(std::move(name));
    }
    for (const std::wstring& name : names) {
        // An empty skip skips nothing; the name is matched ignoring case.
        if (!skip.empty() && EqualsNoCase(name, skip))
            continue;
        if (!IsEmptyTree(path + L"\\" + name))
            return false;
    }
    return true;
}

bool CFollowUpEmptyKeys::IsEmptyTree(const std::wstring& path)
{
    return IsEmptyBeside(path, {});
}

void CFollowUpEmptyKeys::OnStartScan()
{
    m_found.clear();
    m_next = 0;
    for (const std::wstring& changed : m_changed) {
        // HKEY_USERS\<hive>\...: the hive itself is never reported, nor
        // anything in the default user's hive.
        std::vector<std::wstring_view> segments = Segments(changed);
        // Keys outside HKEY_USERS, a hive itself and anything in the .DEFAULT hive are never
        // considered.
        if (segments.size() < 3 || !EqualsNoCase(segments[0], L"HKEY_USERS") ||
            EqualsNoCase(segments[1], L".DEFAULT"))
            continue;
        if (!IsEmptyTree(changed))
            continue;
        // The decision moves up while the enclosing key holds nothing else.
        std::wstring top = changed;
        // Stopping at depth 3 keeps the hive out. Example: from HKEY_USERS\S\Software\A\B, A is
        // tried beside B, then Software beside A, so top is at most HKEY_USERS\S\Software.
        for (size_t depth = segments.size(); depth > 3; --depth) {
            std::wstring parent = ParentOf(top);
            // The skipped name is top's last segment, which is already known to be empty.
            if (!IsEmptyBeside(parent, std::wstring_view(top).substr(parent.size() + 1)))
                break;
            top = std::move(parent);
        }
        m_found.push_back(std::move(top));
    }
    // One problem per maximal empty subtree.
    std::sort(m_found.begin(), m_found.end(), [](const std::wstring& a, const std::wstring& b) {
        return ToUpper(a) < ToUpper(b);
    });
    std::vector<std::wstring> kept;
    // After the case-insensitive sort a path follows its ancestors; one equal to the last kept
    // path, or below it, is dropped.
    for (std::wstring& path : m_found) {
        if (!kept.empty() && (EqualsNoCase(kept.back(), path) || IsBelow(path, kept.back())))
            continue;
        kept.push_back(std::move(path));
    }
    m_found = std::move(kept);
}

bool CFollowUpEmptyKeys::NextTest()
{
    return m_next < m_found.size();
}

void CFollowUpEmptyKeys::PerformTest()
{
    const std::wstring& path = m_found[m_next++];
    // Each kept path becomes one problem whose resolver deletes the key, logged in the Testing
    // batch, with empty value name and data.
    ReportProblem(std::make_unique<CDeleteKeyResolver>(m_reported), path, std::wstring(), std::wstring(),
                  kEmptyKeyCode);
}

std::wstring CFollowUpEmptyKeys::GetCurrentLocation() const
{
    return m_next < m_found.size() ? m_found[m_next] : std::wstring();
}

std::unique_ptr<IScanner> MakeFollowUpEmptyKeys(const ScannerContext& context)
{
    if (!context.followUp)
        throw CMessageException(L"follow-up scanner built without a scope");
    return std::make_unique<CFollowUpEmptyKeys>(context.batch, context.whitelist, *context.followUp);
}

// ---- COM registrations ----

namespace {

ERegStructStatus ValidateAs(CRegStructValidators& validators, REGPROBLEM_TYPE category, CSingleKeyIterator& key,
                            RegProblemList* problems, CLogBatch* batch)
{
    // COM and ProgId inspections take a list by reference, so a null problems pointer becomes this
    // throwaway list; the CLSID and type library checks get the pointer as it is. Any other
    // category counts as valid.
    RegProblemList unused;
    switch (category) {
    case REGPROBLEM_COM:
        return validators.InspectInterface(key, problems ? *problems : unused, batch);
    case REGPROBLEM_FILE_ASSOC:
        return validators.InspectProgId(key, problems ? *problems : unused, batch);
    case REGPROBLEM_INVALID_CLASS_KEY:
        return validators.IsClsidGuidValid(key, problems, nullptr, batch);
    case REGPROBLEM_TYPELIB:
        return validators.InspectTypeLib(key, problems, batch);
    default:
        return RSS_VALID;
    }
}

// Judged with validators of its own, so that the verdicts it remembers do
// not reach the scanners' validation.
std::shared_ptr<FollowUpComPlan> MakeComPlan(const FollowUpScope& scope, const CWhiteListSifter& master,
                                             const LogBatchPtr& batch)
{
    auto plan = std::make_shared<FollowUpComPlan>();
    std::unique_ptr<CRegStructValidators> validators = CreateRegStructValidators(master);
    std::unordered_set<std::wstring> seen;
    std::deque<RegistrationAt> queue(scope.registrations.begin(), scope.registrations.end());
    auto referrersOf = [&](const std::wstring& key) {
        // Without a reference index only the seeds are judged.
        if (scope.references)
            for (RegistrationAt& referrer : scope.references->Referrers(key))
                queue.push_back(std::move(referrer));
    };
    for (const std::wstring& key : scope.goneKeys)
        referrersOf(key);
    while (!queue.empty()) {
        RegistrationAt registration = std::move(queue.front());
        queue.pop_front();
        // The seen key joins the category number and the upper-cased path, so a path is judged
        // once per category however often it is queued.
        if (!seen.insert(std::to_wstring(registration.category) + ToUpper(registration.path)).second)
            continue;
        bool acceptable = false;
        CNtRegKey key;
        if (KeyExists(registration.path, &key)) {
            CSingleKeyIterator at(key, registration.path, batch);
            // Judged for its verdict only, with no problem list. An existing registration enters
            // the plan whether acceptable or not; a removed one stays out, but its referrers are
            // still followed.
            acceptable = IsAcceptable(ValidateAs(*validators, registration.category, at, nullptr, batch.get()));
            plan->registrations.push_back(registration);
        }
        if (!acceptable)
            referrersOf(RegistrationKeyOf(registration));
    }
    return plan;
}

} // namespace

CFollowUpComScanner::CFollowUpComScanner(LogBatchPtr batch, REGPROBLEM_TYPE category,
                                         const CWhiteListSifter& whitelist, CRegStructValidators& validators,
                                         const FollowUpScope& scope)
    : CBaseComScanner(std::move(batch), category, whitelist, validators), m_master(whitelist), m_scope(scope)
{
}

void CFollowUpComScanner::OnStartScan()
{
    m_paths.clear();
    m_next = 0;
    // Later COM scanners find the plan already in the scope and reuse it.
    if (!m_scope.comPlan)
        m_scope.comPlan = MakeComPlan(m_scope, m_master, TestingBatchRef());
    const REGPROBLEM_TYPE category = Category();
    // The ProgId scanner's own choice of names: extensions, GUIDs and the
    // classes root's own keys are no ProgIds.
    static const std::wregex progIdNames(CRegScannerProgId::kProgIdPattern + 1, kPatternRegexFlags);
    for (const RegistrationAt& registration : m_scope.comPlan->registrations) {
        if (registration.category != category)
            continue;
        if (category == REGPROBLEM_FILE_ASSOC) {
            std::wstring_view name = std::wstring_view(registration.path);
            name.remove_prefix(name.rfind(L'\\') + 1);
            // Only the key's last segment is matched; a path with no backslash is matched whole,
            // since npos plus one is zero.
            if (!RegexSearch(progIdNames, name))
                continue;
        }
        m_paths.push_back(registration.path);
    }
    // In the order of the full walk (the classes root: the user's classes
    // before the machine's, type libraries the other way round; names in the
    // registry's order): reference verdicts are remembered in the order met,
    // and the follow-up must judge as a full scan would.
    auto rank = [category](const std::wstring& path) {
        const bool user = ToUpper(path).rfind(L"HKEY_CURRENT_USER\\", 0) == 0;
        return category == REGPROBLEM_TYPELIB ? (user ? 1 : 0) : (user ? 0 : 1);
    };
    std::stable_sort(m_paths.begin(), m_paths.end(), [&](const std::wstring& a, const std::wstring& b) {
        const int ra = rank(a), rb = rank(b);
        // Example: for type libraries a HKEY_LOCAL_MACHINE path ranks 0 and comes before a
        // HKEY_CURRENT_USER one ranking 1; other categories flip this. Within a rank, upper-cased
        // paths decide.
        return ra != rb ? ra < rb : ToUpper(a) < ToUpper(b);
    });
}

bool CFollowUpComScanner::NextTest()
{
    return m_next < m_paths.size();
}

std::wstring CFollowUpComScanner::GetCurrentLocation() const
{
    return m_next < m_paths.size() ? m_paths[m_next] : std::wstring();
}

void CFollowUpComScanner::PerformTest()
{
    const std::wstring& path = m_paths[m_next++];
    std::unique_ptr<CWhiteListFilter> filter = ChainFilter() ? ChainFilter()->Clone() : nullptr;
    if (filter) {
        filter->Rewind();
        if (filter->Feed(path))
            return; // kept out of the walk, as the full scan keeps it
    }
    CNtRegKey key;
    if (!KeyExists(path, &key))
        return; // removed: what referred to it is validated on its own
    CSingleKeyIterator registration(key, path, TestingBatchRef());
    ValidateRegistration(registration, path);
}

void CFollowUpComScanner::Validate(CSingleKeyIterator& key, RegProblemList& problems)
{
    // The base scanner's validation goes through the same category switch the plan used, here with
    // the scanner's validators, a real problem list and the Testing batch.
    ValidateAs(Validators(), Category(), key, &problems, TestingBatch());
}
