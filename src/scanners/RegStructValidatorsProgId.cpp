// ProgId registrations, with their shell verbs and shell extension handlers.
#include "scanners/FilePathEvaluator.h"
#include "scanners/RegStructValidators.h"
#include "scanners/RegStructVocabulary.h"

namespace {

using namespace ProblemCode;

// Field numbers sit in the second byte of a problem code (0x0100 is field 1) and tell which entry
// of a ProgId a problem concerns; kVerbField reuses 0x0100 but is always combined with the
// ShellKey bits of a shell key's code.
constexpr REGPROBLEM_TYPE_NEW kCurVerField = 0x0100;
constexpr REGPROBLEM_TYPE_NEW kClsidField = 0x0200;
constexpr REGPROBLEM_TYPE_NEW kDefaultIconField = 0x0300;
constexpr REGPROBLEM_TYPE_NEW kVerbField = 0x0100;

// Builds a shellex problem code by OR-ing the parent's base code, the ShellExKey bits, the field
// shifted into the second byte, the status and KindKey. For example, field 0x01 becomes 0x0100,
// and a collection's entry field 0x81 becomes 0x8100.
REGPROBLEM_TYPE_NEW ShellExCode(REGPROBLEM_TYPE_NEW baseCode, int field, REGPROBLEM_TYPE_NEW status)
{
    return baseCode | ShellExKey | (REGPROBLEM_TYPE_NEW(field) << 8) | status | KindKey;
}

} // namespace

ERegStructStatus CRegStructValidators::ProgIdKey(const RegKeyAt& key, RegProblemList* problems, CRegChainSet& chain,
                                                 CLogBatch* batch)
{
    auto check = [this, &chain, batch](BaseIterationCB& cb, const RegStructItem& item) {
        // The default value has the upper name "" and sits in the table as PROGID_KNOWN, so it is
        // accepted; only names missing from the table are unrecognised here.
        int position = FindProgIdEntry(item.upperName);
        if (position == kNotInVocabulary) {
            cb.Unrecognised();
            return;
        }
        const EProgIdRule rule = ProgIdRule(position);
        switch (rule) {
        case PROGID_KNOWN:
        case PROGID_SHELLNEW:
            cb.Known();
            return;
        // Tolerated names are listed but still count as outside the vocabulary, so they never make
        // the entry bad.
        case PROGID_TOLERATED:
            cb.Unrecognised();
            return;
        case PROGID_SHELL:
        case PROGID_SHELLEX: {
            CNtRegKey sub;
            // shell and shellex only mean something as subkeys; a value with that name is
            // unrecognised.
            if (!item.isKey) {
                cb.Unrecognised();
                return;
            }
            if (!cb.OpenItemKey(item, sub))
                return;
            RegKeyAt at{sub, cb.ItemPath(item)};
            // The nested walk writes its own problems into cb.NestedProblems(). The entry itself
            // fails, with empty text and code 0, only when the nested status is neither valid nor
            // merely unrecognised.
            ERegStructStatus status =
                rule == PROGID_SHELL
                    ? ShellKey(at, ProgId, REGPROBLEM_FILE_ASSOC, cb.NestedProblems(), chain, batch)
                    : p_InspectShellExKey(chain, at, ProgId, REGPROBLEM_FILE_ASSOC, cb.NestedProblems(), batch);
            // The sub-structure reports itself when wholly invalid.
            if (IsNestedStructureBad(status))
                cb.Failed(item, L"", 0);
            else
                cb.Passed();
            return;
        }
        default:
            break;
        }

        // Only CURVER, CLSID and DEFAULTICON reach this point; each is judged by its text.
        std::wstring text;
        bool notString = false;
        if (!cb.ReadText(item, text, notString)) {
            // Data that is not a string is reported as a type mismatch; any other read failure
            // leaves the entry to what ReadText already did.
            if (notString)
                cb.ItemReadFailed(item, STATUS_OBJECT_TYPE_MISMATCH);
            return;
        }
        // Any other rule that gets here is DEFAULTICON, so it gets kDefaultIconField.
        REGPROBLEM_TYPE_NEW field = rule == PROGID_CURVER ? kCurVerField
                                    : rule == PROGID_CLSID ? kClsidField
                                                           : kDefaultIconField;
        // Empty text fails with the EMPTY status and is never looked up as a reference.
        if (text.empty()) {
            cb.Failed(item, text, ProgId + field + EMPTY);
            return;
        }
        const REGPROBLEM_TYPE_NEW code = ProgId + field + REF_INVALID;
        switch (rule) {
        case PROGID_CURVER:
            // CurVer names another ProgId. Passing the same chain set lets that walk recognise a
            // registration already above it instead of looping.
            cb.Judge(p_InspectProgId(chain, text, batch), item, text, code);
            break;
        case PROGID_CLSID:
            cb.Judge(CheckClsidReference(text, chain, batch), item, text, code);
            break;
        default: // PROGID_DEFAULTICON
            // A DefaultIcon is checked only as a file path; it is never followed to another
            // registration.
            IsValidStructFile(text) ? cb.Passed() : cb.Failed(item, text, code);
            break;
        }
    };
    return WalkStructure<ForEachCB>(
        RegStructFrame{key.key, key.path, ProgId, REGPROBLEM_FILE_ASSOC, problems, batch}, check);
}

ERegStructStatus CRegStructValidators::ShellKey(const RegKeyAt& key, REGPROBLEM_TYPE_NEW baseCode,
                                                REGPROBLEM_TYPE category, RegProblemList* problems,
                                                CRegChainSet& chain, CLogBatch* batch)
{
    // One code serves every failing verb: the shell key's base code with the verb field,
    // REF_INVALID and KindKey.
    const REGPROBLEM_TYPE_NEW verbCode = baseCode | ProblemCode::ShellKey | kVerbField | REF_INVALID | KindKey;
    auto check = [this, &chain, batch, verbCode](BaseIterationCB& cb, const RegStructItem& item) {
        if (!item.isKey) {
            // The default value names the default verb.
            item.name.empty() ? cb.Known() : cb.Unrecognised();
            return;
        }
        CNtRegKey verb;
        if (!cb.OpenItemKey(item, verb))
            return;
        std::wstring command;
        // The verb's command line comes back in command, so a failed verb is reported with its
        // command text (empty when the verb has none).
        ERegStructStatus status = IsShellKeyVerbValid(RegKeyAt{verb, cb.ItemPath(item)}, chain, batch, command);
        if (IsNestedStructureBad(status))
            cb.Failed(item, command, verbCode);
        else
            cb.Passed();
    };
    return WalkStructure<ForEachCB>(
        RegStructFrame{key.key, key.path, baseCode | ProblemCode::ShellKey, category, problems, batch, true}, check);
}

ERegStructStatus CRegStructValidators::IsShellKeyVerbValid(const RegKeyAt& verb, CRegChainSet& chain,
                                                           CLogBatch* batch, std::wstring& command)
{
    // Cleared first, so an early return leaves no text from an earlier verb.
    command.clear();
    CNtRegKey commandKey;
    // Verbs carried out some other way (no command, or nothing in it) are
    // not judged.
    if (commandKey.OpenSubKey(verb.key.Handle(), L"command", KEY_READ) != STATUS_SUCCESS)
        return RSS_VALID;
    // A command key with no values at all is treated like a missing one and is not judged.
    ULONG values = 0;
    if (commandKey.QueryInfo(nullptr, &values, nullptr, nullptr) != STATUS_SUCCESS || values == 0)
        return RSS_VALID;

    auto check = [this, &chain, batch, &command](BaseIterationCB& cb, const RegStructItem& item) {
        // Only two values are judged: the unnamed default, which is the command line, and
        // DelegateExecute. Every subkey and every other value is unrecognised.
        const bool isCommandLine = !item.isKey && item.name.empty();
        if (item.isKey || (!isCommandLine && item.upperName != L"DELEGATEEXECUTE")) {
            cb.Unrecognised();
            return;
        }
        std::wstring text;
        bool notString = false;
        if (!cb.ReadText(item, text, notString)) {
            if (notString)
                cb.ItemReadFailed(item, STATUS_OBJECT_TYPE_MISMATCH);
            return;
        }
        if (isCommandLine) {
            // The command is kept even when it fails the file check, because the shell key needs
            // it for its report.
            command = text;
            IsValidStructFile(text) ? cb.Passed() : cb.Failed(item, text, 0);
        } else {
            // DelegateExecute names a class. An empty text counts as not found without any lookup.
            cb.Judge(text.empty() ? RSS_NOT_FOUND : CheckClsidReference(text, chain, batch), item, text, 0);
        }
    };
    // The verb is reported by the shell key, as one of its entries.
    return WalkStructure<ForEachCB_no_errors>(
        RegStructFrame{commandKey, verb.path + L"\\command", 0, REGPROBLEM_FILE_ASSOC, nullptr, batch}, check);
}

ERegStructStatus CRegStructValidators::p_InspectShellExKey(CRegChainSet& chain, const RegKeyAt& key,
                                                           REGPROBLEM_TYPE_NEW baseCode, REGPROBLEM_TYPE category,
                                                           RegProblemList* problems, CLogBatch* batch)
{
    auto check = [this, &chain, batch, baseCode, category](BaseIterationCB& cb, const RegStructItem& item) {
        if (!item.isKey) {
            cb.Unrecognised();
            return;
        }
        // Known names are accepted as they are, collections are walked as nested structures, and
        // single handlers are followed by their class.
        const int position = FindShellExEntry(item.upperName);
        if (position != kNotInVocabulary && ShellExKind(position) == SHELLEX_KNOWN) {
            cb.Known();
            return;
        }
        if (position != kNotInVocabulary && ShellExKind(position) == SHELLEX_COLLECTION) {
            CNtRegKey sub;
            if (!cb.OpenItemKey(item, sub))
                return;
            const int field = ShellExCodeField(position);
            // The collection's field comes from the vocabulary table. A bad collection fails here
            // with IS_INVALID, while its own entries go into the nested problem list.
            ERegStructStatus status = p_InspectShellExCLSIDCollection(
                chain, RegKeyAt{sub, cb.ItemPath(item)}, baseCode, field, category, cb.NestedProblems(), batch);
            if (!IsNestedStructureBad(status))
                cb.Passed();
            else
                cb.Failed(item, L"", ShellExCode(baseCode, field, IS_INVALID));
            return;
        }
        // A single handler, or a GUID-named handler outside the table: the
        // default value names the handler's class.
        const bool guidNamed = position == kNotInVocabulary;
        // A subkey outside the table is looked at only when its name is braced GUID text; any
        // other name is unrecognised.
        if (guidNamed && !IsGuidText(item.name)) {
            cb.Unrecognised();
            return;
        }
        std::wstring text;
        bool notString = false;
        // For a GUID-named key, a default value that is not a string does not stop the check. Its
        // text then fails the GUID test below, and the key counts as unrecognised rather than as a
        // read failure. A named single handler in the same case is reported as a type mismatch.
        if (!cb.ReadText(item, text, notString) && !(notString && guidNamed)) {
            if (notString)
                cb.ItemReadFailed(item, STATUS_OBJECT_TYPE_MISMATCH);
            return;
        }
        if (guidNamed && !IsGuidText(text)) {
            cb.Unrecognised();
            return;
        }
        const int field = guidNamed ? kShellExGuidHandlerField : ShellExCodeField(position);
        // An empty default value on a single handler counts as not found, without any lookup.
        cb.Judge(text.empty() ? RSS_NOT_FOUND : CheckClsidReference(text, chain, batch), item, text,
                 ShellExCode(baseCode, field, REF_INVALID));
    };
    return WalkStructure<ForEachCB>(
        RegStructFrame{key.key, key.path, baseCode | ShellExKey, category, problems, batch, true}, check);
}

ERegStructStatus CRegStructValidators::p_InspectShellExCLSIDCollection(CRegChainSet& chain, const RegKeyAt& key,
                                                                       REGPROBLEM_TYPE_NEW baseCode, int field,
                                                                       REGPROBLEM_TYPE category,
                                                                       RegProblemList* problems, CLogBatch* batch)
{
    // Setting 0x80 on the field keeps entry codes apart from the collection's own code. For
    // example, ContextMenuHandlers has field 0x01, so its entries use 0x8100 while the collection
    // uses 0x0100.
    const REGPROBLEM_TYPE_NEW entryCode = ShellExCode(baseCode, 0x80 | field, REF_INVALID);
    auto check = [this, &chain, batch, entryCode](BaseIterationCB& cb, const RegStructItem& item) {
        if (!item.isKey) {
            cb.Unrecognised();
            return;
        }
        std::wstring text;
        bool notString = false;
        // A non-string default value is not fatal here, because the key's name may still give the
        // class.
        if (!cb.ReadText(item, text, notString) && !notString)
            return;
        // The handler's class: the default value, or failing that the name.
        const std::wstring clsid = IsGuidText(text) ? text : IsGuidText(item.name) ? item.name : std::wstring();
        if (clsid.empty()) {
            cb.Unrecognised();
            return;
        }
        cb.Judge(CheckClsidReference(clsid, chain, batch), item, clsid, entryCode);
    };
    // Wholly invalid, the collection is reported by the shellex key as one
    // of its entries.
    return WalkStructure<ForEachCB_no_errors>(
        RegStructFrame{key.key, key.path, baseCode | ShellExKey | (REGPROBLEM_TYPE_NEW(field) << 8), category,
                       problems, batch, true},
        check);
}
