#pragma once
// The catch-all: every string value of the machine and user hives that names
// a file or folder that is gone, except in the areas the dedicated scanners
// cover and in the service configuration, which are pruned before the walk
// opens them.
#include "registry/IteratorCtrl.h"
#include "scanners/BaseRegScannerFileOnRegValPath.h"
#include <map>
#include <string>
#include <vector>

class CRegScannerFilePathRef : public CBaseRegScannerFileOnRegValPath {
public:
    // Excluded key paths, matched as whole-name suffixes of a key's path
    // below its root: the tree is keyed by the last name (upper case), each
    // entry lists the paths ending with it as their names, last first.
    using ExclusionTree = std::map<std::wstring, std::vector<std::vector<std::wstring>>>;

    CRegScannerFilePathRef(LogBatchPtr batch, const CWhiteListSifter& whitelist);
    void OnStartScan() override;

    // The walk below a root: every key at every depth, minus the excluded
    // subtrees. Public for tests of the pruning.
    static TRefPtr<IIteratorCtrl> CreateKeyController(std::shared_ptr<const ExclusionTree> tree);
    static std::shared_ptr<const ExclusionTree> BuildExclusionTree(const std::vector<std::wstring>& paths);
    static const std::vector<std::wstring>& ExcludedPaths();
};
