#pragma once
// The scanners of a repair's follow-up (scan/RepairFollowUp.h): the empty-key
// scanner over the keys the repair changed and the four COM scanners over the
// registrations it can have broken. They judge and report exactly as the
// scanners they derive from; only what they walk differs.
#include "scan/RepairFollowUp.h"
#include "scan/ScannerTable.h"
#include "scanners/ComScanner.h"
#include "scanners/RegScannerEmptyKeys.h"
#include <regex>

class CFollowUpEmptyKeys : public CRegScannerEmptyKeys {
public:
    CFollowUpEmptyKeys(LogBatchPtr batch, const CWhiteListSifter& whitelist, const FollowUpScope& scope);
    // The topmost empty key above each changed key, when there is one.
    void OnStartScan() override;
    bool NextTest() override;
    void PerformTest() override;
    std::wstring GetCurrentLocation() const override;

private:
    // The walk's verdict: no values, every subkey empty; a key that cannot be
    // read, or that the whitelist keeps out of the walk, is not empty.
    bool IsEmptyTree(const std::wstring& path);
    // The same for a key whose subkey skip is known to be empty.
    bool IsEmptyBeside(const std::wstring& path, std::wstring_view skip);
    bool IsExcluded(const std::wstring& path) const;

    std::vector<std::wstring> m_changed;
    std::vector<std::wstring> m_found;
    size_t m_next = 0;
    LogBatchPtr m_reported;
};

// The registrations the COM follow-up validates: those the repair changed
// that are left, and, from each one no longer acceptable (or gone), the
// registrations that refer to it, and so on. A registration still acceptable
// changes no verdict of what refers to it.
struct FollowUpComPlan {
    std::vector<RegistrationAt> registrations;
};

class CFollowUpComScanner : public CBaseComScanner {
public:
    CFollowUpComScanner(LogBatchPtr batch, REGPROBLEM_TYPE category, const CWhiteListSifter& whitelist,
                        CRegStructValidators& validators, const FollowUpScope& scope);
    // Makes the plan when no scanner made it yet, and takes this category's part.
    void OnStartScan() override;
    bool NextTest() override;
    void PerformTest() override;
    std::wstring GetCurrentLocation() const override;

protected:
    void Validate(CSingleKeyIterator& key, RegProblemList& problems) override;

private:
    const CWhiteListSifter& m_master;
    const FollowUpScope& m_scope;
    std::vector<std::wstring> m_paths; // of this scanner's category, in the full walk's order
    size_t m_next = 0;
};

// The follow-up factories, by category (RegisterBuiltInScanners).
std::unique_ptr<IScanner> MakeFollowUpEmptyKeys(const ScannerContext& context);
template <REGPROBLEM_TYPE Category>
std::unique_ptr<IScanner> MakeFollowUpComScanner(const ScannerContext& context)
{
    if (!context.validators || !context.followUp)
        throw CMessageException(L"follow-up scanner built without validators or scope");
    auto scanner = std::make_unique<CFollowUpComScanner>(context.batch, Category, context.whitelist,
                                                         *context.validators, *context.followUp);
    scanner->NoteReferencesIn(context.references);
    return scanner;
}
