/*
 * Walks the values and then the subkeys of one registry key, hands each to a check callback, and
 * keeps the counts from which BaseIterationCB decides a structure's status. ForEachValueOrKey
 * feeds items one at a time to CheckItem. The check reports each verdict back through Known,
 * Passed, Failed, Rejected, PassedOver, Unrecognised or ItemReadFailed, and each of these raises
 * m_seen. EndIteration then turns the counts into a status and moves the problems gathered in
 * m_private to the frame's list only when the structure is understood. While a trace is active,
 * every item and outcome is also recorded in it.
 */
#include "scanners/RegStructCallbacks.h"
#include "base/Text.h"
#include "scan/Resolvers.h"

namespace {

// Hands an entry to the check; a trace gets one step per entry.
void Check(ForEachValueOrKeyCB& callback, const RegStructItem& item)
{
    // Without a trace the item is checked with no extra work.
    CRegStructTrace* trace = CRegStructTrace::Current();
    if (!trace) {
        callback.CheckItem(item);
        return;
    }
    const CRegStructTraceEvent* structure = trace->OpenOf(CRegStructTraceEvent::Structure);
    // The step stays alive across CheckItem, so outcomes reported during the check fall under this
    // item. Its key is that of the open structure event, or empty when none is open.
    CTraceStep step(CRegStructTraceEvent::Item, structure ? structure->key : std::wstring(), item.name, item.isKey);
    callback.CheckItem(item);
}

void Outcome(EvidenceAnswer answer, const std::wstring* text = nullptr)
{
    // Does nothing when no trace is active.
    if (CRegStructTrace* trace = CRegStructTrace::Current())
        trace->ItemOutcome(answer, text);
}

RegStructItem MakeItem(std::wstring_view name, bool isKey, const CNtRegValue* value)
{
    RegStructItem item;
    item.name = name;
    item.upperName = ToUpper(name);
    item.isKey = isKey;
    item.value = value;
    return item;
}

// The default value first (asked by name), then every named value.
bool ForEachValue(const CNtRegKey& key, ForEachValueOrKeyCB& callback, CLogBatch* batch)
{
    CNtRegValue value;
    // The default value is asked for by its empty name. Not found just means there is no default;
    // any other error is reported as an unreadable item with no value.
    NTSTATUS status = key.QueryValue(L"", value);
    if (status == STATUS_SUCCESS)
        Check(callback, MakeItem(L"", false, &value));
    else if (status != STATUS_OBJECT_NAME_NOT_FOUND)
        callback.ItemReadFailed(MakeItem(L"", false, nullptr), status);

    // value is one buffer refilled for each index, so item.value is valid only while that item's
    // CheckItem runs.
    for (ULONG index = 0;; ++index) {
        status = key.EnumValue(index, value);
        // The end of the values returns true; any other error is logged, reported once, and stops
        // the walk with false.
        if (status == STATUS_NO_MORE_ENTRIES)
            return true;
        if (status != STATUS_SUCCESS) {
            LogNtError(batch, L"NtEnumerateValueKey", status);
            callback.IterationFailed(status);
            return false;
        }
        std::wstring_view name = value.GetName();
        // The unnamed default was already checked above, so it is skipped here rather than checked
        // twice.
        if (!name.empty())
            Check(callback, MakeItem(name, false, &value));
    }
}

bool ForEachSubKey(const CNtRegKey& key, ForEachValueOrKeyCB& callback, CLogBatch* batch)
{
    std::wstring name;
    for (ULONG index = 0;; ++index) {
        NTSTATUS status = key.EnumSubKeyName(index, name);
        if (status == STATUS_NO_MORE_ENTRIES)
            return true;
        if (status != STATUS_SUCCESS) {
            LogNtError(batch, L"NtEnumerateKey", status);
            callback.IterationFailed(status);
            return false;
        }
        Check(callback, MakeItem(name, true, nullptr));
    }
}

} // namespace

bool ForEachValueOrKey(const CNtRegKey& key, ForEachValueOrKeyCB& callback, CLogBatch* batch)
{
    // Subkeys are walked only when every value could be enumerated; a failed value walk leaves
    // them unseen.
    return ForEachValue(key, callback, batch) && ForEachSubKey(key, callback, batch);
}

BaseIterationCB::BaseIterationCB(RegStructFrame frame, bool reportStructure)
    : m_frame(std::move(frame)), m_reportStructure(reportStructure)
{
}

BaseIterationCB::~BaseIterationCB() = default;

void BaseIterationCB::IterationFailed(NTSTATUS)
{
    // Marks the structure as not fully read, and EndIteration answers that with
    // RSS_UNRECOGNISED_VALID.
    m_failed = true;
    m_status = RSS_UNRECOGNISED_VALID;
}

void BaseIterationCB::ItemReadFailed(const RegStructItem& item, NTSTATUS status)
{
    // An unreadable item still counts as seen. For a key, the logged path is the subkey's; for a
    // value, it is the frame path joined with "|" and the value's name.
    ++m_seen;
    m_failed = true;
    m_status = RSS_UNRECOGNISED_VALID;
    Outcome(EvidenceAnswer::KeyUnreadable);
    std::wstring where = item.isKey ? ItemPath(item) : m_frame.path + L"|" + item.name;
    LogFailure(m_frame.batch,
               FormatText(L"Error reading %ls (%ls)", where.c_str(), Hex32(static_cast<unsigned long>(status)).c_str()));
}

void BaseIterationCB::Known()
{
    ++m_seen;
}

void BaseIterationCB::Unrecognised()
{
    Outcome(EvidenceAnswer::NotRecognised);
    ++m_seen;
    m_status |= RSS_UNRECOGNISED;
}

void BaseIterationCB::PassedOver()
{
    Outcome(EvidenceAnswer::NotJudged);
    ++m_seen;
}

void BaseIterationCB::Passed()
{
    ++m_seen;
    ++m_tested;
}

void BaseIterationCB::Failed(const RegStructItem& item, const std::wstring& text, REGPROBLEM_TYPE_NEW code)
{
    Outcome(EvidenceAnswer::Bad, &text);
    ++m_seen;
    ++m_tested;
    ++m_bad;
    // A zero code, or a frame without a problem list, counts the failure without reporting it.
    if (code == 0 || !m_frame.problems)
        return;
    // A bad subkey goes on its own, never the registration that holds it.
    std::unique_ptr<IResolver> resolver;
    if (item.isKey)
        resolver = std::make_unique<CDeleteKeyResolver>(LogBatchPtr(m_frame.batch), ItemPath(item));
    else
        resolver = std::make_unique<CDeleteValueResolver>(LogBatchPtr(m_frame.batch));
    // The problem waits in m_private until EndIteration decides whether it is kept.
    AddProblem(item.name, text, code, std::move(resolver));
}

void BaseIterationCB::Rejected()
{
    Outcome(EvidenceAnswer::Bad);
    ++m_seen;
    ++m_tested;
    ++m_bad;
    // Unlike Failed, no problem is made, and the structure is marked unrecognised, so none of its
    // gathered problems are kept.
    m_status |= RSS_UNRECOGNISED;
}

void BaseIterationCB::Judge(ERegStructStatus status, const RegStructItem& item, const std::wstring& text,
                            REGPROBLEM_TYPE_NEW code)
{
    // IsAcceptable chooses between Passed and Failed; the text and code matter only on failure.
    if (IsAcceptable(status))
        Passed();
    else
        Failed(item, text, code);
}

void BaseIterationCB::AddProblem(std::wstring valueName, std::wstring data, REGPROBLEM_TYPE_NEW code,
                                 std::unique_ptr<IResolver> resolver)
{
    m_private.push_back(std::make_unique<CNewRegProblem>(std::move(resolver), nullptr, m_frame.path,
                                                         std::move(valueName), std::move(data),
                                                         m_frame.category, code));
}

ERegStructStatus BaseIterationCB::EndIteration()
{
    ERegStructStatus result;
    if (m_failed) {
        // Not fully read: not judged, nothing repaired.
        result = RSS_UNRECOGNISED_VALID;
    } else if (m_seen == 0 && m_frame.emptyIsSound) {
        // With nothing seen and emptyIsSound set, an empty structure counts as valid.
        result = RSS_VALID;
    } else if (m_seen == m_bad) {
        // Nothing acceptable (or nothing at all): the structure goes as a whole.
        m_private.clear();
        // When every seen item is bad, the single problems are dropped and one whole-key problem
        // replaces them. For example, 3 seen and 3 bad gives baseCode + IS_INVALID + KindKey,
        // while 0 seen without emptyIsSound gives baseCode + EMPTY + KindKey.
        if (m_reportStructure && m_frame.problems) {
            using namespace ProblemCode;
            REGPROBLEM_TYPE_NEW code = m_frame.baseCode + (m_seen ? IS_INVALID : EMPTY) + KindKey;
            AddProblem(L"", L"", code, std::make_unique<CDeleteKeyResolver>(LogBatchPtr(m_frame.batch)));
        }
        result = RSS_INVALID;
    } else {
        // Mixed results: 4 seen, 2 tested and 1 bad keeps RSS_VALID, while 4 seen, 2 tested and 2
        // bad clears it. Known or PassedOver items are what keep such a case out of the whole-key
        // branch above.
        unsigned status = m_status | RSS_VALID;
        if (m_tested > 0 && m_bad == m_tested)
            status &= ~unsigned(RSS_VALID);
        result = static_cast<ERegStructStatus>(status);
    }
    // A registration that is not fully understood is never partly repaired.
    if (m_frame.problems && !(result & RSS_UNRECOGNISED)) {
        for (auto& problem : m_private)
            m_frame.problems->push_back(std::move(problem));
    }
    // Any problems not handed over are dropped here.
    m_private.clear();
    return result;
}

bool BaseIterationCB::ReadText(const RegStructItem& item, std::wstring& text, bool& notString)
{
    // The outputs are reset first, so a false return leaves text empty; notString tells a
    // non-string value apart from a read failure.
    notString = false;
    text.clear();
    if (!item.isKey) {
        // A value item already carries its data, and only a string type yields text.
        if (!item.value->IsString()) {
            notString = true;
            return false;
        }
        text = item.value->GetStringData();
        return true;
    }
    // For a key item, the text is the subkey's default value.
    CNtRegKey key;
    if (!OpenItemKey(item, key))
        return false;
    return ReadDefaultText(key, item, text, notString);
}

bool BaseIterationCB::ReadDefaultText(const CNtRegKey& key, const RegStructItem& item, std::wstring& text,
                                      bool& notString)
{
    notString = false;
    text.clear();
    // m_value is a member buffer reused across calls.
    NTSTATUS status = key.QueryValue(L"", m_value);
    // A missing default gives empty text and true, not a failure.
    if (status == STATUS_OBJECT_NAME_NOT_FOUND)
        return true;
    if (status != STATUS_SUCCESS) {
        ItemReadFailed(item, status);
        return false;
    }
    if (!m_value.IsString()) {
        notString = true;
        return false;
    }
    text = m_value.GetStringData();
    return true;
}

bool BaseIterationCB::OpenItemKey(const RegStructItem& item, CNtRegKey& key)
{
    // The subkey is opened by name relative to the frame's key, with read access; a failure is
    // counted and logged through ItemReadFailed.
    NTSTATUS status = key.OpenSubKey(m_frame.key.Handle(), item.name, KEY_READ);
    if (status == STATUS_SUCCESS)
        return true;
    ItemReadFailed(item, status);
    return false;
}
