#pragma once
// The COM registration validators: the shape of class (CLSID), interface,
// type library and ProgId registrations (with their shell verbs and shell
// extension handlers) under the classes root. A validator walks one
// registration key, checks each entry against its vocabulary, follows the
// references to other registrations and to files, and reports problems.
// One object per scan, on the scan thread only.
#include "exclusions/WhiteList.h"
#include "registry/SingleKeyIterator.h"
#include "scan/RegistrationReferences.h"
#include "scanners/RegStructCallbacks.h"
#include <memory>
#include <unordered_map>

// A registration key the validators walk: open for reading, with its path
// (without trailing backslash).
struct RegKeyAt {
    const CNtRegKey& key;
    std::wstring path;
};

class CRegStructValidators {
public:
    // References whose "<tag>:<text>" the whitelist covers are never opened.
    explicit CRegStructValidators(const CWhiteListSifter& master);
    ~CRegStructValidators();
    CRegStructValidators(const CRegStructValidators&) = delete;
    CRegStructValidators& operator=(const CRegStructValidators&) = delete;

    // Entry points of the scanners: each starts an empty chain set with the
    // registration in it.
    ERegStructStatus InspectProgId(CSingleKeyIterator& key, RegProblemList& problems, CLogBatch* batch);
    ERegStructStatus InspectInterface(CSingleKeyIterator& key, RegProblemList& problems, CLogBatch* batch);

    // A class registration. Without a chain set it makes its own.
    ERegStructStatus IsClsidGuidValid(CSingleKeyIterator& key, RegProblemList* problems, CRegChainSet* chain,
                                      CLogBatch* batch);
    // A ProgId registration (key form) and a reference to one (by name).
    ERegStructStatus p_InspectProgId(CRegChainSet& chain, CSingleKeyIterator& key, RegProblemList* problems,
                                     CLogBatch* batch);
    ERegStructStatus p_InspectProgId(CRegChainSet& chain, std::wstring_view name, CLogBatch* batch);
    // The "shell" key of a registration whose structure bits are baseCode.
    // The verbs' DelegateExecute classes are checked with the chain set
    // given (a fresh one without).
    ERegStructStatus InspectShellKey(CSingleKeyIterator& key, REGPROBLEM_TYPE_NEW baseCode, REGPROBLEM_TYPE category,
                                     RegProblemList& problems, CLogBatch* batch, CRegChainSet* chain = nullptr);
    // A type library registration (key form) and a reference to one (by id).
    ERegStructStatus InspectTypeLib(CSingleKeyIterator& key, RegProblemList* problems, CLogBatch* batch);
    ERegStructStatus InspectTypeLib(std::wstring_view typeLibId, CLogBatch* batch);
    // The CLSID check on a reference text.
    ERegStructStatus CheckClsidReference(std::wstring_view clsid, CRegChainSet& chain, CLogBatch* batch);

    // Where the references the registration under test makes are noted, for
    // a repair's follow-up (none: not noted).
    void NoteReferencesIn(CRegistrationReferences* references) noexcept { m_references = references; }

    static bool ForEachValueOrKey(const CNtRegKey& key, ForEachValueOrKeyCB& callback, CLogBatch* batch)
    {
        return ::ForEachValueOrKey(key, callback, batch);
    }

    // Reference walks nested deeper than this are not followed (the
    // reference counts as sound): a long chain must not exhaust the stack.
    static constexpr int kMaxReferenceDepth = 32;
    // Registrations walked for one reference made by a top-level
    // registration, its nested references included; past it, references
    // count as sound. Bounds the work of many-branched reference graphs.
    static constexpr int kMaxReferenceWalks = 256;
    // Reference verdicts remembered for the rest of the scan (about 10 MB);
    // past it they are forgotten and remembering starts again.
    static constexpr size_t kMaxKnownVerdicts = 100000;

protected:
    ERegStructStatus IsShellKeyVerbValid(const RegKeyAt& verb, CRegChainSet& chain, CLogBatch* batch,
                                         std::wstring& command);
    ERegStructStatus p_InspectShellExKey(CRegChainSet& chain, const RegKeyAt& key, REGPROBLEM_TYPE_NEW baseCode,
                                         REGPROBLEM_TYPE category, RegProblemList* problems, CLogBatch* batch);
    // A handler collection (ContextMenuHandlers, ...) with its code field.
    ERegStructStatus p_InspectShellExCLSIDCollection(CRegChainSet& chain, const RegKeyAt& key,
                                                     REGPROBLEM_TYPE_NEW baseCode, int field,
                                                     REGPROBLEM_TYPE category, RegProblemList* problems,
                                                     CLogBatch* batch);
    ERegStructStatus p_InspectInterface(CRegChainSet& chain, CSingleKeyIterator& key, RegProblemList* problems,
                                        CLogBatch* batch);
    ERegStructStatus p_InspectInterface(CRegChainSet& chain, std::wstring_view interfaceId, CLogBatch* batch);
    ERegStructStatus InspectTypeLibVersion(const RegKeyAt& key, RegProblemList* problems, CLogBatch* batch);
    ERegStructStatus InspectTypeLibLcid(const RegKeyAt& key, RegProblemList* problems, CLogBatch* batch);

    // The walks on an open key.
    ERegStructStatus ClsidKey(const RegKeyAt& key, RegProblemList* problems, CRegChainSet& chain, CLogBatch* batch);
    ERegStructStatus ProgIdKey(const RegKeyAt& key, RegProblemList* problems, CRegChainSet& chain, CLogBatch* batch);
    ERegStructStatus ShellKey(const RegKeyAt& key, REGPROBLEM_TYPE_NEW baseCode, REGPROBLEM_TYPE category,
                              RegProblemList* problems, CRegChainSet& chain, CLogBatch* batch);
    ERegStructStatus InterfaceKey(const RegKeyAt& key, RegProblemList* problems, CRegChainSet& chain,
                                  CLogBatch* batch);
    ERegStructStatus TypeLibKey(const RegKeyAt& key, RegProblemList* problems, CLogBatch* batch);

private:
    class CReferenceWalk;
    // One place of the classes view: a root (opened once) whose
    // "Software\Classes" holds the registrations.
    struct ClassesRoot {
        CNtRegKey root;
        std::wstring path; // of its Software\Classes
    };
    using Walk = ERegStructStatus (*)(CRegStructValidators& self, const RegKeyAt& key, void* context);

    // What a reference names.
    enum class RefKind { Class, Interface, TypeLib, ProgId };

    // Whether the whitelist covers "<tag>:<text>".
    bool IsWhitelisted(std::wstring_view text, std::wstring_view tag);
    // Opens the registration a reference names in the current user's
    // classes, then the machine's (for classes and interfaces then in the
    // 32-bit view too, where 32-bit programs register theirs), and walks
    // each found until one is acceptable; otherwise the first found is the
    // answer. A text that cannot be a key name names nothing.
    // A reference whose walk met neither a registration of the chain above
    // it nor a limit has a verdict that holds wherever it is met again in
    // the scan (every scanner follows the same classes, servers and type
    // libraries from many places), so it is walked once.
    ERegStructStatus Resolve(RefKind kind, std::wstring_view text, CLogBatch* batch, Walk walk, void* context);
    ERegStructStatus WalkReference(RefKind kind, std::wstring_view text, CLogBatch* batch, Walk walk, void* context);
    // The answer at a chain-set or limit cut: whatever walk met it depends
    // on where it started and is not remembered.
    ERegStructStatus ChainHit(ERegStructStatus status) noexcept
    {
        ++m_chainHits;
        return status;
    }
    template <class F>
    ERegStructStatus Resolve(RefKind kind, std::wstring_view text, CLogBatch* batch, F&& walk)
    {
        return Resolve(kind, text, batch,
                       [](CRegStructValidators& self, const RegKeyAt& key, void* context) {
                           return (*static_cast<F*>(context))(self, key);
                       },
                       &walk);
    }
    const std::vector<ClassesRoot>& ClassesRoots();
    // Where the registrations of a kind lie below Software\Classes.
    static const std::vector<std::wstring>& ReferencePlaces(RefKind kind);
    // Opens a public key form's iterator; the status to return when it fails.
    static bool OpenIterator(CSingleKeyIterator& key, ERegStructStatus& failed);
    static RegKeyAt KeyOf(const CSingleKeyIterator& key);

    CWhiteListSifter m_sifter;
    std::vector<ClassesRoot> m_roots;
    bool m_rootsOpened = false;
    int m_depth = 0;
    int m_walks = 0;
    unsigned m_chainHits = 0;
    std::unordered_map<std::wstring, ERegStructStatus> m_verdicts; // kind digit + upper-case text
    CRegistrationReferences* m_references = nullptr;
};

// What the scan object calls to build its validators (its ValidatorFilter).
std::unique_ptr<CRegStructValidators> CreateRegStructValidators(const CWhiteListSifter& master);

// The own name of a registration key path (its last component), upper case.
std::wstring RegistrationName(std::wstring_view path);
// Whether a nested sub-structure (shell, shellex, handler collection, type
// library version or locale) counts as a bad entry of its parent: not
// acceptable, and not merely holding names outside the vocabulary.
constexpr bool IsNestedStructureBad(ERegStructStatus status) noexcept
{
    return !(status & RSS_VALID) && !(status & RSS_UNRECOGNISED);
}
