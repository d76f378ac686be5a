// Class registrations: CLSID\{guid}.
#include "scanners/FilePathEvaluator.h"
#include "scanners/RegStructValidators.h"
#include "scanners/RegStructVocabulary.h"

namespace {

using namespace ProblemCode;

REGPROBLEM_TYPE_NEW ClsidEntryCode(int position, bool isKey)
{
    return ProblemCode::CLSID + REGPROBLEM_TYPE_NEW(position + 1) * 0x100 + REF_INVALID + (isKey ? KindKey : KindValue);
}

// A local server's "ServerExecutable" value (in the key that holds the
// command line) may name the program when the command line does not.
bool ServerExecutableValid(const CNtRegKey& key)
{
    std::wstring text;
    return key.GetString(L"ServerExecutable", text, false) == STATUS_SUCCESS && !text.empty() &&
           IsValidStructFile(text);
}

} // namespace

ERegStructStatus CRegStructValidators::ClsidKey(const RegKeyAt& key, RegProblemList* problems, CRegChainSet& chain,
                                                CLogBatch* batch)
{
    auto check = [this, &chain, batch](BaseIterationCB& cb, const RegStructItem& item) {
        int position = FindClsidEntry(item.upperName);
        if (!item.isKey) {
            // Values with other names (the class's own name among them) are
            // passed over; values named like a rule's entry are checked.
            if (position == kNotInVocabulary || position >= CLSID_FIRST_WITHOUT_RULE || position == CLSID_APPID) {
                cb.PassedOver();
                return;
            }
        } else if (position == kNotInVocabulary) {
            cb.Unrecognised();
            return;
        } else if (position >= CLSID_FIRST_WITHOUT_RULE || position == CLSID_APPID) {
            cb.Known();
            return;
        }

        // The entry's text: a value's own data, a subkey's default value.
        CNtRegKey sub;
        if (item.isKey && !cb.OpenItemKey(item, sub))
            return;
        std::wstring text;
        bool notString = false;
        bool read = item.isKey ? cb.ReadDefaultText(sub, item, text, notString) : cb.ReadText(item, text, notString);
        if (!read) {
            if (notString)
                cb.PassedOver(); // classes keep other data in these names too; not ours to judge
            return;
        }

        const REGPROBLEM_TYPE_NEW code = ClsidEntryCode(position, item.isKey);
        switch (position) {
        case CLSID_INPROCSERVER:
        case CLSID_INPROCSERVER32:
        case CLSID_LOCALSERVER:
            IsValidStructFile(text) ? cb.Passed() : cb.Failed(item, text, code);
            break;
        case CLSID_LOCALSERVER32:
            if (IsValidStructFile(text) || ServerExecutableValid(item.isKey ? sub : cb.Key()))
                cb.Passed();
            else
                cb.Failed(item, text, code);
            break;
        case CLSID_AUTOCONVERTTO:
        case CLSID_AUTOTREATAS:
        case CLSID_TREATAS:
            cb.Judge(text.empty() ? RSS_NOT_FOUND : CheckClsidReference(text, chain, batch), item, text, code);
            break;
        case CLSID_TYPELIB:
            cb.Judge(text.empty() ? RSS_NOT_FOUND : InspectTypeLib(text, batch), item, text, code);
            break;
        case CLSID_PROGID:
            cb.Judge(text.empty() ? RSS_NOT_FOUND : p_InspectProgId(chain, text, batch), item, text, code);
            break;
        default:
            cb.Known();
            break;
        }
    };
    return WalkStructure<ForEachCB>(
        RegStructFrame{key.key, key.path, ProblemCode::CLSID, REGPROBLEM_INVALID_CLASS_KEY, problems, batch}, check);
}
