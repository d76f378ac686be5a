/*
 * Judges one registry key, optionally one of its values, or a shortcut file named in place of a
 * key, the way the scanners would. It returns a verdict with a category, a rule, evidence and a
 * problem flag, or a failure saying why nothing was judged. JudgeEntry tries the checks in a fixed
 * order: shortcut file, the fixed places of the path categories, COM registrations under a classes
 * root, a value's data as a path, and last an empty key. A helper that returns true has claimed
 * the entry, even when it only set a failure.
 */
#include "scanners/EntryJudge.h"
#include "base/Text.h"
#include "registry/NtRegPath.h"
#include "registry/NtRegValue.h"
#include "registry/RegRoots.h"
#include "registry/SingleKeyIterator.h"
#include "scanners/PathEvidence.h"
#include "scanners/RegScannerEmptyKeys.h"
#include "scanners/RegScannerFonts.h"
#include "scanners/RegScannerShortcuts.h"
#include "scanners/RegStructTrace.h"
#include "scanners/RegStructValidators.h"
#include "base/UnknownFoundation.h"
#include <shlwapi.h>
#include <algorithm>

namespace {

using Value = std::optional<std::wstring>;

// Where the key is: its root and the path below it, without trailing '\'.
struct Place {
    // Null when Locate found no root; JudgeEntry checks it before anything else.
    HKEY root = nullptr;
    std::wstring below;
    // The root's full name joined to below; KeyExists and the failure messages use it.
    std::wstring full;

    // True for the prefix itself or any key beneath it, ignoring case. For example, with the
    // prefix Software\Classes, Software\classes\CLSID matches but Software\ClassesX does not,
    // because the next character must be a backslash.
    bool Under(HKEY r, std::wstring_view prefix) const
    {
        return root == r && below.size() >= prefix.size() && EqualsNoCase(std::wstring_view(below).substr(0, prefix.size()), prefix) &&
               (below.size() == prefix.size() || below[prefix.size()] == L'\\');
    }
    bool Is(HKEY r, std::wstring_view path) const { return root == r && EqualsNoCase(below, path); }
    // The number of names below prefix (Under only).
    size_t Depth(std::wstring_view prefix) const
    {
        // Counts the backslashes after the prefix. For App Paths\foo.exe the rest is \foo.exe, so
        // the depth is 1; the prefix key itself has depth 0.
        std::wstring_view rest = std::wstring_view(below).substr(prefix.size());
        return static_cast<size_t>(std::count(rest.begin(), rest.end(), L'\\'));
    }
};

Place Locate(const std::wstring& key)
{
    Place place;
    size_t rest = 0;
    // ParseRoot also reports where the path below the root begins; an offset of zero leaves below
    // empty.
    place.root = ParseRoot(key, rest);
    if (!place.root)
        return place;
    place.below = rest ? key.substr(rest) : std::wstring();
    while (!place.below.empty() && place.below.back() == L'\\')
        place.below.pop_back();
    place.full = RootFullName(place.root) + (place.below.empty() ? L"" : L"\\" + place.below);
    return place;
}

// The value's text; failure says why there is none.
bool ReadText(const Place& place, const std::wstring& name, std::wstring& text, CEntryVerdict& verdict)
{
    CNtRegKey key;
    // On each failure text is left untouched and the reason goes into the verdict; callers still
    // treat the entry as claimed.
    if (!KeyExists(place.full, &key)) {
        verdict.failure = L"No such key: " + place.full;
        return false;
    }
    CNtRegValue value;
    if (key.QueryValue(name, value) != STATUS_SUCCESS) {
        // An empty name is the default value, shown as (Default).
        verdict.failure = L"No such value: " + (name.empty() ? std::wstring(L"(Default)") : name);
        return false;
    }
    if (value.IsString()) {
        text = value.GetStringData();
        return true;
    }
    if (value.GetType() == REG_MULTI_SZ) {
        // A share: its "path=" entry is the shared folder.
        for (const wchar_t* s = value.GetMultiString(); s && *s; s += wcslen(s) + 1)
            if (_wcsnicmp(s, L"path=", 5) == 0) {
                text = s + 5;
                return true;
            }
        verdict.failure = L"The value has no \"path=\" entry: it is not judged.";
        return false;
    }
    verdict.failure = L"The value is not a string: it is not judged.";
    return false;
}

void JudgePath(const std::wstring& text, int category, const wchar_t* rule, CEntryVerdict& verdict,
               EvidenceKind kind = EvidenceKind::Path)
{
    verdict.category = category;
    verdict.rule = rule;
    verdict.evidence = PathEvidence(text, kind);
    // The verdict is a problem only when the path evidence says the path is missing; any other
    // rule leaves it false.
    verdict.problem = verdict.evidence->rule == EvidenceRule::PathMissing;
}

bool JudgeValueAsPath(const Place& place, const std::wstring& name, int category, const wchar_t* rule,
                      CEntryVerdict& verdict)
{
    std::wstring text;
    // Returns true even when the value cannot be read, so the failure is reported instead of the
    // entry falling through to other checks.
    if (!ReadText(place, name, text, verdict))
        return true;
    JudgePath(text, category, rule, verdict);
    return true;
}

// The COM registrations of the classes root: the validator of the kind, once
// with a trace; the evidence of the problem at the value asked for, or of the
// first problem.
bool JudgeCom(const Place& place, const Value& value, CNewRegScan& scan, CEntryVerdict& verdict)
{
    std::wstring_view below = place.below;
    if (place.root != HKEY_CLASSES_ROOT) {
        // Outside HKCR only the two Software\Classes trees count; anything else returns false and
        // goes to the next check.
        if (!place.Under(HKEY_LOCAL_MACHINE, L"Software\\Classes") && !place.Under(HKEY_CURRENT_USER, L"Software\\Classes"))
            return false;
        // Drops Software\Classes and its backslash, 16 plus 1 characters, so below reads as if
        // under HKCR. The min keeps the key Software\Classes itself in range and leaves it empty,
        // which matches no kind.
        below.remove_prefix(std::min(below.size(), size_t(17)));
    }
    // Only a registration's own key is judged: CLSID\{...}, Interface\{...}, TypeLib\{...} or a ProgId.
    size_t slash = below.find(L'\\');
    std::wstring_view first = below.substr(0, slash);
    std::wstring_view rest = slash == std::wstring_view::npos ? std::wstring_view() : below.substr(slash + 1);
    enum { None, Clsid, Interface, TypeLib, ProgId } kind = None;
    // The first name picks the kind, and rest must be a single name: CLSID\{id} is judged,
    // CLSID\{id}\InprocServer32 is not. A lone name that does not start with a dot or a brace is
    // taken as a ProgId, so file extensions are left out.
    if (EqualsNoCase(first, L"CLSID") && !rest.empty() && rest.find(L'\\') == std::wstring_view::npos)
        kind = Clsid;
    else if (EqualsNoCase(first, L"Interface") && !rest.empty() && rest.find(L'\\') == std::wstring_view::npos)
        kind = Interface;
    else if (EqualsNoCase(first, L"TypeLib") && !rest.empty() && rest.find(L'\\') == std::wstring_view::npos)
        kind = TypeLib;
    else if (rest.empty() && !first.empty() && first[0] != L'.' && first[0] != L'{')
        kind = ProgId;
    if (kind == None)
        return false;
    CRegStructValidators* validators = scan.ValidatorFilter();
    CNtRegKey key;
    // A scan without validators is reported like a missing key: the entry is claimed with a
    // failure rather than passed on.
    if (!validators || !KeyExists(place.full, &key)) {
        verdict.failure = L"No such key: " + place.full;
        return true;
    }
    // The trace scope must stay open while the validator runs, so that ComEvidence can recover the
    // chain leading to each problem.
    CRegStructTraceScope trace;
    CSingleKeyIterator link(key, place.full, GetNullBatch());
    CLogBatch* batch = GetNullBatch().get();
    RegProblemList problems;
    switch (kind) {
    case Clsid:
        verdict.category = REGPROBLEM_INVALID_CLASS_KEY, verdict.rule = L"class registration (CLSID)";
        validators->IsClsidGuidValid(link, &problems, nullptr, batch);
        break;
    case Interface:
        verdict.category = REGPROBLEM_COM, verdict.rule = L"interface registration";
        validators->InspectInterface(link, problems, batch);
        break;
    case TypeLib:
        verdict.category = REGPROBLEM_TYPELIB, verdict.rule = L"type library registration";
        validators->InspectTypeLib(link, &problems, batch);
        break;
    default:
        verdict.category = REGPROBLEM_FILE_ASSOC, verdict.rule = L"programmatic identifier (ProgId)";
        validators->InspectProgId(link, problems, batch);
        break;
    }
    for (const auto& problem : problems) {
        // When a value is given, only a problem on that value counts. The first match, or the
        // first problem when no value is given, supplies the evidence; no match leaves problem
        // false.
        if (value && !EqualsNoCase(problem->ValueName(), *value))
            continue;
        verdict.problem = true;
        verdict.evidence = ComEvidence(trace.Trace(), *problem);
        break;
    }
    return true;
}

bool JudgeShortcut(const std::wstring& file, CEntryVerdict& verdict)
{
    // Only names longer than .lnk that end in it, in any case, are tried as files; other names
    // return false so the key checks run.
    if (file.size() <= 4 || !EqualsNoCase(std::wstring_view(file).substr(file.size() - 4), L".lnk"))
        return false;
    verdict.category = REGPROBLEM_SHORTCUT;
    verdict.rule = L"shortcut file";
    IStream* raw = nullptr;
    // Opens the file for reading while denying writers; a null stream also counts as failure.
    if (FAILED(::SHCreateStreamOnFileW(file.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, &raw)) || !raw) {
        verdict.failure = L"The shortcut file cannot be opened: " + file;
        return true;
    }
    // Adopt takes over the reference SHCreateStreamOnFileW returned, so it is released when stream
    // goes.
    TRefPtr<IStream> stream = TRefPtr<IStream>::Adopt(raw);
    CShellLinkInfo link;
    ReadShellLink(stream.get(), link);
    verdict.problem = CRegScannerShortcuts::IsDeadLink(link);
    verdict.evidence = ShortcutEvidence(file, link);
    // A live shortcut keeps its evidence, which shows what was checked, but its rule is cleared.
    if (!verdict.problem)
        verdict.evidence->rule = EvidenceRule::None;
    return true;
}

constexpr const wchar_t* kCurrentVersion = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";

bool JudgeFixedPlaces(const Place& place, const Value& value, CNewRegScan& scan, CEntryVerdict& verdict)
{
    const std::wstring cv = kCurrentVersion;
    const std::wstring appPaths = cv + L"App Paths";
    const std::wstring uninstall = cv + L"Uninstall";
    // Only a program's own key directly under App Paths (depth 1) is judged, through its default
    // value.
    if (place.Under(HKEY_LOCAL_MACHINE, appPaths) && place.Depth(appPaths) == 1)
        return JudgeValueAsPath(place, L"", REGPROBLEM_APP_PATH, L"App Paths: the default value names the program", verdict);
    // Shared DLLs names each DLL by the value's name, so the name itself is judged and no data is
    // read.
    if (place.Is(HKEY_LOCAL_MACHINE, cv + L"SharedDLLs") && value) {
        JudgePath(*value, REGPROBLEM_SHARED_DLL, L"Shared DLLs: the value's name is the DLL", verdict);
        return true;
    }
    if ((place.Is(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\HELP") ||
         place.Is(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\HTML Help")) && value)
        return JudgeValueAsPath(place, *value, REGPROBLEM_HELP_FILE, L"help file: the data names its folder", verdict);
    if (place.Is(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts") && value) {
        std::wstring data;
        if (!ReadText(place, *value, data, verdict))
            return true;
        verdict.category = REGPROBLEM_FONT;
        verdict.rule = L"font: the file is looked up at its path or in the font folders";
        // The font scanner of this scan explains its own lookup. When that category's scanner is
        // not a CRegScannerFonts, the verdict keeps its category and rule but has no evidence and
        // no problem.
        if (auto* fonts = dynamic_cast<CRegScannerFonts*>(scan.Scanner(REGPROBLEM_FONT)))
            verdict.evidence = fonts->Explain(data, verdict.problem);
        return true;
    }
    if (place.Under(HKEY_LOCAL_MACHINE, uninstall) && place.Depth(uninstall) == 1) {
        std::wstring text;
        if (!ReadText(place, L"UninstallString", text, verdict))
            return true;
        // Lowered so the tool names match in any case; the lowered text is also what JudgePath
        // receives.
        text = ToLower(text);
        // An uninstaller run through one of these tools is claimed with a category and a rule but
        // is never made a problem.
        for (const wchar_t* tool : {L"rundll", L"msiexec.exe", L"s3uninst.exe"})
            if (text.find(tool) != std::wstring::npos) {
                verdict.category = REGPROBLEM_UNINSTALL;
                verdict.rule = L"uninstall entry run by a system tool: not judged";
                return true;
            }
        JudgePath(text, REGPROBLEM_UNINSTALL, L"uninstall entry: UninstallString names the uninstaller", verdict);
        return true;
    }
    if (place.Is(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\LanmanServer\\Shares") && value)
        return JudgeValueAsPath(place, *value, REGPROBLEM_SHARED_FOLDER, L"shared folder: its \"path=\" entry", verdict);
    // Depth 3 below Apps means an application, an event and a scheme key, whose default value
    // names the sound.
    if (place.Under(HKEY_CURRENT_USER, L"AppEvents\\Schemes\\Apps") && place.Depth(L"AppEvents\\Schemes\\Apps") == 3)
        return JudgeValueAsPath(place, L"", REGPROBLEM_SOUND_APP_EVENT, L"sound event: the default value names the sound", verdict);
    if ((place.Is(HKEY_LOCAL_MACHINE, cv + L"Run") || place.Is(HKEY_CURRENT_USER, cv + L"Run")) && value)
        return JudgeValueAsPath(place, *value, REGPROBLEM_STARTUP, L"startup program: the command line", verdict);
    for (const wchar_t* store : {L"SOFTWARE\\Microsoft\\Shared Tools\\MSConfig\\startupreg",
                                 L"SOFTWARE\\Microsoft\\Shared Tools\\MSConfig\\startupfolder"}) {
        // One record key per disabled item directly under each store; its command value is what
        // gets judged.
        if (place.Under(HKEY_LOCAL_MACHINE, store) && place.Depth(store) == 1) {
            std::wstring command;
            if (!ReadText(place, L"command", command, verdict))
                return true;
            verdict.category = REGPROBLEM_STARTUP;
            verdict.rule = L"disabled startup item: the record's command";
            verdict.evidence = std::make_unique<CProblemEvidence>();
            verdict.evidence->kind = EvidenceKind::MsConfig;
            verdict.evidence->judged = command;
            // The link fact names the record's command as key|value, so the evidence shows where
            // the command came from.
            verdict.evidence->Add(EvidenceRole::Link, EvidenceAnswer::Reference, place.full + L"|command", command);
            // The result of AddPathFacts decides both the problem flag and the evidence rule.
            verdict.problem = AddPathFacts(*verdict.evidence, command, 1);
            verdict.evidence->rule = verdict.problem ? EvidenceRule::PathMissing : EvidenceRule::PathSound;
            return true;
        }
    }
    // No fixed place matched, so JudgeEntry goes on to the COM check.
    return false;
}

} // namespace

CEntryVerdict JudgeEntry(const std::wstring& key, const Value& value, CNewRegScan& scan)
{
    CEntryVerdict verdict;
    CPathAnswerScope fresh; // what the disk says now
    // Only without a value is the key text tried as a shortcut file; a .lnk name is claimed here
    // whether it opens or not.
    if (!value && JudgeShortcut(key, verdict))
        return verdict;
    const Place place = Locate(key);
    // Neither a shortcut nor a key with a known root, so nothing is judged.
    if (!place.root) {
        verdict.failure = L"Not a registry key (it must begin with a root such as HKLM): " + key;
        return verdict;
    }
    // Fixed places come first so that, for example, a SharedDLLs value is judged by its name
    // rather than as a plain reference; the COM check sees only what they left.
    if (JudgeFixedPlaces(place, value, scan, verdict) || JudgeCom(place, value, scan, verdict))
        return verdict;
    // Any other value is treated as a file/path reference and judged by its data.
    if (value) {
        JudgeValueAsPath(place, *value, REGPROBLEM_FILE_PATH, L"file/path reference: the value's data", verdict);
        return verdict;
    }
    verdict.category = REGPROBLEM_EMPTY_KEY;
    verdict.rule = L"empty key: a key that holds nothing";
    verdict.evidence = EmptyKeyEvidence(place.full);
    // EmptyKeyEvidence reports a missing key as its first fact; the verdict then becomes a failure
    // and carries no evidence.
    if (!verdict.evidence->facts.empty() && verdict.evidence->facts.front().answer == EvidenceAnswer::KeyAbsent) {
        verdict.failure = L"No such key: " + place.full;
        verdict.evidence.reset();
        return verdict;
    }
    // A key that exists is a problem only when the evidence rule says it is empty.
    verdict.problem = verdict.evidence->rule == EvidenceRule::EmptyKey;
    return verdict;
}
