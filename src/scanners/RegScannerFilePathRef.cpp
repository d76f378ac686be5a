/*
 * Sets up the catch-all string-value scan over every key of HKLM and HKCU, pruning the excluded
 * subtrees by name during the walk. BuildExclusionTree splits each excluded path into names,
 * stored last first and keyed by the upper-cased last name. CreateKeyController makes the root
 * controller. Each CExclusionCtrl checks a subkey name against the tree and, unless an excluded
 * path ends there, gives the subkey a child controller that points back to itself for ancestor
 * checks. The string values of the kept keys go to SetValueIterator.
 */
#include "scanners/RegScannerFilePathRef.h"
#include "base/Text.h"
#include "registry/MultiIterator.h"
#include "registry/RegKeyIterator.h"
#include "registry/RegKeyRoot.h"
#include "registry/RegStringIterator.h"
#include "scanners/ScannerChains.h"

namespace {

// One controller per key the walk descends into: it knows that key's name
// and, through its parent, the names above it, so an excluded path is
// recognised from the names alone, before the subkey is opened.
class CExclusionCtrl : public IIteratorCtrl {
public:
    using Tree = CRegScannerFilePathRef::ExclusionTree;

    CExclusionCtrl(std::shared_ptr<const Tree> tree, TRefPtr<CExclusionCtrl> parent, std::wstring name)
        : m_tree(std::move(tree)), m_parent(std::move(parent)), m_name(std::move(name))
    {
    }

    // For example, for "Fonts" under "...\CurrentVersion", the "FONTS" entry holds
    // {"Fonts","CurrentVersion","Windows NT","Microsoft","Software"}. EndsHere compares the rest
    // of those names with this controller and its ancestors, and a match returns 0, which prunes
    // the subkey. Any other name is both descended into and presented.
    int Match(std::wstring_view name, TRefPtr<IIteratorCtrl>& child) override
    {
        auto entry = m_tree->find(ToUpper(name));
        if (entry != m_tree->end())
            for (const std::vector<std::wstring>& path : entry->second)
                if (EndsHere(path))
                    return 0;
        // The child holds a reference to this controller as its parent, which keeps the chain of
        // ancestor names alive.
        child = MakeRef<CExclusionCtrl>(m_tree, TRefPtr<CExclusionCtrl>(this), std::wstring(name));
        return CTRL_DESCEND | CTRL_PRESENT;
    }

private:
    // The names of path before its last one (already matched) against this
    // key and its ancestors, last first; the root has no name.
    bool EndsHere(const std::vector<std::wstring>& path) const
    {
        // Matching stops once every name has matched, without requiring the root to be reached
        // next, so an excluded path matches as a suffix at any depth. Reaching the nameless root
        // before all names are used fails the match.
        const CExclusionCtrl* level = this;
        for (size_t i = 1; i < path.size(); ++i, level = level->m_parent.get())
            if (!level || !level->m_parent || !EqualsNoCase(level->m_name, path[i]))
                return false;
        return true;
    }

    std::shared_ptr<const Tree> m_tree;
    TRefPtr<CExclusionCtrl> m_parent; // none at the root
    std::wstring m_name;
};

} // namespace

const std::vector<std::wstring>& CRegScannerFilePathRef::ExcludedPaths()
{
    static const std::vector<std::wstring> paths = {
        L"Software\\Classes",
        L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
        L"Software\\Microsoft\\Windows\\Help",
        L"Software\\Microsoft\\Windows\\HTML Help",
        L"Software\\Microsoft\\Shared Tools\\MSConfig\\startupfolder",
        L"Software\\Microsoft\\Shared Tools\\MSConfig\\startupreg",
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
        L"AppEvents\\Schemes\\Apps",
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
        L"System\\ControlSet",
        L"System\\CurrentControlSet",
    };
    return paths;
}

std::shared_ptr<const CRegScannerFilePathRef::ExclusionTree>
CRegScannerFilePathRef::BuildExclusionTree(const std::vector<std::wstring>& paths)
{
    // Empty names produced by leading, trailing or doubled backslashes are dropped, and a path
    // with no names at all is skipped. For example, "AppEvents\Schemes\Apps" becomes
    // {"Apps","Schemes","AppEvents"} under "APPS", and paths sharing a last name share one entry.
    auto tree = std::make_shared<ExclusionTree>();
    for (const std::wstring& path : paths) {
        std::vector<std::wstring> names;
        size_t start = 0;
        for (;;) {
            size_t end = path.find(L'\\', start);
            std::wstring name = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
            if (!name.empty())
                names.insert(names.begin(), std::move(name));
            if (end == std::wstring::npos)
                break;
            start = end + 1;
        }
        if (!names.empty())
            (*tree)[ToUpper(names.front())].push_back(std::move(names));
    }
    return tree;
}

TRefPtr<IIteratorCtrl> CRegScannerFilePathRef::CreateKeyController(std::shared_ptr<const ExclusionTree> tree)
{
    return MakeRef<CExclusionCtrl>(std::move(tree), nullptr, std::wstring());
}

CRegScannerFilePathRef::CRegScannerFilePathRef(LogBatchPtr batch, const CWhiteListSifter& whitelist)
    : CBaseRegScannerFileOnRegValPath(std::move(batch), REGPROBLEM_FILE_PATH, whitelist)
{
}

void CRegScannerFilePathRef::OnStartScan()
{
    // One tree and one root controller serve both roots, and the multi-iterator presents HKLM
    // first, then HKCU.
    TRefPtr<IIteratorCtrl> keys = CreateKeyController(BuildExclusionTree(ExcludedPaths()));
    LogBatchPtr iteration = ChildBatch(LogBatchRef(), L"Iteration");
    auto roots = std::make_unique<TMultiIterator<CNtRegKey>>(nullptr, false, iteration);
    roots->AddIterator(
        std::make_unique<CRegKeyRoot>(HKEY_LOCAL_MACHINE, ChainFilter(), ChildBatch(iteration, L"Root (HKLM)")));
    roots->AddIterator(
        std::make_unique<CRegKeyRoot>(HKEY_CURRENT_USER, ChainFilter(), ChildBatch(iteration, L"Root (HKCU)")));
    auto all = ChainLink<CRegKeyIterator>(std::move(roots), ChildBatch(iteration, L"..."), keys);
    SetValueIterator(ChainLink<CRegStringIterator>(std::move(all), ChildBatch(iteration, L"*")).release());
}
