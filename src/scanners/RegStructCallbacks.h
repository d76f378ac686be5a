#pragma once
// The walk of one registration key: ForEachValueOrKey hands every entry (the
// default value first, then the named values, then the subkeys) to a
// callback, which checks it against a vocabulary, counts what it saw and, at
// the end, judges the whole structure (the aggregation rule).
#include "logs/DebuggingLog.h"
#include "registry/NtRegKey.h"
#include "registry/NtRegValue.h"
#include "scanners/RegStructStatus.h"
#include "scanners/RegStructTrace.h"
#include <string>
#include <utility>

// One entry of a registration key.
struct RegStructItem {
    std::wstring name;      // as stored; empty for the default value
    std::wstring upperName; // for the vocabularies
    bool isKey = false;
    const CNtRegValue* value = nullptr; // a value entry: its record, during the check only
};

class ForEachValueOrKeyCB {
public:
    virtual ~ForEachValueOrKeyCB() = default;
    // The key's entries cannot be enumerated.
    virtual void IterationFailed(NTSTATUS status) = 0;
    // One entry cannot be read.
    virtual void ItemReadFailed(const RegStructItem& item, NTSTATUS status) = 0;
    // All entries were seen: the structure's status.
    virtual ERegStructStatus EndIteration() = 0;
    // The per-entry check.
    virtual void CheckItem(const RegStructItem& item) = 0;
};

// Calls the callback for the key's default value, each named value and each
// subkey. False when the key cannot be enumerated (the callback was told).
bool ForEachValueOrKey(const CNtRegKey& key, ForEachValueOrKeyCB& callback, CLogBatch* batch);

// What a structure walk reports with.
struct RegStructFrame {
    const CNtRegKey& key;
    std::wstring path; // the structure's key path, without trailing backslash
    REGPROBLEM_TYPE_NEW baseCode;
    REGPROBLEM_TYPE category;
    RegProblemList* problems; // the caller's list, or none: judge only
    CLogBatch* batch;
    // A container of optional entries (shell verbs, handlers): holding
    // nothing is no fault.
    bool emptyIsSound = false;
};

// Counters, status and private problem list of one structure walk, and the
// outcomes a check gives each entry (exactly one per entry).
class BaseIterationCB : public ForEachValueOrKeyCB {
public:
    // reportStructure: a wholly invalid structure reports one problem for its
    // own key; without it the caller reports it as an entry of its own.
    BaseIterationCB(RegStructFrame frame, bool reportStructure);
    ~BaseIterationCB() override;

    void IterationFailed(NTSTATUS status) override;
    void ItemReadFailed(const RegStructItem& item, NTSTATUS status) override;
    ERegStructStatus EndIteration() override;

    // Outcomes.
    void Known();        // in the vocabulary without a rule
    void Unrecognised(); // outside the vocabulary: acceptable, but no partial repair
    void PassedOver();   // not judged (for example not a string)
    void Passed();       // tested and sound
    // Tested and bad; a problem (code not 0) goes to the private list.
    void Failed(const RegStructItem& item, const std::wstring& text, REGPROBLEM_TYPE_NEW code);
    // Unrecognised and bad at once: a name that cannot belong here.
    void Rejected();
    // Tested: Passed when the referenced registration is acceptable, else
    // Failed with the code.
    void Judge(ERegStructStatus status, const RegStructItem& item, const std::wstring& text,
               REGPROBLEM_TYPE_NEW code);

    // The entry's text: a value's string, or a subkey's default string value
    // (a missing one reads as empty). False when the entry is not a string
    // (notString set) or cannot be read (the callback has been told).
    bool ReadText(const RegStructItem& item, std::wstring& text, bool& notString);
    // The same from a key already open.
    bool ReadDefaultText(const CNtRegKey& key, const RegStructItem& item, std::wstring& text, bool& notString);
    // Opens a subkey entry for reading; false (callback told) when it fails.
    bool OpenItemKey(const RegStructItem& item, CNtRegKey& key);

    const CNtRegKey& Key() const noexcept { return m_frame.key; }
    int Seen() const noexcept { return m_seen; }
    const std::wstring& Path() const noexcept { return m_frame.path; }
    std::wstring ItemPath(const RegStructItem& item) const { return m_frame.path + L"\\" + item.name; }
    REGPROBLEM_TYPE_NEW BaseCode() const noexcept { return m_frame.baseCode; }
    REGPROBLEM_TYPE Category() const noexcept { return m_frame.category; }
    CLogBatch* Batch() const noexcept { return m_frame.batch; }
    // Where walks nested in this structure report: its private list, or
    // none when this walk reports nothing.
    RegProblemList* NestedProblems() noexcept { return m_frame.problems ? &m_private : nullptr; }

private:
    void AddProblem(std::wstring valueName, std::wstring data, REGPROBLEM_TYPE_NEW code,
                    std::unique_ptr<IResolver> resolver);

    RegStructFrame m_frame;
    bool m_reportStructure;
    int m_seen = 0;
    int m_tested = 0;
    int m_bad = 0;
    bool m_failed = false;
    unsigned m_status = 0;
    RegProblemList m_private;
    CNtRegValue m_value; // reused for subkey default values
};

// A structure walk whose check is a callable (callback&, item).
template <class Check>
class ForEachCB : public BaseIterationCB {
public:
    ForEachCB(RegStructFrame frame, Check check, bool reportStructure = true)
        : BaseIterationCB(std::move(frame), reportStructure), m_check(std::move(check))
    {
    }
    void CheckItem(const RegStructItem& item) override { m_check(*this, item); }

private:
    Check m_check;
};

// The same, but a wholly invalid structure reports nothing for itself: its
// caller reports it as one of its own entries.
template <class Check>
class ForEachCB_no_errors : public ForEachCB<Check> {
public:
    ForEachCB_no_errors(RegStructFrame frame, Check check) : ForEachCB<Check>(std::move(frame), std::move(check), false)
    {
    }
};

// Walks the frame's key with the check and returns the structure's status.
template <template <class> class Callback, class Check>
ERegStructStatus WalkStructure(RegStructFrame frame, Check check)
{
    CLogBatch* batch = frame.batch;
    const CNtRegKey& key = frame.key;
    CTraceStep step(CRegStructTraceEvent::Structure, frame.path);
    Callback<Check> callback(std::move(frame), std::move(check));
    ForEachValueOrKey(key, callback, batch);
    const ERegStructStatus status = callback.EndIteration();
    step.Answer(TraceAnswer(status, callback.Seen() > 0));
    return status;
}
