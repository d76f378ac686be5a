/*
 * Finds keys under HKEY_USERS, in every hive except ".DEFAULT", whose whole subtree holds no
 * value, and reports each such subtree once, at its topmost key. OnStartScan chains a root, a hive
 * filter and the post-order Iterator. Each Step of the top link calls Judge, which takes the key
 * just presented and either passes its name up to the enclosing link or turns it into problems.
 * PerformTest reports every path in CurrentProblems with a key-deleting resolver. EmptyKeyEvidence
 * reads a path again later and counts its subtree up to a key limit.
 */
#include "scanners/RegScannerEmptyKeys.h"
#include "base/Text.h"
#include "registry/RegKeyIterator.h"
#include "registry/RegKeyRoot.h"
#include "scan/Resolvers.h"
#include "registry/NtRegPath.h"
#include "registry/NtRegValue.h"
#include "scanners/ScannerChains.h"

namespace {
constexpr REGPROBLEM_TYPE_NEW kCode = 0x8A000001;
} // namespace

// Returning 0 for ".DEFAULT" skips that hive, and every other hive is presented. No child
// controller is handed out, so this control applies only at the hive level.
int CRegScannerEmptyKeys::NotDotDefault::Match(std::wstring_view name, TRefPtr<IIteratorCtrl>& child)
{
    child.reset();
    return EqualsNoCase(name, L".DEFAULT") ? 0 : CTRL_PRESENT;
}

CRegScannerEmptyKeys::Iterator::Iterator(IKeyIterator* parent, bool ownsParent, LogBatchPtr batch)
    : CRegKeyReverseIterator(parent, ownsParent, std::move(batch))
{
}

// Deeper links are built through this constructor, and the creator becomes their GetCreator, which
// Creator and Judge walk up.
CRegScannerEmptyKeys::Iterator::Iterator(Iterator& creator) : CRegKeyReverseIterator(creator) {}

// Each deeper level gets its own Iterator, so every link keeps verdict state for its own current
// key.
std::unique_ptr<CRegKeyReverseIterator> CRegScannerEmptyKeys::Iterator::CreateChild()
{
    return std::unique_ptr<CRegKeyReverseIterator>(new Iterator(*this));
}

int CRegScannerEmptyKeys::Iterator::EnumNext()
{
    // A new current key at this level: nothing is known about it yet.
    m_notEmpty = false;
    // m_emptySubKeys is compared with the key's subkey count in Judge, so names left over from the
    // previous sibling would make an unrelated key look empty.
    m_emptySubKeys.clear();
    return CRegKeyReverseIterator::EnumNext();
}

int CRegScannerEmptyKeys::Iterator::Step()
{
    // Cleared on every step, so PerformTest only sees problems produced by the key just presented.
    m_problems.clear();
    int result = CRegKeyReverseIterator::Step();
    // Deeper links step inside this one: the top link judges for all.
    if (result == kStepItem && !GetCreator())
        Judge();
    return result;
}

// Follows m_child while the child has a current key, which reaches the deepest link. In post-order
// that link holds the key just presented, and all of that key's subkeys have already been judged.
void CRegScannerEmptyKeys::Iterator::Judge()
{
    Iterator* link = this;
    while (link->m_child && link->m_childCurrent)
        link = static_cast<Iterator*>(link->m_child.get());

    if (!link->m_notEmpty) {
        // A key that cannot be queried counts as not empty: it is never
        // reported and never lets its ancestors be reported.
        ULONG subKeys = 0, values = 0;
        // A key is empty only when it has no values and every one of its subkeys was recorded as
        // empty. For example, 0 values and 3 subkeys with 2 recorded gives 3 != 2, so this key and
        // all its creators are marked not empty.
        bool empty = link->m_key.QueryInfo(&subKeys, &values, nullptr, nullptr) == STATUS_SUCCESS && values == 0 &&
                     subKeys == link->m_emptySubKeys.size();
        if (!empty)
            for (Iterator* l = link; l; l = l->Creator())
                l->m_notEmpty = true;
    }

    // The empty subkeys reported below are built as this path plus a backslash and their name.
    std::wstring path = ProblemKeyPath(*this);
    if (!link->m_notEmpty) {
        // An empty key that has an enclosing link only hands its name up, because the enclosing
        // key may still turn out empty and swallow it. Only an empty key at the top of the walk, a
        // hive, is reported as itself.
        if (Iterator* enclosing = link->Creator())
            enclosing->m_emptySubKeys.push_back(link->m_name); // the decision moves up
        else
            m_problems.push_back(std::move(path));
        return;
    }
    // A key that is not empty reports each recorded empty subkey, and these are the tops of the
    // maximal empty subtrees. For example, non-empty A with empty subkeys B and C yields A\B and
    // A\C.
    for (const std::wstring& name : link->m_emptySubKeys)
        m_problems.push_back(path + L"\\" + name);
}

CRegScannerEmptyKeys::CRegScannerEmptyKeys(LogBatchPtr batch, const CWhiteListSifter& whitelist)
    : CBaseRegScanner(std::move(batch), REGPROBLEM_EMPTY_KEY, whitelist), m_testing(ChildBatch(LogBatchRef(), L"Testing"))
{
}

// keys.release() hands the chain to SetTestIterator, and m_keys stays a raw pointer into it for
// PerformTest.
void CRegScannerEmptyKeys::OnStartScan()
{
    LogBatchPtr iteration = ChildBatch(LogBatchRef(), L"Iteration");
    auto root = std::make_unique<CRegKeyRoot>(HKEY_USERS, ChainFilter(), ChildBatch(iteration, L"Root (HKU)"));
    auto hives = ChainLink<CRegKeyIterator>(std::move(root), ChildBatch(iteration, L"avoid .DEFAULT key"),
                                            MakeRef<NotDotDefault>());
    auto keys = ChainLink<Iterator>(std::move(hives), ChildBatch(iteration, L"Empty Key Iterator"));
    m_keys = keys.get();
    SetTestIterator(keys.release());
}

void CRegScannerEmptyKeys::PerformTest()
{
    // The evidence lambda reads the reported path again through EmptyKeyEvidence rather than
    // reusing the walk's state.
    for (const std::wstring& path : m_keys->CurrentProblems())
        ReportProblem(std::make_unique<CDeleteKeyResolver>(m_testing), path, std::wstring(), std::wstring(), kCode,
                      [&] { return EmptyKeyEvidence(path); });
}

namespace {

struct SubtreeCount {
    unsigned keys = 0;
    unsigned withValues = 0;
    bool cut = false;
};

// Depth-first count that shares one count across the recursion, so the limit covers the whole
// subtree. Once limit keys are counted, it sets cut and stops even if keys remain. A subkey that
// cannot be opened is counted but not descended into.
void CountSubtree(const CNtRegKey& key, unsigned limit, SubtreeCount& count)
{
    std::wstring name;
    for (ULONG index = 0; key.EnumSubKeyName(index, name) == STATUS_SUCCESS; ++index) {
        if (count.keys >= limit) {
            count.cut = true;
            return;
        }
        ++count.keys;
        CNtRegKey sub;
        if (sub.OpenSubKey(key.Handle(), name, KEY_READ) != STATUS_SUCCESS)
            continue;
        ULONG subKeys = 0, values = 0;
        if (sub.QueryInfo(&subKeys, &values, nullptr, nullptr) == STATUS_SUCCESS && values > 0)
            ++count.withValues;
        CountSubtree(sub, limit, count);
    }
}

} // namespace

// A key that is missing or cannot be queried gives only KeyAbsent. The rule is EmptyKey only when
// the key and every counted subkey have no values and the count was not cut, so a cut count leaves
// the rule None.
ProblemEvidencePtr EmptyKeyEvidence(const std::wstring& path, unsigned limit)
{
    auto evidence = std::make_unique<CProblemEvidence>();
    evidence->kind = EvidenceKind::EmptyKey;
    evidence->judged = path;
    CNtRegKey key;
    ULONG subKeys = 0, values = 0;
    if (!KeyExists(path, &key) || key.QueryInfo(&subKeys, &values, nullptr, nullptr) != STATUS_SUCCESS) {
        evidence->Add(EvidenceRole::Check, EvidenceAnswer::KeyAbsent, path);
        return evidence;
    }
    SubtreeCount count;
    CountSubtree(key, limit, count);
    const bool empty = values == 0 && count.withValues == 0 && !count.cut;
    // The first check is decisive only when the key itself holds no value.
    evidence->Add(EvidenceRole::Check, values == 0 ? EvidenceAnswer::Empty : EvidenceAnswer::Exists, path,
                  FormatText(L"%lu values, %lu subkeys", values, subKeys)).decisive = values == 0;
    if (subKeys > 0)
        evidence->Add(EvidenceRole::Check, count.withValues == 0 ? EvidenceAnswer::Empty : EvidenceAnswer::Exists,
                      path + L"\\*",
                      FormatText(L"%u keys below it, %u of them holding values", count.keys, count.withValues));
    evidence->limited = count.cut;
    evidence->rule = empty ? EvidenceRule::EmptyKey : EvidenceRule::None;
    return evidence;
}
