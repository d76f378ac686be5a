/*
 * Judges COM registrations (ProgIds, classes, interfaces, shell keys, type libraries) and the
 * references between them. The public Inspect methods open the key through OpenIterator and hand
 * it to the walk for its kind; the ProgId, class and interface entries first put the
 * registration's upper-cased name into a chain set. A reference read from registry data passes a
 * whitelist check, then a chain-set check, then Resolve, which reuses cached verdicts, enforces
 * depth and walk limits and calls WalkReference to try each place under the user's and then the
 * machine's Software\Classes. m_depth 0 marks references made by the registration under test
 * itself.
 */
#include "scanners/RegStructValidators.h"
#include "base/Text.h"
#include "registry/BaseIterator.h"
#include "registry/RegRoots.h"
#include "scan/BaseScanner.h"
#include "scan/RegProblemType.h"
#include "scanners/RegStructTrace.h"

// Counts one reference walk for the depth and work limits while it runs.
class CRegStructValidators::CReferenceWalk {
public:
    // m_depth counts the nesting of reference walks; m_walks counts every walk since Resolve last
    // reset it at depth 0, so it limits the total work behind one direct reference.
    explicit CReferenceWalk(CRegStructValidators& owner) : m_owner(owner)
    {
        ++m_owner.m_depth;
        ++m_owner.m_walks;
    }
    // Only the depth is undone: walks that have finished still count against the work limit.
    ~CReferenceWalk() { --m_owner.m_depth; }
    CReferenceWalk(const CReferenceWalk&) = delete;
    CReferenceWalk& operator=(const CReferenceWalk&) = delete;

private:
    CRegStructValidators& m_owner;
};

std::unique_ptr<CRegStructValidators> CreateRegStructValidators(const CWhiteListSifter& master)
{
    return std::make_unique<CRegStructValidators>(master);
}

// Trailing backslashes are stripped and the last component is upper-cased, for example
// "HKEY_CLASSES_ROOT\CLSID\{ab}\" gives "{AB}"; a path without a backslash is taken whole.
std::wstring RegistrationName(std::wstring_view path)
{
    while (!path.empty() && path.back() == L'\\')
        path.remove_suffix(1);
    size_t slash = path.rfind(L'\\');
    return ToUpper(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

CRegStructValidators::CRegStructValidators(const CWhiteListSifter& master) : m_sifter(master, kAllCategoriesMask)
{
}

CRegStructValidators::~CRegStructValidators() = default;

// An iterator already on a key is used as is; otherwise one Advance must land on an item. If it
// fails, only "name not found" gives RSS_NOT_FOUND, and every other failure gives RSS_VALID,
// acceptable and not judged.
bool CRegStructValidators::OpenIterator(CSingleKeyIterator& key, ERegStructStatus& failed)
{
    if (key.GetCurrent())
        return true;
    if (key.Advance() == kStepItem)
        return true;
    // Absent, or unreadable for another reason (then not judged).
    ResultPair result = key.GetLastResult();
    bool absent = result.kind == ERRKIND_NTSTATUS && result.code == DWORD(STATUS_OBJECT_NAME_NOT_FOUND);
    failed = absent ? RSS_NOT_FOUND : RSS_VALID;
    return false;
}

RegKeyAt CRegStructValidators::KeyOf(const CSingleKeyIterator& key)
{
    return RegKeyAt{key.GetCurrent(), ProblemKeyPath(key)};
}

ERegStructStatus CRegStructValidators::InspectProgId(CSingleKeyIterator& key, RegProblemList& problems,
                                                     CLogBatch* batch)
{
    // Every top-level call starts with an empty chain set, so nothing is on the chain from an
    // earlier validation.
    CRegChainSet chain;
    return p_InspectProgId(chain, key, &problems, batch);
}

ERegStructStatus CRegStructValidators::InspectInterface(CSingleKeyIterator& key, RegProblemList& problems,
                                                        CLogBatch* batch)
{
    CRegChainSet chain;
    return p_InspectInterface(chain, key, &problems, batch);
}

ERegStructStatus CRegStructValidators::IsClsidGuidValid(CSingleKeyIterator& key, RegProblemList* problems,
                                                        CRegChainSet* chain, CLogBatch* batch)
{
    ERegStructStatus failed;
    if (!OpenIterator(key, failed))
        return failed;
    RegKeyAt at = KeyOf(key);
    CRegChainSet own;
    // Without a caller's set, a set of its own lives only for this call.
    CRegChainSet& set = chain ? *chain : own;
    // The entry stays in the set until ClsidKey returns, so a reference from inside this class
    // back to itself is met as a chain hit. If the name was in the set already, the entry does not
    // take it out again.
    CChainEntry entry(set, RegistrationName(at.path));
    return ClsidKey(at, problems, set, batch);
}

ERegStructStatus CRegStructValidators::p_InspectProgId(CRegChainSet& chain, CSingleKeyIterator& key,
                                                       RegProblemList* problems, CLogBatch* batch)
{
    ERegStructStatus failed;
    if (!OpenIterator(key, failed))
        return failed;
    RegKeyAt at = KeyOf(key);
    CChainEntry entry(chain, RegistrationName(at.path));
    return ProgIdKey(at, problems, chain, batch);
}

ERegStructStatus CRegStructValidators::p_InspectInterface(CRegChainSet& chain, CSingleKeyIterator& key,
                                                          RegProblemList* problems, CLogBatch* batch)
{
    ERegStructStatus failed;
    if (!OpenIterator(key, failed))
        return failed;
    RegKeyAt at = KeyOf(key);
    CChainEntry entry(chain, RegistrationName(at.path));
    return InterfaceKey(at, problems, chain, batch);
}

ERegStructStatus CRegStructValidators::InspectShellKey(CSingleKeyIterator& key, REGPROBLEM_TYPE_NEW baseCode,
                                                       REGPROBLEM_TYPE category, RegProblemList& problems,
                                                       CLogBatch* batch, CRegChainSet* chain)
{
    ERegStructStatus failed;
    if (!OpenIterator(key, failed))
        return failed;
    CRegChainSet own;
    // A shell key is walked with the chain set but is not entered into it itself.
    return ShellKey(KeyOf(key), baseCode, category, &problems, chain ? *chain : own, batch);
}

ERegStructStatus CRegStructValidators::InspectTypeLib(CSingleKeyIterator& key, RegProblemList* problems,
                                                      CLogBatch* batch)
{
    ERegStructStatus failed;
    if (!OpenIterator(key, failed))
        return failed;
    return TypeLibKey(KeyOf(key), problems, batch);
}

// References: whitelist, chain set, then the registration itself, judged
// without reporting its own problems.

ERegStructStatus CRegStructValidators::CheckClsidReference(std::wstring_view clsid, CRegChainSet& chain,
                                                           CLogBatch* batch)
{
    // The whitelist is consulted before the chain set, so a whitelisted class never counts as a
    // chain hit.
    if (IsWhitelisted(clsid, L"CLSID"))
        return RSS_VALID | RSS_WHITELISTED;
    std::wstring name = ToUpper(clsid);
    if (chain.Contains(name))
        return ChainHit(RSS_VALID);
    // The class is entered before it is resolved, so references met while walking it can find it
    // on the chain.
    CChainEntry entry(chain, name);
    return Resolve(RefKind::Class, clsid, batch, [&chain, batch](CRegStructValidators& self, const RegKeyAt& key) {
        return self.ClsidKey(key, nullptr, chain, batch);
    });
}

ERegStructStatus CRegStructValidators::p_InspectProgId(CRegChainSet& chain, std::wstring_view name, CLogBatch* batch)
{
    if (IsWhitelisted(name, L"ProgId"))
        return RSS_VALID | RSS_WHITELISTED;
    std::wstring upper = ToUpper(name);
    if (chain.Contains(upper))
        return ChainHit(RSS_VALID);
    CChainEntry entry(chain, upper);
    return Resolve(RefKind::ProgId, name, batch, [&chain, batch](CRegStructValidators& self, const RegKeyAt& key) {
        return self.ProgIdKey(key, nullptr, chain, batch);
    });
}

ERegStructStatus CRegStructValidators::p_InspectInterface(CRegChainSet& chain, std::wstring_view interfaceId,
                                                          CLogBatch* batch)
{
    if (IsWhitelisted(interfaceId, L"IFace"))
        return RSS_VALID | RSS_WHITELISTED;
    // Base interfaces carry the interface chain along: an interface met
    // again on its own chain of bases is a cycle, which is invalid.
    std::wstring upper = ToUpper(interfaceId);
    // Unlike classes and ProgIds, which are acceptable when met again, an interface on its own
    // chain is invalid.
    if (chain.Contains(upper)) {
        if (CRegStructTrace::Current()) {
            CTraceStep step(CRegStructTraceEvent::Reference, L"HKEY_CLASSES_ROOT\\Interface\\" + upper);
            step.Answer(EvidenceAnswer::OnChain);
        }
        return ChainHit(RSS_INVALID);
    }
    CChainEntry entry(chain, upper);
    return Resolve(RefKind::Interface, interfaceId, batch,
                   [&chain, batch](CRegStructValidators& self, const RegKeyAt& key) {
                       return self.InterfaceKey(key, nullptr, chain, batch);
                   });
}

ERegStructStatus CRegStructValidators::InspectTypeLib(std::wstring_view typeLibId, CLogBatch* batch)
{
    if (IsWhitelisted(typeLibId, L"TypeLib"))
        return RSS_VALID | RSS_WHITELISTED;
    // A type library takes no chain set, so it is never found on a chain.
    return Resolve(RefKind::TypeLib, typeLibId, batch, [batch](CRegStructValidators& self, const RegKeyAt& key) {
        return self.TypeLibKey(key, nullptr, batch);
    });
}

bool CRegStructValidators::IsWhitelisted(std::wstring_view text, std::wstring_view tag)
{
    if (!m_sifter.SiftTagged(text, tag))
        return false;
    // A trace notes the whitelist hit as a reference event of its own, named by tag and text.
    if (CRegStructTrace::Current()) {
        CTraceStep step(CRegStructTraceEvent::Reference, std::wstring(tag) + L":" + std::wstring(text));
        step.Answer(EvidenceAnswer::Whitelisted);
    }
    return true;
}

const std::vector<CRegStructValidators::ClassesRoot>& CRegStructValidators::ClassesRoots()
{
    // The roots are opened once per object; if neither opens, the list stays empty and every later
    // reference is not found.
    if (m_rootsOpened)
        return m_roots;
    m_rootsOpened = true;
    // The classes view: the current user's registrations before the machine's.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        ClassesRoot classes;
        try {
            classes.root = OpenRootKey(root);
        } catch (const CErrorCodeException&) {
            continue; // no such root for this process (no user SID): its classes are not consulted
        }
        classes.path = RootFullName(root) + L"\\Software\\Classes";
        m_roots.push_back(std::move(classes));
    }
    return m_roots;
}

const std::vector<std::wstring>& CRegStructValidators::ReferencePlaces(RefKind kind)
{
    // Each place ends in a backslash so that the referenced name can be appended; ProgIds sit
    // directly under the classes root, hence the empty prefix.
    static const std::vector<std::wstring> classes{L"CLSID\\", L"Wow6432Node\\CLSID\\"};
    static const std::vector<std::wstring> interfaces{L"Interface\\", L"Wow6432Node\\Interface\\"};
    static const std::vector<std::wstring> typeLibs{L"TypeLib\\"}; // one place for both views
    static const std::vector<std::wstring> progIds{L""};
    switch (kind) {
    case RefKind::Class:
        return classes;
    case RefKind::Interface:
        return interfaces;
    case RefKind::TypeLib:
        return typeLibs;
    default:
        return progIds;
    }
}

ERegStructStatus CRegStructValidators::Resolve(RefKind kind, std::wstring_view text, CLogBatch* batch, Walk walk,
                                               void* context)
{
    // Registry data chooses the key opened: it must be one key name, so
    // that it can only name a registration of the kind asked for.
    if (text.empty() || text.find(L'\\') != std::wstring_view::npos || text.size() > 255)
        return RSS_NOT_FOUND;
    // This key is used both for the note of references and as the key of the verdict cache.
    std::wstring known = RegistrationKey(static_cast<RegistrationKind>(kind), text);
    // Only references made directly by the registration under test are noted, not those reached
    // through other references.
    if (m_depth == 0 && m_references)
        m_references->Note(known); // made by the registration under test itself
    // A trace walks every reference again, to see why it was judged so.
    const bool tracing = CRegStructTrace::Current() != nullptr;
    CTraceStep step;
    if (tracing)
        step.Start(CRegStructTraceEvent::Reference, L"HKEY_CLASSES_ROOT\\" + ReferencePlaces(kind).front() + std::wstring(text));
    // A cached verdict is reused only when not tracing; without a trace the step was never started
    // and its Answer does nothing.
    if (auto it = m_verdicts.find(known); it != m_verdicts.end() && !tracing) {
        step.Answer(TraceAnswer(it->second));
        return it->second;
    }
    if (m_depth == 0)
        m_walks = 0; // a reference made by the registration under test
    // A reference past either limit is accepted rather than judged, so a long chain cannot make
    // the registration under test bad.
    if (m_depth >= kMaxReferenceDepth || m_walks >= kMaxReferenceWalks) {
        LogInfo(batch, L"reference not followed (limit reached): " + std::wstring(text));
        step.Answer(EvidenceAnswer::LimitCut);
        return ChainHit(RSS_VALID);
    }
    // A result reached through a chain hit depends on the chain at this moment, so it is not
    // cached.
    const unsigned hitsBefore = m_chainHits;
    const ERegStructStatus result = WalkReference(kind, text, batch, walk, context);
    step.Answer(TraceAnswer(result));
    if (m_chainHits == hitsBefore) {
        // At the limit the whole cache is dropped at once.
        if (m_verdicts.size() >= kMaxKnownVerdicts)
            m_verdicts.clear();
        m_verdicts.emplace(std::move(known), result);
    }
    return result;
}

ERegStructStatus CRegStructValidators::WalkReference(RefKind kind, std::wstring_view text, CLogBatch* batch, Walk walk,
                                            void* context)
{
    bool found = false;
    bool failed = false;
    ERegStructStatus first = RSS_NOT_FOUND;
    LogBatchPtr classesBatch;
    // Places form the outer loop and roots the inner one; for a class the order is user CLSID,
    // machine CLSID, then user and machine Wow6432Node\CLSID. The first acceptable result wins.
    for (const std::wstring& place : ReferencePlaces(kind)) {
        const std::wstring relative = place + std::wstring(text);
        for (const ClassesRoot& root : ClassesRoots()) {
            CNtRegKey key;
            NTSTATUS status = key.Open(root.root.Handle(), L"Software\\Classes\\" + relative, KEY_READ);
            if (status == STATUS_OBJECT_NAME_NOT_FOUND)
                continue;
            if (status != STATUS_SUCCESS) {
                failed = true;
                // All open failures of one reference share a single log batch.
                if (!classesBatch)
                    classesBatch = CreateLogBatch(batch, L"HKEY_CLASSES_ROOT");
                LogFailure(classesBatch.get(), FormatText(L"Error opening key: %ls\\%ls (%ls)", root.path.c_str(),
                                                          relative.c_str(), StatusText(status).c_str()));
                continue;
            }
            // The walk counts toward depth and work only while it runs.
            CReferenceWalk counted(*this);
            ERegStructStatus result = walk(*this, RegKeyAt{key, root.path + L"\\" + relative}, context);
            if (IsAcceptable(result))
                return result;
            // Of the unacceptable results, the first one found is kept.
            if (!found)
                first = result;
            found = true;
        }
    }
    // A registration that could not be opened may be the one in force: not judged.
    if (failed)
        return kind == RefKind::Class ? RSS_NOT_FOUND | RSS_VALID : RSS_VALID;
    return found ? first : RSS_NOT_FOUND;
}
