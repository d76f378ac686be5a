#pragma once
// Follow-up problems: entries that a repair itself left without purpose (a
// key emptied by the removal of its last value or subkey, a ProgId whose
// class was removed). After a repair the engine rescans only what the repair
// can have changed, with the same scanners, whitelist and ignore list, and
// reports what it finds like any other problem; nothing is repaired before
// it has been shown.
#include "scan/NewRegScan.h"
#include "scan/RegistrationReferences.h"
#include <memory>
#include <string>
#include <vector>

struct FollowUpComPlan; // what the COM follow-up scanners validate (scanners layer)

struct FollowUpScope {
    // Keys that can have become empty, as the empty-key scanner names them
    // (below HKEY_USERS): the parent of every deleted key and the key of
    // every deleted value.
    std::vector<std::wstring> changedKeys;
    // COM registrations that held a deleted key or value, or were deleted.
    // The follow-up validates those that are left, and the registrations
    // that refer to one no longer acceptable, and so on.
    std::vector<RegistrationAt> registrations;
    // Registrations, by key, that went with an emptied container of them.
    std::vector<std::wstring> goneKeys;
    // What refers to what, as the scans so far noted it.
    std::shared_ptr<const CRegistrationReferences> references;
    // Made by the first COM follow-up scanner that starts, for the others.
    mutable std::shared_ptr<FollowUpComPlan> comPlan;
};

// What the repair of a scan changed, from its problems verified gone.
FollowUpScope MakeFollowUpScope(CNewRegScan& repaired);

// The call after a repair's done message: replaces the repaired current scan
// with its follow-up, a new current scan over the same categories (those that
// can have follow-ups) that is started, shown and repaired like any scan; its
// repair uses a backup set of its own. Null (and nothing changes) while the
// current scan runs or when it has not been repaired.
CNewRegScan* CreateFollowUpScan(UINT_PTR notifyTarget, LogBatchPtr batch, DWORD notifyFlags = 0);
