#pragma once
// Judges one registry entry now, as the scanner of its place would, without
// scanning anything else: "explain KEY [VALUE]". The place of the key picks
// the rule (App Paths, Run keys, CLSID, ...); a value elsewhere is judged as
// a file reference, a key elsewhere as a possibly empty key. A path to a
// ".lnk" file is judged as a shortcut.
#include "scan/NewRegScan.h"
#include "scan/ProblemEvidence.h"
#include <optional>
#include <string>

struct CEntryVerdict {
    bool problem = false;
    int category = -1;        // the category whose rule judged it
    std::wstring rule;        // that rule in words ("App Paths: the default value names the program")
    std::wstring failure;     // set when the entry could not be judged (no such key, value, file)
    ProblemEvidencePtr evidence;
};

// value: the value's name ("" the default value), or none for the key itself.
// scan: a scan object whose scanners and validators are used (it is not run).
CEntryVerdict JudgeEntry(const std::wstring& key, const std::optional<std::wstring>& value, CNewRegScan& scan);
