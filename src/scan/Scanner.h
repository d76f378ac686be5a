#pragma once
// The scanner interface: one scanner per category walks its part of the
// registry with an iterator chain, tests each item and reports problems.
#include "base/UnknownFoundation.h"
#include "scan/NewRegProblem.h"
#include <string>

// Walks problems; Next before the first Current. Holds no reference on the
// scanner, which must outlive it; no problem may be added meanwhile.
class IProblemIterator : public IUnknown {
public:
    virtual bool Next() = 0;
    virtual CNewRegProblem* Current() = 0;
};
using ProblemIteratorPtr = TRefPtr<IProblemIterator>;

class IScanner {
public:
    virtual ~IScanner() = default;
    virtual void OnStartScan() {}
    virtual void OnEndScan(bool /*cancelled*/) {}
    // Moves to the next item to test; false when the walk is over.
    virtual bool NextTest() = 0;
    virtual void PerformTest() = 0;
    virtual std::wstring GetName() const = 0;
    virtual std::wstring GetDefaultName() const = 0;
    virtual std::wstring GetCurrentLocation() const = 0;
    // Read by other threads while the scan runs (atomic counts).
    virtual int GetProblemCount() const = 0;
    virtual int GetFixedCount() const = 0;
    virtual ProblemIteratorPtr GetProblems() = 0;
    virtual void AddFixed() = 0;
    // Whether problems get their evidence (off unless someone will show it:
    // gathering it costs the scan). Set before the scan starts.
    virtual void CollectEvidence(bool /*on*/) {}
};

// Thrown by OnStartScan when a scanner cannot run at all: the category is
// skipped.
class CScanInitException : public CBaseLoggingException {
public:
    using CBaseLoggingException::CBaseLoggingException;
};

// The process-wide running number of accepted problems: reset when a scan
// starts, so numbers run from 1 across all categories of one scan.
void ResetProblemCounter();
