// Type library registrations (TypeLib\{guid}\<version>\<locale>\<platform>)
// and interface registrations (Interface\{guid}).
#include "scanners/FilePathEvaluator.h"
#include "scanners/RegStructValidators.h"
#include "scanners/RegStructVocabulary.h"

namespace {

using namespace ProblemCode;

// Field numbers in the second byte: version, locale and platform levels under TypeLib, and the
// TypeLib and BaseInterface entries under Interface.
constexpr REGPROBLEM_TYPE_NEW kVersionField = 0x0100;
constexpr REGPROBLEM_TYPE_NEW kLcidField = 0x0200;
constexpr REGPROBLEM_TYPE_NEW kPlatformField = 0x0300;
constexpr REGPROBLEM_TYPE_NEW kIfaceTypeLibField = 0x0100;
constexpr REGPROBLEM_TYPE_NEW kIfaceBaseField = 0x0300;

// Walks an entry that is a nested level of the type library and judges it
// as an entry of its parent; the level reports itself when wholly invalid.
template <class Inspect>
void CheckLevel(BaseIterationCB& cb, const RegStructItem& item, Inspect inspect)
{
    CNtRegKey sub;
    // If the level's subkey cannot be opened, the entry gets no verdict here.
    if (!cb.OpenItemKey(item, sub))
        return;
    // The level reports its own problems into the nested list. The parent entry fails, with empty
    // text and code 0, only when the level is neither valid nor merely unrecognised.
    if (IsNestedStructureBad(inspect(RegKeyAt{sub, cb.ItemPath(item)}, cb.NestedProblems())))
        cb.Failed(item, L"", 0);
    else
        cb.Passed();
}

} // namespace

ERegStructStatus CRegStructValidators::TypeLibKey(const RegKeyAt& key, RegProblemList* problems, CLogBatch* batch)
{
    auto check = [this, batch](BaseIterationCB& cb, const RegStructItem& item) {
        if (!item.isKey) {
            cb.Unrecognised();
            return;
        }
        // A subkey that is not a version name is rejected, not just unrecognised. Version names
        // are hex digits with at most one dot, such as "1.0".
        if (!IsTypeLibVersionName(item.name)) {
            cb.Rejected();
            return;
        }
        CheckLevel(cb, item, [this, batch](const RegKeyAt& version, RegProblemList* nested) {
            return InspectTypeLibVersion(version, nested, batch);
        });
    };
    return WalkStructure<ForEachCB>(RegStructFrame{key.key, key.path, TypeLib, REGPROBLEM_TYPELIB, problems, batch},
                                    check);
}

ERegStructStatus CRegStructValidators::InspectTypeLibVersion(const RegKeyAt& key, RegProblemList* problems,
                                                             CLogBatch* batch)
{
    auto check = [this, batch](BaseIterationCB& cb, const RegStructItem& item) {
        if (!item.isKey) {
            // The default value is the library's description.
            item.name.empty() ? cb.Known() : cb.Unrecognised();
            return;
        }
        // FLAGS and HELPDIR sit beside the locale keys and are accepted without being read.
        if (IsTypeLibVersionInfoName(item.upperName)) {
            cb.Known();
            return;
        }
        if (!IsTypeLibLcidName(item.name)) {
            cb.Unrecognised();
            return;
        }
        CheckLevel(cb, item, [this, batch](const RegKeyAt& lcid, RegProblemList* nested) {
            return InspectTypeLibLcid(lcid, nested, batch);
        });
    };
    return WalkStructure<ForEachCB>(
        RegStructFrame{key.key, key.path, TypeLib + kVersionField, REGPROBLEM_TYPELIB, problems, batch}, check);
}

ERegStructStatus CRegStructValidators::InspectTypeLibLcid(const RegKeyAt& key, RegProblemList* problems,
                                                          CLogBatch* batch)
{
    auto check = [](BaseIterationCB& cb, const RegStructItem& item) {
        // Only WIN16, WIN32 and WIN64 subkeys are judged; each one's default text must name an
        // existing library file.
        if (!item.isKey || !IsTypeLibPlatformName(item.upperName)) {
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
        // An empty path gets EMPTY, and a path failing the file check gets REF_NOT_FOUND.
        if (text.empty())
            cb.Failed(item, text, TypeLib + kPlatformField + EMPTY + KindKey);
        else if (!IsValidStructFile(text))
            cb.Failed(item, text, TypeLib + kPlatformField + REF_NOT_FOUND + KindKey);
        else
            cb.Passed();
    };
    return WalkStructure<ForEachCB>(
        RegStructFrame{key.key, key.path, TypeLib + kLcidField, REGPROBLEM_TYPELIB, problems, batch}, check);
}

ERegStructStatus CRegStructValidators::InterfaceKey(const RegKeyAt& key, RegProblemList* problems,
                                                    CRegChainSet& chain, CLogBatch* batch)
{
    auto check = [this, &chain, batch](BaseIterationCB& cb, const RegStructItem& item) {
        if (!item.isKey) {
            // The default value is the interface's name.
            item.name.empty() ? cb.Known() : cb.Unrecognised();
            return;
        }
        const int position = FindInterfaceEntry(item.upperName);
        if (position == kNotInVocabulary) {
            cb.Unrecognised();
            return;
        }
        // NumMethods is accepted without its data being read.
        if (position == IFACE_NUMMETHODS) {
            cb.Known();
            return;
        }
        std::wstring text;
        bool notString = false;
        if (!cb.ReadText(item, text, notString)) {
            if (notString)
                cb.ItemReadFailed(item, STATUS_OBJECT_TYPE_MISMATCH);
            return;
        }
        switch (position) {
        case IFACE_PROXYSTUBCLSID:
        // A proxy/stub class is not part of this interface's chain, so a class reached there
        // cannot count as a registration above this interface.
        case IFACE_PROXYSTUBCLSID32: {
            // A class reference of its own: a fresh chain.
            CRegChainSet classes;
            cb.Judge(text.empty() ? RSS_NOT_FOUND : CheckClsidReference(text, classes, batch), item, text, 0);
            break;
        }
        // The base interface is followed with the same chain set, so a loop of base interfaces is
        // recognised rather than walked again.
        case IFACE_BASEINTERFACE:
            if (text.empty())
                cb.Failed(item, text, Interface + kIfaceBaseField + EMPTY + KindKey);
            else
                cb.Judge(p_InspectInterface(chain, text, batch), item, text,
                         Interface + kIfaceBaseField + REF_INVALID + KindKey);
            break;
        // Only TYPELIB is left once NumMethods has returned; it is followed as a type library id.
        default: // IFACE_TYPELIB
            if (text.empty())
                cb.Failed(item, text, Interface + kIfaceTypeLibField + EMPTY + KindKey);
            else
                cb.Judge(InspectTypeLib(text, batch), item, text,
                         Interface + kIfaceTypeLibField + REF_INVALID + KindKey);
            break;
        }
    };
    return WalkStructure<ForEachCB>(
        RegStructFrame{key.key, key.path, Interface, REGPROBLEM_TYPELIB, problems, batch}, check);
}
